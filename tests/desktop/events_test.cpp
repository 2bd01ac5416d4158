// The shell's reading of SDL's events into a frame's input: clicks on the scaled frame, the
// pad as keys, held volume keys that go on stepping, a lost focus in the game, and in a
// window a new size and the grace after our own mode switch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "desktop/display.h"
#include "gfx/screen.h"
#include "shell/input.h"
#include "shell/platform.h"
#include "shell/pad.h"
#include "sound/sound.h"
#include "test_files.h"

namespace {

SDL_Event click(Uint8 type, int x, int y)
{
    SDL_Event e{};
    e.type = type;
    e.button.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = static_cast<Uint16>(x);
    e.button.y = static_cast<Uint16>(y);
    return e;
}

SDL_Event pad_button(Uint8 type, int button)
{
    SDL_Event e{};
    e.type = type;
    e.jbutton.type = type;
    e.jbutton.button = static_cast<Uint8>(button);
    return e;
}

SDL_Event focus(Uint8 state, Uint8 gain)
{
    SDL_Event e{};
    e.type = SDL_ACTIVEEVENT;
    e.active.type = SDL_ACTIVEEVENT;
    e.active.state = state;
    e.active.gain = gain;
    return e;
}

SDL_Event resize(int w, int h)
{
    SDL_Event e{};
    e.type = SDL_VIDEORESIZE;
    e.resize.type = SDL_VIDEORESIZE;
    e.resize.w = w;
    e.resize.h = h;
    return e;
}

// The game's keys by name, for the texts below.
constexpr const char* KEY_NAMES[] = {"left", "right", "up", "space", "return", "escape",
                                     "volume up", "volume down"};
static_assert(std::size(KEY_NAMES) == GAME_KEYS);

// A frame's input as text: "+escape", "-volume down", "click 135,180", "quit".
std::string input_text(const frame_input& in)
{
    std::string text;
    for (int i = 0; i < in.count; ++i) {
        const input_event& e = in.events[i];
        std::string item;
        switch (e.kind) {
        case INPUT_PRESS:
        case INPUT_RELEASE:
            item = (e.kind == INPUT_PRESS ? "+" : "-") + std::string(KEY_NAMES[e.key]);
            break;
        case INPUT_CLICK:
            item = "click " + std::to_string(e.x) + "," + std::to_string(e.y);
            break;
        case INPUT_QUIT:
            item = "quit";
            break;
        default:
            item = "input " + std::to_string(e.kind);
            break;
        }
        text += (text.empty() ? "" : " ") + item;
    }
    return text;
}

std::string down(game_key k)
{
    return "+" + std::string(KEY_NAMES[k]);
}

std::string up(game_key k)
{
    return "-" + std::string(KEY_NAMES[k]);
}

// A frame's input taken from the given events on one screen, the events' state kept
// from frame to frame; SDL_mixer holds the level where the fallback is on.
class Events : public testing::Test {
protected:
    void SetUp() override
    {
        saved_display = display;
        display.view = {1, 0, 0};
        display.own_switch = 0;
        volume_in_mixer = 1;
        use_sound = 0;
    }
    void TearDown() override
    {
        display = saved_display;
        volume_in_mixer = 0;
    }

    // One frame's input: what held keys make of it, the events, its end.
    std::string frame(std::initializer_list<SDL_Event> events, bool in_game)
    {
        in.count = 0;
        begin_input(s, in, in_game);
        for (const SDL_Event& e : events) {
            take_event(s, in, e, in_game);
        }
        if (platform_end_input()) {
            append_input(in, {INPUT_QUIT, 0, 0, 0});
        }
        return input_text(in);
    }

