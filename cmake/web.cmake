# The browser build (scripts/web.sh): the game compiled to WebAssembly by Emscripten,
# its data packed for Emscripten's file system, the page and the module player beside
# it, all in the build folder's site/, which is the whole site and nothing else: a plain
# folder of static files, to publish as it is.
set(STARSHARDS_SITE ${CMAKE_BINARY_DIR}/site)

set(STARSHARDS_WEB_PLAYER "${CMAKE_SOURCE_DIR}/node_modules/chiptune3" CACHE PATH
    "The npm package chiptune3 (libopenmpt for an AudioWorklet), which plays the music")

file(GLOB_RECURSE STARSHARDS_DATA_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)

starshards_platform(web starshards_shell starshards_view)
# The beam look's loops in WebAssembly's vectors, which every browser the page is made
# for runs; they give the same bytes as the plain loops.
target_compile_options(starshards_view PRIVATE -msimd128)
add_executable(starshards_browser src/web/main.cpp)
target_link_libraries(starshards_browser PRIVATE starshards_web)
set_target_properties(starshards_browser PROPERTIES
    OUTPUT_NAME starshards
    SUFFIX .js
    RUNTIME_OUTPUT_DIRECTORY ${STARSHARDS_SITE}
    LINK_DEPENDS "${STARSHARDS_DATA_FILES}")
option(STARSHARDS_WEB_ASSERTIONS
    "Emscripten's run-time checks, which stop the page at a call its runtime does not support" OFF)
if(STARSHARDS_WEB_ASSERTIONS)
    target_link_options(starshards_browser PRIVATE -sASSERTIONS=1)
endif()
target_link_options(starshards_browser PRIVATE
    -sENVIRONMENT=web
    -sINITIAL_MEMORY=16MB
    -sALLOW_MEMORY_GROWTH=1
    --use-preload-plugins
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/data@/data")

# starshards-replay for Node.js, beside the site and not in it: its headless commands
# (verify, info, make) on the machine's own files, so that a recording is checked by the
# browser's build of the game as well as by the desktop's. Its WebAssembly is compiled
# as it starts, read from beside it: Node's own fetch cannot read a file's path.
add_executable(starshards_replay_node src/replay/main.cpp src/replay/headless.cpp src/replay/node/watch.cpp)
target_link_libraries(starshards_replay_node PRIVATE starshards_record)
target_include_directories(starshards_replay_node PRIVATE ${STARSHARDS_GENERATED})
set_target_properties(starshards_replay_node PROPERTIES
    OUTPUT_NAME starshards-replay
    SUFFIX .js
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/node)
target_link_options(starshards_replay_node PRIVATE
    -sENVIRONMENT=node
    -sNODERAWFS=1
    -sEXIT_RUNTIME=1
    -sWASM_ASYNC_COMPILATION=0
    -sINITIAL_MEMORY=32MB
    -sALLOW_MEMORY_GROWTH=1)

# The page, its web app manifest and icons, and the module player's three files,
# copied beside the game.
set(STARSHARDS_WEB_FILES
    ${CMAKE_SOURCE_DIR}/src/web/index.html
    ${CMAKE_SOURCE_DIR}/src/web/page.css
    ${CMAKE_SOURCE_DIR}/src/web/page.js
    ${CMAKE_SOURCE_DIR}/src/web/fit.js
    ${CMAKE_SOURCE_DIR}/src/web/tabs.js
    ${CMAKE_SOURCE_DIR}/src/web/music.js
    ${CMAKE_SOURCE_DIR}/src/web/storage.js
    ${CMAKE_SOURCE_DIR}/src/web/unsaved.js
    ${CMAKE_SOURCE_DIR}/src/web/replays.js
    ${CMAKE_SOURCE_DIR}/src/web/board.js
    ${CMAKE_SOURCE_DIR}/src/web/touch.js
    ${CMAKE_SOURCE_DIR}/src/web/offline.js
    ${CMAKE_SOURCE_DIR}/src/web/manifest.webmanifest
    ${CMAKE_SOURCE_DIR}/packaging/icons/starshards-192.png
    ${CMAKE_SOURCE_DIR}/packaging/icons/starshards-512.png
    ${STARSHARDS_WEB_PLAYER}/chiptune3.js
    ${STARSHARDS_WEB_PLAYER}/chiptune3.worklet.js
    ${STARSHARDS_WEB_PLAYER}/libopenmpt.worklet.js)
set(copied "")
set(site_names starshards.js starshards.wasm starshards.data)
foreach(file ${STARSHARDS_WEB_FILES})
    get_filename_component(name ${file} NAME)
    list(APPEND site_names ${name})
    add_custom_command(OUTPUT ${STARSHARDS_SITE}/${name}
        COMMAND ${CMAKE_COMMAND} -E copy ${file} ${STARSHARDS_SITE}/${name}
        DEPENDS ${file})
    list(APPEND copied ${STARSHARDS_SITE}/${name})
endforeach()

# The service worker that keeps the whole site for playing offline, named by the
# site's files as built, so that each build's worker replaces the one before.
string(REPLACE ";" "," site_names "${site_names}")
set(worker ${STARSHARDS_SITE}/service-worker.js)
add_custom_command(OUTPUT ${worker}
    COMMAND ${CMAKE_COMMAND} -DSITE=${STARSHARDS_SITE} -DFILES=${site_names}
        -DTEMPLATE=${CMAKE_SOURCE_DIR}/src/web/service-worker.js.in -DOUTPUT=${worker}
        -P ${CMAKE_SOURCE_DIR}/cmake/service-worker.cmake
    DEPENDS ${copied} starshards_browser ${CMAKE_SOURCE_DIR}/src/web/service-worker.js.in
        ${CMAKE_SOURCE_DIR}/cmake/service-worker.cmake
    VERBATIM)
add_custom_target(starshards_page ALL DEPENDS ${copied} ${worker})
