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

add_executable(starshards-board src/board/main.cpp)
target_link_libraries(starshards-board PRIVATE starshards_board)
