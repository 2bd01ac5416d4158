# The sanitizer build: AddressSanitizer and UndefinedBehaviorSanitizer on every
# target that takes the project's flags; any finding ends the process with an error.
option(STARSHARDS_SANITIZE
    "Build with AddressSanitizer and UndefinedBehaviorSanitizer (clang)" OFF)
if(STARSHARDS_SANITIZE)
    set(STARSHARDS_SANITIZE_FLAGS
        -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    # The test doubles loaded with LD_PRELOAD also enter programs that have no
    # sanitizer runtime (shells, the symbolizer), so shared libraries stay plain.
    set(sanitized "$<NOT:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>>")
    target_compile_options(starshards_flags INTERFACE
        "$<${sanitized}:${STARSHARDS_SANITIZE_FLAGS}>")
    target_link_options(starshards_flags INTERFACE
        "$<${sanitized}:${STARSHARDS_SANITIZE_FLAGS}>")
endif()
