// A stand-in for a gamepad, loaded with LD_PRELOAD, that SDL 1.2 presents to a program as its
// one joystick and whose events a test writes into a file.
//
// Environment variables, read when first needed:
//   FAKE_JOYSTICK_EVENTS  file of the pad's events, one a line, read on from where the last
//                         SDL_PollEvent left it, so that a test appends lines while the program
//                         runs:
//                           "button N down"   "button N up"     N: 0..FAKE_BUTTONS - 1
//                           "axis N VALUE"                      N: 0 or 1, VALUE: -32768..32767
//                           "hat 0 WAY"       WAY: centered, up, right, down, left, rightup,
//                                                  rightdown, leftup or leftdown
//                         Each line becomes one SDL_JOYBUTTONDOWN, SDL_JOYBUTTONUP,
//                         SDL_JOYAXISMOTION or SDL_JOYHATMOTION event of joystick 0, once the
//                         program has opened it; lines before that wait. A line that is not
//                         one of these is reported on standard error and skipped.
//   FAKE_JOYSTICK_LOG     file to which the program's uses of the pad are appended, one line each:
//                           "count 1"   SDL_NumJoysticks with the joystick subsystem up
//                           "count 0"   SDL_NumJoysticks without it
//                           "open 0"    SDL_JoystickOpen(0)
//                           "close"     SDL_JoystickClose of the pad
//                           "event button 1 down" ...   each event as it goes into SDL's queue
//
// The pad exists only while SDL's joystick subsystem is initialised, as a real one would.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <SDL.h>

namespace {

constexpr int FAKE_AXES = 2;
constexpr int FAKE_BUTTONS = 10;
constexpr int FAKE_HATS = 1;
constexpr const char* FAKE_NAME = "Fake Gamepad";

// SDL's joystick record is opaque: the program only ever passes this address back.
char pad_handle;
bool pad_open;

// The pad's state as its events left it, for the SDL_JoystickGet* calls.
Sint16 axes[FAKE_AXES];
Uint8 buttons[FAKE_BUTTONS];
Uint8 hat_value;

// The events file, kept open, and the part of a line that has not ended yet.
int events_fd = -1;
char pending[512];
size_t pending_len;

template <typename F>
F real(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void record(const char* format, ...)
{
    const char* path = std::getenv("FAKE_JOYSTICK_LOG");
    if (path == nullptr || *path == '\0') {
        return;
    }
    char line[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    if (n <= 0) {
        return;
    }
    const size_t len = static_cast<size_t>(n) < sizeof line - 1 ? static_cast<size_t>(n) : sizeof line - 2;
    line[len] = '\n';
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, line, len + 1);
        ::close(fd);
    }
}

bool subsystem_up()
{
    return SDL_WasInit(SDL_INIT_JOYSTICK) != 0;
}

bool is_pad(SDL_Joystick* joystick)
{
    return joystick == reinterpret_cast<SDL_Joystick*>(&pad_handle);
}

struct hat_word {
    const char* word;
    Uint8 value;
};
constexpr hat_word HAT_WORDS[] = {
    {"centered", SDL_HAT_CENTERED}, {"up", SDL_HAT_UP},           {"right", SDL_HAT_RIGHT},
    {"down", SDL_HAT_DOWN},         {"left", SDL_HAT_LEFT},       {"rightup", SDL_HAT_RIGHTUP},
    {"rightdown", SDL_HAT_RIGHTDOWN}, {"leftup", SDL_HAT_LEFTUP}, {"leftdown", SDL_HAT_LEFTDOWN},
};

// One line of the events file as an event of joystick 0; false for a line it cannot be.
bool parse_event(const char* line, SDL_Event& e)
{
    char kind[16];
    char arg[16];
    int number = -1;
    if (std::sscanf(line, "%15s %d %15s", kind, &number, arg) != 3 || number < 0) {
        return false;
    }
    e = SDL_Event{};
    if (std::strcmp(kind, "button") == 0 && number < FAKE_BUTTONS) {
        const bool down = std::strcmp(arg, "down") == 0;
        if (!down && std::strcmp(arg, "up") != 0) {
            return false;
        }
        e.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
        e.jbutton.type = e.type;
        e.jbutton.button = static_cast<Uint8>(number);
        e.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
        buttons[number] = e.jbutton.state;
        return true;
    }
    if (std::strcmp(kind, "axis") == 0 && number < FAKE_AXES) {
        char* end = nullptr;
        const long value = std::strtol(arg, &end, 10);
        if (*end != '\0' || value < -32768 || value > 32767) {
            return false;
        }
        e.type = SDL_JOYAXISMOTION;
        e.jaxis.type = e.type;
        e.jaxis.axis = static_cast<Uint8>(number);
        e.jaxis.value = static_cast<Sint16>(value);
        axes[number] = e.jaxis.value;
        return true;
    }
    if (std::strcmp(kind, "hat") == 0 && number < FAKE_HATS) {
        for (const hat_word& h : HAT_WORDS) {
            if (std::strcmp(arg, h.word) == 0) {
                e.type = SDL_JOYHATMOTION;
                e.jhat.type = e.type;
                e.jhat.hat = static_cast<Uint8>(number);
                e.jhat.value = h.value;
                hat_value = h.value;
                return true;
            }
        }
    }
    return false;
}

// Puts every whole line written since the last call into SDL's queue.
void take_new_events()
{
    if (!pad_open || !subsystem_up()) {
        return;
    }
    if (events_fd < 0) {
        const char* path = std::getenv("FAKE_JOYSTICK_EVENTS");
        if (path == nullptr || *path == '\0') {
            return;
        }
        events_fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (events_fd < 0) {
            return;
        }
    }
    for (;;) {
        const ssize_t n = ::read(events_fd, pending + pending_len, sizeof pending - 1 - pending_len);
        if (n <= 0) {
            break;
        }
        pending_len += static_cast<size_t>(n);
        pending[pending_len] = '\0';
        char* line = pending;
        while (char* end = std::strchr(line, '\n')) {
            *end = '\0';
            SDL_Event e;
            if (*line != '\0' && parse_event(line, e)) {
                record("event %s", line);
                SDL_PushEvent(&e);
            } else if (*line != '\0') {
                std::fprintf(stderr, "fake joystick: not an event: \"%s\"\n", line);
            }
            line = end + 1;
        }
        pending_len = std::strlen(line);
        std::memmove(pending, line, pending_len);
        if (pending_len == sizeof pending - 1) {
            pending_len = 0;  // a line too long for any event
        }
    }
}

} // namespace