    display_state saved_display{};
    event_state s{};
    frame_input in{};
};

TEST_F(Events, ClicksGetTheFramesPixelAndClicksOnTheBorderAreDropped)
{
    display.view = {4, 320, 60};  // 1920 x 1080 fullscreen
    EXPECT_EQ(frame({click(SDL_MOUSEBUTTONDOWN, 860, 780)}, false), "click 135,180");
    EXPECT_EQ(frame({click(SDL_MOUSEBUTTONUP, 1063, 843)}, false), "") << "a release is no click";
    EXPECT_EQ(frame({click(SDL_MOUSEBUTTONDOWN, 300, 780)}, false), "");
    EXPECT_EQ(frame({click(SDL_MOUSEBUTTONDOWN, 860, 1030)}, false), "");
    display.view = {1, 0, 0};
    EXPECT_EQ(frame({click(SDL_MOUSEBUTTONDOWN, 185, 195)}, false), "click 185,195");
}

TEST_F(Events, TheGamesKeysAndAQuitPassAsItsOwnRecordsAndNothingElseDoes)
{
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(frame({key_event(SDL_KEYDOWN, SDLK_SPACE), key_event(SDL_KEYUP, SDLK_LEFT), quit}, true),
              down(KEY_SPACE) + " " + up(KEY_LEFT) + " quit");
    EXPECT_EQ(frame({key_event(SDL_KEYDOWN, SDLK_RETURN)}, true), down(KEY_RETURN));
    EXPECT_EQ(frame({key_event(SDL_KEYDOWN, SDLK_a), key_event(SDL_KEYUP, SDLK_F9),
                     click(SDL_MOUSEBUTTONDOWN, 100, 100)}, true),
              "click 100,100") << "keys outside the game's set mean nothing to the screens";
    SDL_Event wheel = click(SDL_MOUSEBUTTONDOWN, 160, 185);
    wheel.button.button = SDL_BUTTON_WHEELDOWN;
    EXPECT_EQ(frame({wheel}, false), "") << "a turn of the wheel is no click";
}

TEST_F(Events, ThePadBecomesTheKeysOfTheScreenThatIsOn)
{
    EXPECT_EQ(frame({pad_button(SDL_JOYBUTTONDOWN, 0)}, false), down(KEY_SPACE));
    EXPECT_EQ(frame({pad_button(SDL_JOYBUTTONUP, 0)}, false), up(KEY_SPACE));
    EXPECT_EQ(frame({pad_button(SDL_JOYBUTTONDOWN, 0), pad_button(SDL_JOYBUTTONDOWN, 1)}, true),
              down(KEY_UP) + " " + down(KEY_SPACE));
    EXPECT_EQ(frame({pad_button(SDL_JOYBUTTONDOWN, 7)}, true), down(KEY_ESCAPE));
    EXPECT_EQ(frame({pad_button(SDL_JOYBUTTONDOWN, 3)}, true), "");
}

// The game steps the volume on each Shift press it is given; a key held past the delay
// is given again every second frame, where the level goes to SDL_mixer.
TEST_F(Events, AHeldVolumeKeyIsPressedAgainEverySecondFrameAfterTheDelay)
{
    for (const auto& [first, held] : {std::pair{key_event(SDL_KEYDOWN, SDLK_LSHIFT), KEY_VOLUME_UP},
                                      std::pair{pad_button(SDL_JOYBUTTONDOWN, 4), KEY_VOLUME_DOWN}}) {
        s = {};
        EXPECT_EQ(frame({first}, true), down(held));
        EXPECT_EQ(s.volume_shown, VOLUME_SHOWN_FRAMES);
        std::string repeats;
        for (int f = 1; f <= 24; ++f) {
            if (frame({}, true) == down(held)) {
                repeats += std::to_string(f) + " ";
            }
        }
        EXPECT_EQ(repeats, "20 22 24 ") << KEY_NAMES[held];
    }
}

TEST_F(Events, ALetGoVolumeKeyStopsStepping)
{
    frame({key_event(SDL_KEYDOWN, SDLK_RSHIFT)}, true);
    for (int f = 1; f < 21; ++f) {
        frame({}, true);
    }
    EXPECT_EQ(frame({key_event(SDL_KEYUP, SDLK_RSHIFT)}, true), up(KEY_VOLUME_DOWN));
    for (int f = 0; f < 30; ++f) {
        EXPECT_EQ(frame({}, true), "") << f;
    }
}

// Where the system mixer takes the level, the keys step once a press, as always.
TEST_F(Events, NoRepeatWhereTheSystemMixerTakesTheLevel)
{
    volume_in_mixer = 0;
    frame({key_event(SDL_KEYDOWN, SDLK_LSHIFT)}, true);
    for (int f = 1; f <= 40; ++f) {
        EXPECT_EQ(frame({}, true), "") << f;
    }
}

// On the title screen the shift keys are nobody's: no step, and nothing held.
TEST_F(Events, TheShiftKeysOnTheTitleScreenStepNothing)
{
    EXPECT_EQ(frame({key_event(SDL_KEYDOWN, SDLK_LSHIFT)}, false), down(KEY_VOLUME_UP));
    EXPECT_EQ(s.volume_up.held, 0);
    EXPECT_EQ(s.volume_shown, 0);
}

TEST_F(Events, AScreenEnteredForgetsTheHeldVolumeKeys)
{
    frame({key_event(SDL_KEYDOWN, SDLK_LSHIFT)}, true);
    forget_held_keys(s);
    for (int f = 1; f <= 30; ++f) {
        EXPECT_EQ(frame({}, true), "") << f;
    }
}

TEST_F(Events, ALostFocusInTheGameIsEscape)
{
    const struct {
        Uint8 state;
        Uint8 gain;
        bool in_game;
        bool escape;
    } cases[] = {
        {SDL_APPINPUTFOCUS, 0, true, true},
        {SDL_APPACTIVE, 0, true, true},
        {SDL_APPACTIVE | SDL_APPINPUTFOCUS | SDL_APPMOUSEFOCUS, 0, true, true},
        {SDL_APPMOUSEFOCUS, 0, true, false},
        {SDL_APPINPUTFOCUS, 1, true, false},
        {SDL_APPACTIVE, 1, true, false},
        {SDL_APPINPUTFOCUS, 0, false, false},
        {SDL_APPACTIVE, 0, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(frame({focus(c.state, c.gain)}, c.in_game), c.escape ? down(KEY_ESCAPE) : "")
            << int(c.state) << " gain " << int(c.gain) << (c.in_game ? " in the game" : " on the title");
    }
}

TEST_F(Events, AFocusLostThroughOurOwnModeSwitchDoesNotCount)
{
    display.own_switch = 2;
    EXPECT_EQ(frame({focus(SDL_APPINPUTFOCUS, 0)}, true), "");
    EXPECT_EQ(frame({focus(SDL_APPINPUTFOCUS, 0)}, true), "");
    EXPECT_EQ(display.own_switch, 0);
    EXPECT_EQ(frame({focus(SDL_APPINPUTFOCUS, 0)}, true), down(KEY_ESCAPE));
}

TEST_F(Events, ALostFocusForgetsTheHeldVolumeKeys)
{
    frame({key_event(SDL_KEYDOWN, SDLK_LSHIFT)}, true);
    frame({focus(SDL_APPINPUTFOCUS, 0)}, true);
    for (int f = 1; f <= 30; ++f) {
        EXPECT_EQ(frame({}, true), "") << f;
    }
}

// The same in a window of 640 x 480 on SDL's dummy video driver, whose calls into SDL the
// preloaded fake video records while FAKE_VIDEO_LOG is set.
class EventsInAWindow : public Events {
protected:
    void SetUp() override
    {
        Events::SetUp();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        note_desktop();
        display.depth = 0;
        display.frame = nullptr;
        SDL_Surface* s = open_window(640, 480);
        ASSERT_NE(s, nullptr) << SDL_GetError();
        ASSERT_TRUE(use_surface(s));
    }
    void TearDown() override
    {
        unsetenv("FAKE_VIDEO_LOG");
        if (display.frame != nullptr) {
            SDL_FreeSurface(display.frame);
        }
        screen = nullptr;
        SDL_Quit();
        Events::TearDown();
    }

    // The modes set while `frames` ran, as "WxH".
    template <typename Frames>
    std::vector<std::string> modes_set(Frames frames)
    {
        const test_files::temp_dir dir;
        const std::filesystem::path log = dir.path / "video";
        setenv("FAKE_VIDEO_LOG", log.c_str(), 1);
        frames();
        unsetenv("FAKE_VIDEO_LOG");
        std::vector<std::string> modes;
        std::istringstream lines(test_files::read_file(log));
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("set_mode ", 0) == 0) {
                modes.push_back(line.substr(9, line.find('x', line.find('x') + 1) - 9));
            }
        }
        return modes;
    }
};

