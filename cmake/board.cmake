# The score board's server, starshards-board: the room src/board/ as a library, its
# program, and its installation. It needs Boost (Asio and Beast, headers only), SQLite,
# libpq and nlohmann-json. STARSHARDS_BOARD=AUTO builds it where they are all found (a
# cross build's sysroot has none of them), ON requires them, OFF leaves it out.
set(STARSHARDS_BOARD AUTO CACHE STRING "Build the score board server: ON, OFF or AUTO")
set_property(CACHE STARSHARDS_BOARD PROPERTY STRINGS ON OFF AUTO)
if(STARSHARDS_BOARD STREQUAL "OFF")
    return()
endif()
if(STARSHARDS_BOARD STREQUAL "ON")
    set(board_required REQUIRED)
endif()
find_package(Boost 1.74 ${board_required})
find_package(nlohmann_json 3.10 ${board_required})
pkg_check_modules(BOARD_SQLITE ${board_required} IMPORTED_TARGET sqlite3)
pkg_check_modules(BOARD_LIBPQ ${board_required} IMPORTED_TARGET libpq)
if(NOT (Boost_FOUND AND nlohmann_json_FOUND AND BOARD_SQLITE_FOUND AND BOARD_LIBPQ_FOUND))
    message(STATUS "The score board is left out: it needs Boost, nlohmann-json, SQLite and libpq")
    return()
endif()
set(STARSHARDS_BOARD_BUILT ON)
include(GNUInstallDirs)

file(GLOB board_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/board/*.cpp)
list(REMOVE_ITEM board_sources ${CMAKE_SOURCE_DIR}/src/board/main.cpp)
add_library(starshards_board STATIC ${board_sources})
configure_file(${CMAKE_SOURCE_DIR}/src/board/version.h.in ${STARSHARDS_GENERATED}/board/version.h @ONLY)
target_include_directories(starshards_board PUBLIC ${CMAKE_SOURCE_DIR}/src PRIVATE ${STARSHARDS_GENERATED})
find_package(Threads REQUIRED)
target_link_libraries(starshards_board PUBLIC starshards_flags Boost::headers nlohmann_json::nlohmann_json
    PkgConfig::BOARD_SQLITE PkgConfig::BOARD_LIBPQ Threads::Threads)
# Asio's own code in one unit would need a separate library; headers only here, with no
# deprecated parts of it.
target_compile_definitions(starshards_board PUBLIC BOOST_ASIO_NO_DEPRECATED BOOST_BEAST_USE_STD_STRING_VIEW)
# clang 14 cannot emit the function-type checks of UndefinedBehaviorSanitizer for
# coroutines ("Cannot represent a difference across sections"); the service's coroutines
# go without that one check in the sanitized build.
if(STARSHARDS_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/board/server.cpp APPEND PROPERTY
        COMPILE_OPTIONS -fno-sanitize=function)
endif()

# Installed, the board finds the game's own starshards-replay (packaging/).
if(IS_ABSOLUTE "${STARSHARDS_INSTALL_PROGRAMDIR}")
    set(board_replay "${STARSHARDS_INSTALL_PROGRAMDIR}/starshards-replay")
else()
    set(board_replay "${CMAKE_INSTALL_PREFIX}/${STARSHARDS_INSTALL_PROGRAMDIR}/starshards-replay")
endif()
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/board/options.cpp APPEND PROPERTY
    COMPILE_DEFINITIONS STARSHARDS_BOARD_REPLAY="${board_replay}")

add_executable(starshards-board src/board/main.cpp)
target_link_libraries(starshards-board PRIVATE starshards_board)

# The server in sbin, its manual page, its API and the nginx set-up as documents, and the
# systemd unit, whose program's path is the prefix's at install time; under /usr the
# unit goes where Debian's systemd reads packaged units.
install(TARGETS starshards-board RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/board/starshards-board.8 DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)
install(FILES ${CMAKE_SOURCE_DIR}/docs/board-api.md ${CMAKE_SOURCE_DIR}/packaging/board/nginx-starshards-board.conf
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/starshards-board)
install(CODE "
    if(\"\${CMAKE_INSTALL_PREFIX}\" STREQUAL \"/usr\")
        set(unit_dir /lib/systemd/system)
    else()
        set(unit_dir \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\")
    endif()
    file(READ \"${CMAKE_SOURCE_DIR}/packaging/board/starshards-board.service\" unit)
    string(REPLACE \"/usr/sbin/starshards-board\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_SBINDIR}/starshards-board\" unit \"\${unit}\")
    file(WRITE \"${CMAKE_CURRENT_BINARY_DIR}/board-staging/starshards-board.service\" \"\${unit}\")
    file(INSTALL DESTINATION \"\${unit_dir}\" TYPE FILE
         FILES \"${CMAKE_CURRENT_BINARY_DIR}/board-staging/starshards-board.service\")
")