extern "C" {

int SDL_NumJoysticks(void)
{
    const int count = subsystem_up() ? 1 : 0;
    record("count %d", count);
    return count;
}

const char* SDL_JoystickName(int index)
{
    return index == 0 && subsystem_up() ? FAKE_NAME : nullptr;
}

SDL_Joystick* SDL_JoystickOpen(int index)
{
    if (index != 0 || !subsystem_up()) {
        SDL_SetError("fake joystick: no joystick %d", index);
        return nullptr;
    }
    record("open %d", index);
    pad_open = true;
    return reinterpret_cast<SDL_Joystick*>(&pad_handle);
}

int SDL_JoystickOpened(int index)
{
    return index == 0 && pad_open ? 1 : 0;
}

int SDL_JoystickIndex(SDL_Joystick* joystick)
{
    return is_pad(joystick) ? 0 : -1;
}

int SDL_JoystickNumAxes(SDL_Joystick* joystick)
{
    return is_pad(joystick) ? FAKE_AXES : -1;
}

int SDL_JoystickNumBalls(SDL_Joystick* joystick)
{
    return is_pad(joystick) ? 0 : -1;
}

int SDL_JoystickNumHats(SDL_Joystick* joystick)
{
    return is_pad(joystick) ? FAKE_HATS : -1;
}

int SDL_JoystickNumButtons(SDL_Joystick* joystick)
{
    return is_pad(joystick) ? FAKE_BUTTONS : -1;
}

Sint16 SDL_JoystickGetAxis(SDL_Joystick* joystick, int axis)
{
    return is_pad(joystick) && axis >= 0 && axis < FAKE_AXES ? axes[axis] : 0;
}

Uint8 SDL_JoystickGetHat(SDL_Joystick* joystick, int hat)
{
    return is_pad(joystick) && hat == 0 ? hat_value : 0;
}

Uint8 SDL_JoystickGetButton(SDL_Joystick* joystick, int button)
{
    return is_pad(joystick) && button >= 0 && button < FAKE_BUTTONS ? buttons[button] : 0;
}

void SDL_JoystickClose(SDL_Joystick* joystick)
{
    if (is_pad(joystick)) {
        record("close");
        pad_open = false;
        return;
    }
    static const auto real_fn = real<void (*)(SDL_Joystick*)>("SDL_JoystickClose");
    real_fn(joystick);
}

int SDL_PollEvent(SDL_Event* event)
{
    take_new_events();
    static const auto real_fn = real<int (*)(SDL_Event*)>("SDL_PollEvent");
    return real_fn(event);
}

} // extern "C"
