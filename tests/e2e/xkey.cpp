// Presses one key on a window, alone. xdotool sends the first key of the modifier's
// group along with a modifier key (Shift_L with every Shift_R), which a test of the
// two shift keys cannot use.
//
//   e2e_xkey WINDOW-ID KEYSYM [COUNT [GAP-MS]]    (on $DISPLAY)
//
// Each press is a KeyPress and a KeyRelease sent to the window, GAP-MS/2 apart. Their
// timestamps grow by GAP-MS, so that no release and press pair looks like key repeat.
#include <cstdio>
#include <cstdlib>

#include <X11/Xlib.h>
#include <time.h>

namespace {

void pause_ms(long ms)
{
    timespec t{ms / 1000, (ms % 1000) * 1000000};
    nanosleep(&t, nullptr);
}

bool send_key(Display* display, Window window, KeyCode code, bool press, Time when)
{
    XEvent event{};
    XKeyEvent& key = event.xkey;
    key.type = press ? KeyPress : KeyRelease;
    key.display = display;
    key.window = window;
    key.root = DefaultRootWindow(display);
    key.subwindow = None;
    key.time = when;
    key.same_screen = True;
    key.keycode = code;
    const long mask = press ? KeyPressMask : KeyReleaseMask;
    const Status sent = XSendEvent(display, window, True, mask, &event);
    XFlush(display);
    return sent != 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: %s WINDOW-ID KEYSYM [COUNT [GAP-MS]]\n", argv[0]);
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const KeySym sym = XStringToKeysym(argv[2]);
    const long count = argc > 3 ? std::atol(argv[3]) : 1;
    const long gap = argc > 4 ? std::atol(argv[4]) : 60;

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 1;
    }
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
    if (code == 0) {
        std::fprintf(stderr, "%s: no key for %s\n", argv[0], argv[2]);
        XCloseDisplay(display);
        return 1;
    }

    bool ok = true;
    Time when = 1000;
    for (long i = 0; i < count && ok; ++i) {
        ok = send_key(display, window, code, true, when);
        pause_ms(gap / 2);
        when += Time(gap);
        ok = ok && send_key(display, window, code, false, when);
        pause_ms(gap - gap / 2);
        when += Time(gap);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return ok ? 0 : 1;
}
