// The mixer guard, loaded with LD_PRELOAD into every process the suite starts: an open of
// the real "/dev/mixer", which would let a test set this machine's volume, ends the process
// at once with a message and SIGABRT, before the device is reached. A case that uses the
// device preloads the fake mixer in front of the guard, and the fake takes its opens first.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "open_calls.h"

namespace {

[[noreturn]] void stop()
{
    char exe[1024];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    exe[n > 0 ? n : 0] = '\0';
    // Longer than any message with the longest path above.
    char text[1200];
    const int len = std::snprintf(text, sizeof text,
                                  "mixer guard: %s opened the real /dev/mixer, which would set this "
                                  "machine's volume; preload the fake mixer in front of the guard\n",
                                  exe);
    if (len > 0) {
        [[maybe_unused]] const ssize_t written = write(2, text, static_cast<size_t>(len));
    }
    std::abort();
}

} // namespace

void seen_open(const char*)
{
}

int open_mixer(int)
{
    stop();
}

void fopen_mixer()
{
    stop();
}
