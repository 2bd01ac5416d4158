# Sourced before running anything of the sanitized build: a finding of
# AddressSanitizer, UndefinedBehaviorSanitizer or LeakSanitizer ends the process
# at once with status 99, which no part of the program uses, so that a test that
# expects status 0 or 1 fails on it too.
STARSHARDS_SANITIZER_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# Allocation stacks are unwound in full, through the libraries that were built without
# frame pointers, so that the suppressions can name the libraries' own functions.
export ASAN_OPTIONS="exitcode=99:halt_on_error=1:abort_on_error=0:detect_leaks=1:check_initialization_order=1:strict_init_order=1:fast_unwind_on_malloc=0"
export UBSAN_OPTIONS="exitcode=99:halt_on_error=1:print_stacktrace=1"
# The leaks of Xlib and of SDL_mixer's music loading are theirs (lsan.supp); ours,
# SDL allocations made by our code included, are still reported.
export LSAN_OPTIONS="suppressions=$STARSHARDS_SANITIZER_DIR/lsan.supp:print_suppressions=0"
