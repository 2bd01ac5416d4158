# Read by CTest with the tests (tests/CMakeLists.txt): the mixer guard joins LD_PRELOAD,
# once, behind whatever it holds, for every process the tests start.
set(guard "$<TARGET_FILE:mixer_guard>")
string(FIND ":$ENV{LD_PRELOAD}:" ":${guard}:" at)
if(at EQUAL -1)
    if("$ENV{LD_PRELOAD}" STREQUAL "")
        set(ENV{LD_PRELOAD} "${guard}")
    else()
        set(ENV{LD_PRELOAD} "$ENV{LD_PRELOAD}:${guard}")
    endif()
endif()
