// The gamepad as keys: each button on each screen, and the stick and the hat as the turning keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/pad.h"

namespace {

// Builds a press or a release of one button. The event starts zeroed, and state is derived from
// type, so the two fields agree. By default the event comes from pad 0, the one that counts.
SDL_Event button(Uint8 type, int number, int which = 0)
{
    SDL_Event e{};
    e.type = type;
    e.jbutton.type = type;
    e.jbutton.which = static_cast<Uint8>(which);
    e.jbutton.button = static_cast<Uint8>(number);
    e.jbutton.state = type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

// The value is narrowed to 16 bits, so callers must stay within -32768 to 32767, or the sign could
// flip and turn the other way.
SDL_Event axis(int number, int value, int which = 0)
{
    SDL_Event e{};
    e.type = SDL_JOYAXISMOTION;
    e.jaxis.type = SDL_JOYAXISMOTION;
    e.jaxis.which = static_cast<Uint8>(which);
    e.jaxis.axis = static_cast<Uint8>(number);
    e.jaxis.value = static_cast<Sint16>(value);
    return e;
}

// There is no argument for the pad: which stays 0 from the zeroed event, so each hat event comes
// from the first pad.
SDL_Event hat(Uint8 value, int number = 0)
{
    SDL_Event e{};
    e.type = SDL_JOYHATMOTION;
    e.jhat.type = SDL_JOYHATMOTION;
    e.jhat.hat = static_cast<Uint8>(number);
    e.jhat.value = value;
    return e;
}

// A key outside the list comes back as its number, so an unexpected key shows up in the failed
// comparison instead of vanishing from the text.
std::string key_name(SDLKey key)
{
    switch (key) {
    case SDLK_UP: return "up";
    case SDLK_LEFT: return "left";
    case SDLK_RIGHT: return "right";
    case SDLK_SPACE: return "space";
    case SDLK_RETURN: return "return";
    case SDLK_ESCAPE: return "escape";
    case SDLK_LSHIFT: return "left shift";
    case SDLK_RSHIFT: return "right shift";
    default: return "key " + std::to_string(key);
    }
}

// Key events as text, "+up" for a press of SDLK_UP and "-up" for its release.
std::string keys_text(const SDL_Event* keys, int n)
{
    std::string text;
    for (int i = 0; i < n; ++i) {
        const SDL_KeyboardEvent& k = keys[i].key;
        EXPECT_EQ(k.state, k.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED);
        // Holds for the shift keys too: they are sent as keys of their own, without a modifier
        // bit.
        EXPECT_EQ(k.keysym.mod, KMOD_NONE);
        // The order of the events is kept in the text, so "-right +left" also checks that the
        // release comes before the press.
        text += (text.empty() ? "" : " ") + std::string(k.type == SDL_KEYDOWN ? "+" : "-") +
                key_name(k.keysym.sym);
    }
    return text;
}

// A pad whose events go to one screen after another, as a player moves between them.
struct pad_fixture {
    // Kept from one feed to the next, so what an event yields depends on those before it. A new
    // fixture starts with no turn held.
    pad_state pad{};

    std::string feed(const SDL_Event& event, pad_screen screen)
    {
        SDL_Event keys[PAD_MAX_KEYS];
        const int n = pad_keys(pad, event, screen, keys);
        EXPECT_GE(n, 0);
        EXPECT_LE(n, PAD_MAX_KEYS);
        // Only the first n entries are read, as the array is not initialised.
        return keys_text(keys, n);
    }
};

// An empty name in the table means that the button sends nothing on that screen. Button 0, for
// example, must give "+up" and "-up" in the game but "+space" and "-space" on the title.
TEST(PadButtons, PressAndHoldTheKeysOfTheirScreen)
{
    const struct {
        int button;
        const char* in_game;
        const char* on_title;
    } cases[] = {
        {0, "up",           "space"      },
        {1, "space",        "space"      },
        {2, "return",       ""           },
        {3, "",             ""           },
        {4, "right shift",  "right shift"},
        {5, "left shift",   "left shift" },
        {6, "escape",       "escape"     },
        {7, "escape",       "space"      },
        {8, "",             ""           },
        {15, "",            ""           },
    };
    for (const auto& c : cases) {
        pad_fixture f;
        // An empty name must stay empty rather than become a lone "+", because keys_text gives ""
        // for no events.
        const std::string game_down = *c.in_game ? std::string("+") + c.in_game : "";
        const std::string game_up = *c.in_game ? std::string("-") + c.in_game : "";
        const std::string title_down = *c.on_title ? std::string("+") + c.on_title : "";
        const std::string title_up = *c.on_title ? std::string("-") + c.on_title : "";
        EXPECT_EQ(f.feed(button(SDL_JOYBUTTONDOWN, c.button), PAD_IN_GAME), game_down) << c.button;
        EXPECT_EQ(f.feed(button(SDL_JOYBUTTONUP, c.button), PAD_IN_GAME), game_up) << c.button;
        EXPECT_EQ(f.feed(button(SDL_JOYBUTTONDOWN, c.button), PAD_ON_TITLE), title_down) << c.button;
        EXPECT_EQ(f.feed(button(SDL_JOYBUTTONUP, c.button), PAD_ON_TITLE), title_up) << c.button;
    }
}

TEST(PadButtons, OnlyTheFirstPadCounts)
{
    pad_fixture f;
    EXPECT_EQ(f.feed(button(SDL_JOYBUTTONDOWN, 1, 1), PAD_IN_GAME), "");
    EXPECT_EQ(f.feed(axis(0, -30000, 1), PAD_IN_GAME), "");
    // The same button from pad 0 does give a key, so the silence above comes from the pad's
    // number.
    EXPECT_EQ(f.feed(button(SDL_JOYBUTTONDOWN, 1, 0), PAD_IN_GAME), "+space");
}

// The steps share one pad and depend on their order. A value of 8000 either way is still inside
// the dead zone, 8001 is outside it. Going on from -8001 to -32768 gives nothing, since left is
// held already, and a jump from 32767 to -20000 must release right before it presses left.
TEST(PadStick, TurnsPastTheDeadZoneOnly)
{
    pad_fixture f;
    const struct {
        int value;
        const char* keys;
    } steps[] = {
        {  -8000, ""},
        {  -8001, "+left"},
        { -32768, ""},
        {      0, "-left"},
        {   8000, ""},
        {   8001, "+right"},
        {  32767, ""},
        { -20000, "-right +left"},
        {  20000, "-left +right"},
        {    500, "-right"},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(f.feed(axis(0, s.value), PAD_IN_GAME), s.keys) << s.value;
    }
}

TEST(PadStick, OtherAxesAndOtherEventsMeanNothing)
{
    pad_fixture f;
    EXPECT_EQ(f.feed(axis(1, -30000), PAD_IN_GAME), "");
    EXPECT_EQ(f.feed(axis(2, 30000), PAD_IN_GAME), "");
    EXPECT_EQ(f.feed(hat(SDL_HAT_LEFT, 1), PAD_IN_GAME), "");
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(f.feed(quit, PAD_IN_GAME), "");
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_SPACE;
    EXPECT_EQ(f.feed(key, PAD_IN_GAME), "");
    // Empty text alone would not prove that nothing was stored, since a turn can be recorded
    // without sending a key, as on the title screen.
    EXPECT_EQ(f.pad.turn, 0);
}

// A diagonal counts as its sideways part: moving from left to left-up or left-down keeps the key
// held without a second press, while plain down releases it.
TEST(PadHat, TurnsLeftAndRightAndIgnoresUpAndDown)
{
    pad_fixture f;
    const struct {
        Uint8 value;
        const char* keys;
    } steps[] = {
        {SDL_HAT_UP,        ""},
        {SDL_HAT_LEFT,      "+left"},
        {SDL_HAT_LEFTUP,    ""},
        {SDL_HAT_LEFTDOWN,  ""},
        {SDL_HAT_DOWN,      "-left"},
        {SDL_HAT_RIGHTDOWN, "+right"},
        {SDL_HAT_LEFT,      "-right +left"},
        {SDL_HAT_CENTERED,  "-left"},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(f.feed(hat(s.value), PAD_IN_GAME), s.keys) << int(s.value);
    }
}

// Held together, the stick decides; a release of one leaves the other's way held.
TEST(PadStickAndHat, TheStickOutranksTheHat)
{
    pad_fixture f;
    EXPECT_EQ(f.feed(hat(SDL_HAT_LEFT), PAD_IN_GAME), "+left");
    EXPECT_EQ(f.feed(axis(0, 30000), PAD_IN_GAME), "-left +right");
    EXPECT_EQ(f.feed(hat(SDL_HAT_RIGHT), PAD_IN_GAME), "");
    EXPECT_EQ(f.feed(hat(SDL_HAT_LEFT), PAD_IN_GAME), "");
    // The hat's moves under the held stick sent nothing but were remembered: once the stick is
    // centred, the hat's last way, left, takes over.
    EXPECT_EQ(f.feed(axis(0, 0), PAD_IN_GAME), "-right +left");
    // Stick and hat now both point left, so the deciding source changes but the key does not, and
    // no event is due.
    EXPECT_EQ(f.feed(axis(0, -30000), PAD_IN_GAME), "");
    EXPECT_EQ(f.feed(hat(SDL_HAT_CENTERED), PAD_IN_GAME), "");
    EXPECT_EQ(f.feed(axis(0, 0), PAD_IN_GAME), "-left");
}

// The title screen does not turn, but a turn begun there is not told to the game
// as a new press, as a key held while the game starts counts only once pressed again.
TEST(PadStick, TheTitleScreenTurnsNothingButKeepsTrack)
{
    pad_fixture f;
    EXPECT_EQ(f.feed(axis(0, -30000), PAD_ON_TITLE), "");
    EXPECT_EQ(f.feed(hat(SDL_HAT_RIGHT), PAD_ON_TITLE), "");
    EXPECT_EQ(f.feed(axis(0, -31000), PAD_IN_GAME), "");
    // Left is released although its press was never sent, and the hat's right, also set on the
    // title screen, takes over as a real press.
    EXPECT_EQ(f.feed(axis(0, 0), PAD_IN_GAME), "-left +right");
    EXPECT_EQ(f.feed(hat(SDL_HAT_CENTERED), PAD_ON_TITLE), "");
    // The hat was centred on the title screen, where even the release is silent. The turn is back
    // at none, so only "+right" is due here.
    EXPECT_EQ(f.feed(axis(0, 30000), PAD_IN_GAME), "+right");
}

} // namespace
