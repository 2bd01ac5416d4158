// The command line, the printed texts and the start-up of video, audio and data.
#include "shell/setup.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>

#include "game/random.h"
#include "game/world.h"
#include "gfx/screen.h"
#include "save/state.h"
#include "shell/data_paths.h"
#include "shell/look.h"
#include "shell/platform.h"
#include "shell/replays.h"
#include "shell/version.h"
#include "sound/sound.h"

static_assert(std::size(sound_names) == NUM_SOUNDS, "one file for every sound index");

namespace {

constexpr const char* HELP_TEXT =
    "\n"
    "Programming: Arno Vestlund of Greyfern Softworks - arno@greyfern.example\n"
    "Music:       Joel Halvard (\"Tidewater\" of Northlight) - tidewater@northlight.example\n"
    "\n"
    "Keyboard controls:\n"
    "  Left/Right - Rotate ship\n"
    "  Up         - Thrust engines\n"
    "  Space      - Fire weapons\n"
    "  Shift      - Respawn after death (or wait)\n"
    "  Escape     - Return to title screen\n"
    "\n"
    "Joystick controls:\n"
    "  Left/Right - Rotate ship\n"
    "  Fire-A     - Thrust engines\n"
    "  Fire-B     - Fire weapons\n"
    "\n"
    "Run with \"--usage\" for command-line options...\n"
    "Run with \"--copying\" for copying information...\n"
    "\n";

constexpr const char* COPYING_TEXT =
    "\n"
    "Copyright (c) 2002, 2026 Arno Vestlund, Greyfern Softworks.\n"
    "\n"
    "Starshards is free software, released under the MIT License:\n"
    "you may use, copy, modify and distribute it, with or without changes,\n"
    "as long as the copyright notice and the licence text go with it.\n"
    "It comes with no warranty of any kind.\n"
    "\n"
    "The full terms are in the file LICENSE that comes with the program.\n"
    "\n";

// Set by "--fullscreen": the display is opened fullscreen where that mode is offered.
int fullscreen;

bool is_option(const char* arg, const char* long_form, const char* short_form)
{
    return std::strcmp(arg, long_form) == 0 || std::strcmp(arg, short_form) == 0;
}

// SDL 1.2 on SDL 2 (sdl12-compat) can crash in exit while the audio device it
// opened still plays: SDL_Quit closes it first.
[[noreturn]] void quit_and_exit()
{
    SDL_Quit();
    std::exit(1);
}

// A start-up failure: the block of lines on standard error, then exit status 1.
[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr,
                 "\nError: %s\nThe Simple DirectMedia error that occured was:\n%s\n\n",
                 what, SDL_GetError());
    quit_and_exit();
}

[[noreturn]] void fail_file(const char* what, const char* path)
{
    std::fprintf(stderr,
                 "\nError: %s\n%s\nThe Simple DirectMedia error that occured was:\n%s\n\n",
                 what, path, SDL_GetError());
    quit_and_exit();
}

// A printing option ends the process here. Its text is all it was asked for, so
// a text that did not reach standard output (a full disk, a closed stream) is
// a failure: one line on standard error, as the core utilities print it, and
// exit status 1.
[[noreturn]] void end_printing()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "starshards: write error: %s\n", std::strerror(errno));
        std::exit(1);
    }
    std::exit(0);
}

void parse_command_line(int argc, char** argv)
{
    // The usage text names the program exactly as it was invoked.
    const char* name = argv[0];

    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (is_option(arg, "--fullscreen", "-f")) {
            fullscreen = 1;
        } else if (is_option(arg, "--nosound", "-q")) {
            use_sound = 0;
        } else if (is_option(arg, "--help", "-h")) {
            show_version();
            std::fputs(HELP_TEXT, stdout);
            end_printing();
        } else if (is_option(arg, "--version", "-v")) {
            show_version();
            std::printf("State format file version %s\n", STATE_VERSION);
            end_printing();
        } else if (is_option(arg, "--copying", "-c")) {
            show_version();
            std::fputs(COPYING_TEXT, stdout);
            end_printing();
        } else if (is_option(arg, "--usage", "-u")) {
            show_usage(stdout, name);
            end_printing();
        } else {
            show_usage(stderr, name);
            std::exit(1);
        }
    }
}

// Some SDL builds answer 0 before SDL_Init; then two runs would start alike,
// so the system clock stands in.
unsigned int random_seed()
{
    const Uint32 ticks = SDL_GetTicks();
    if (ticks != 0) {
        return ticks;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<unsigned int>(now.tv_sec) * 1000u +
           static_cast<unsigned int>(now.tv_nsec / 1000000);
}

// The first gamepad, if one is there; without one, or where SDL reads no pads,
// nothing is printed and nothing changes.
void open_pad()
{
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0 && SDL_NumJoysticks() > 0 &&
        SDL_JoystickOpen(0) != nullptr) {
        SDL_JoystickEventState(SDL_ENABLE);
    }
}

void load_background()
{
    SDL_Surface* loaded = SDL_LoadBMP_RW(SDL_RWFromFile(BACKGROUND_PATH, "rb"), 1);
    if (loaded == nullptr) {
        fail_file("I could not open the background image:", BACKGROUND_PATH);
    }
    bkgd = SDL_DisplayFormat(loaded);
    if (bkgd == nullptr) {
        fail("I couldn't convert the background imageto the display format!");
    }
    SDL_FreeSurface(loaded);
}

void open_audio()
{
    if (use_sound && Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 512) < 0) {
        std::fprintf(stderr,
                     "\nWarning: I could not set up audio for 22050 Hz 16-bit stereo.\n"
                     "The Simple DirectMedia error that occured was:\n%s\n\n",
                     SDL_GetError());
        use_sound = 0;
    }
}

void load_sounds()
{
    if (!use_sound) {
        return;
    }
    for (int i = 0; i < NUM_SOUNDS; ++i) {
        sounds[i] = Mix_LoadWAV_RW(SDL_RWFromFile(sound_names[i], "rb"), 1);
        if (sounds[i] == nullptr) {
            fail_file("I could not load the sound file:", sound_names[i]);
        }
    }
    if (!platform_load_music(mus_game_name)) {
        fail_file("I could not load the music file:", mus_game_name);
    }
}

} // namespace

void show_usage(FILE* stream, const char* name)
{
    std::fprintf(stream,
                 "Usage: %s {--help | --usage | --version | --copying }\n"
                 "       %s [--fullscreen] [--nosound]\n\n",
                 name, name);
}

void show_version()
{
    std::printf("%s\n", VERSION_LINE);
}

void setup(int argc, char** argv)
{
    world.score = 0;
    use_sound = 1;
    fullscreen = 0;
    parse_command_line(argc, argv);

    seed_random(random_seed());

    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        fail("I could not initialize video!");
    }
    choose_look();
    if (!platform_open_display(fullscreen != 0)) {
        fail("I could not open the display.");
    }
    open_pad();
    load_background();
    open_audio();
    set_volume(volume);
    load_sounds();
    SDL_WM_SetCaption("Starshards", "Starshards");
}

void start_program(int argc, char** argv)
{
    SDL_ShowCursor(0);
    setup(argc, argv);
    open_replays();
    world.high = 0;
    world.score = 0;
    world.game_pending = 0;
}