// A new size of the window is taken at the end of the input, once however often it came:
// the window is set once, to the last size, and the frame fits it.
TEST_F(EventsInAWindow, AResizeIsLeftOutOfTheInput)
{
    std::string first;
    std::string second;
    const std::vector<std::string> modes = modes_set([&] {
        first = frame({resize(1000, 700), resize(800, 600)}, true);
        second = frame({}, true);
    });
    EXPECT_EQ(first, "");
    EXPECT_EQ(second, "");
    EXPECT_EQ(modes, std::vector<std::string>{"800x600"})
        << "the modes set in both frames (is the fake video preloaded?)";
    ASSERT_NE(display.surface, nullptr);
    EXPECT_EQ(display.surface->w, 800);
    EXPECT_EQ(display.surface->h, 600);
    EXPECT_EQ(display.view.k, 2);
    EXPECT_EQ(display.view.x, 80);
    EXPECT_EQ(display.view.y, 60);
}

// Our own switch may take the focus from the window for a while: a lost focus in the 25
// frames after it leaves the game be, one in the 26th sends it to the title screen. Each
// frame is tried after a switch of its own, from the window and back from fullscreen.
TEST_F(EventsInAWindow, AFocusLostInThe25FramesAfterOurOwnSwitchIsNoEscape)
{
    for (int lost_in = 1; lost_in <= 26; ++lost_in) {
        const int was_fullscreen = display.fullscreen;
        toggle_fullscreen();
        ASSERT_NE(display.fullscreen, was_fullscreen);
        for (int f = 1; f < lost_in; ++f) {
            frame({}, true);
        }
        EXPECT_EQ(frame({focus(SDL_APPINPUTFOCUS, 0)}, true), lost_in <= 25 ? "" : down(KEY_ESCAPE))
            << "a focus lost in frame " << lost_in << " after the switch";
    }
}

} // namespace
