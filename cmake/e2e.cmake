# The environment of the end-to-end harness, tests/e2e/lib.sh, written once: the program
# and the recordings' program, the repository they run in, the helper programs, the fake
# mixer, the fake joystick and the flip recorder.
set(STARSHARDS_E2E_ENVIRONMENT
    STARSHARDS=$<TARGET_FILE:starshards>
    STARSHARDS_REPLAY=$<TARGET_FILE:starshards-replay>
    E2E_ROOT=${CMAKE_SOURCE_DIR}
    E2E_BIN=$<TARGET_FILE_DIR:e2e_statefile>
    E2E_FAKE_MIXER=$<TARGET_FILE:fake_mixer>
    E2E_FAKE_JOYSTICK=$<TARGET_FILE:fake_joystick>
    FLIP_RECORDER=$<TARGET_FILE:flip_recorder>)

# The same for the scripts run by hand (bench/figures.sh, scripts/screenshots.sh), which
# source <build>/e2e-environment.sh.
list(TRANSFORM STARSHARDS_E2E_ENVIRONMENT REPLACE "^([A-Z0-9_]+)=(.*)$" "export \\1=\"\\2\""
     OUTPUT_VARIABLE exports)
list(JOIN exports "\n" exports)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/e2e-environment.sh
     CONTENT "# Written by CMake: the end-to-end harness's environment for this build.\n${exports}\n")

# e2e_test(NAME SCRIPT [ARGS ...] [ENV VAR=VALUE ...] SECONDS N): one case, the script run
# from the repository root; SECONDS bounds the script itself, and ctest's own timeout
# stands a little above it.
function(e2e_test name script)
    cmake_parse_arguments(E2E "" "SECONDS" "ARGS;ENV" ${ARGN})
    add_test(NAME ${name}
        COMMAND ${CMAKE_COMMAND} -E env ${STARSHARDS_E2E_ENVIRONMENT} ${E2E_ENV}
            E2E_LIMIT=${E2E_SECONDS} bash ${script} ${E2E_ARGS}
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    math(EXPR ctest_seconds "${E2E_SECONDS} + 15")
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ctest_seconds} LABELS e2e)
endfunction()
