// Lines appended to a preloaded library's log, past whatever the library itself stands in for.
#include "preload_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "open_calls.h"

namespace {

using open_fn = int (*)(const char*, int, ...);
using close_fn = int (*)(int);

} // namespace

// Opens, writes and closes the log on each call, using the next library's open and close, so that
// a preloaded library that defines open itself does not catch its own logging. The saved errno is
// put back last, after the calls that may change it.
void append_line(const char* env_name, const char* line)
{
    const char* path = std::getenv(env_name);
    if (path == nullptr || *path == '\0') {
        return;
    }
    static const open_fn real_open = real<open_fn>("open");
    const int saved_errno = errno;
    const int fd = real_open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        char buffer[4200];
        const int n = std::snprintf(buffer, sizeof buffer, "%s\n", line);
        if (n > 0) {
            // snprintf returns the untruncated length: a 5000-character line gives 5001, and 4199
            // bytes are written, without the line feed.
            const size_t len = static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n)
                                                                      : sizeof buffer - 1;
            [[maybe_unused]] const ssize_t written = write(fd, buffer, len);
        }
        static const close_fn real_close = real<close_fn>("close");
        real_close(fd);
    }
    errno = saved_errno;
}
