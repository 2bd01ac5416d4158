# The browser build (scripts/web.sh): the game compiled to WebAssembly by Emscripten,
# its data packed for Emscripten's file system, the page and the module player beside
# it, all in the build folder's site/, which is the whole site and nothing else: a plain
# folder of static files, to publish as it is.
set(STARSHARDS_SITE ${CMAKE_BINARY_DIR}/site)

set(STARSHARDS_WEB_PLAYER "${CMAKE_SOURCE_DIR}/node_modules/chiptune3" CACHE PATH
    "The npm package chiptune3 (libopenmpt for an AudioWorklet), which plays the music")

file(GLOB_RECURSE STARSHARDS_DATA_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)

starshards_platform(web starshards_shell)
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
    -lidbfs.js
    --use-preload-plugins
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/data@/data")

# The page and the module player's three files, copied beside the game.
set(STARSHARDS_WEB_FILES
    ${CMAKE_SOURCE_DIR}/src/web/index.html
    ${CMAKE_SOURCE_DIR}/src/web/page.css
    ${CMAKE_SOURCE_DIR}/src/web/page.js
    ${CMAKE_SOURCE_DIR}/src/web/fit.js
    ${CMAKE_SOURCE_DIR}/src/web/tabs.js
    ${STARSHARDS_WEB_PLAYER}/chiptune3.js
    ${STARSHARDS_WEB_PLAYER}/chiptune3.worklet.js
    ${STARSHARDS_WEB_PLAYER}/libopenmpt.worklet.js)
set(copied "")
foreach(file ${STARSHARDS_WEB_FILES})
    get_filename_component(name ${file} NAME)
    add_custom_command(OUTPUT ${STARSHARDS_SITE}/${name}
        COMMAND ${CMAKE_COMMAND} -E copy ${file} ${STARSHARDS_SITE}/${name}
        DEPENDS ${file})
    list(APPEND copied ${STARSHARDS_SITE}/${name})
endforeach()
add_custom_target(starshards_page ALL DEPENDS ${copied})
