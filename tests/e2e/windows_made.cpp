// Runs a command and counts the windows it makes on the X screen, whether or not they
// are still there when it ends.
//
//   e2e_windows_made COUNT-FILE COMMAND [ARGS...]     (on $DISPLAY)
//
// Writes the number into COUNT-FILE once the command has ended, and exits with the
// command's status (128 + the signal where a signal ended it), so that the command's own
// output stays its own.
#include <cerrno>
#include <cstdio>

#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s COUNT-FILE COMMAND [ARGS...]\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 2;
    }
    // Every window made on the screen is a child of the root or a descendant of one; a
    // top-level window is enough here, as every program's first window is one.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 2;
    }
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::perror(argv[2]);
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            std::perror("waitpid");
            return 2;
        }
    }
    // The command has ended, so the server has had all its requests before this round
    // trip's: every window it made has been reported once the reply is in.
    XSync(display, False);
    int windows = 0;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        windows += event.type == CreateNotify ? 1 : 0;
    }
    XCloseDisplay(display);
    std::FILE* count = std::fopen(argv[1], "w");
    if (count == nullptr || std::fprintf(count, "%d\n", windows) < 0 || std::fclose(count) != 0) {
        std::perror(argv[1]);
        return 2;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
