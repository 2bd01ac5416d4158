// The look's rules on the tests' own platform: the names of the table of looks,
// STARSHARDS_LOOK over the kept look over the pixel look, the warning that names the looks,
// and F10 on both screens, each switch handed to the platform to keep.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "shell/input.h"
#include "shell/look.h"
#include "shell/pad.h"
#include "view/looks.h"

namespace {

TEST(ParseLook, TakesExactlyEachLooksName)
{
    for (int kind = 0; kind < LOOK_COUNT; ++kind) {
        EXPECT_EQ(parse_look(LOOKS[kind].name), kind) << LOOKS[kind].name;
        EXPECT_STREQ(look_name(kind), LOOKS[kind].name);
    }
    EXPECT_STREQ(look_name(LOOK_PIXELS), "pixels");
    EXPECT_STREQ(look_name(LOOK_BEAMS), "beams");
    for (const char* other : {"", "Beams", "beam", "beams ", " pixels", "beams\n", "pixelsx", "1"}) {
        EXPECT_EQ(parse_look(other), -1) << '"' << other << '"';
    }
    EXPECT_EQ(parse_look(nullptr), -1);
}

TEST(LookNames, NameEveryLookInQuotesInAlphabeticalOrder)
{
    EXPECT_EQ(look_names("or"), "\"beams\" or \"pixels\"");
    EXPECT_EQ(look_names("nor"), "\"beams\" nor \"pixels\"");
}

// Every variable and call the choice reads is set here; none is left for the next case.
class Look : public testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("STARSHARDS_LOOK");
        fake_kept_look = -1;
        fake_remembered_looks.clear();
        look = -2;
    }
    void TearDown() override
    {
        unsetenv("STARSHARDS_LOOK");
        fake_kept_look = -1;
        fake_remembered_looks.clear();
        look = LOOK_PIXELS;
    }

    // choose_look, with what it printed on standard error.
    static std::string choose()
    {
        testing::internal::CaptureStderr();
        choose_look();
        return testing::internal::GetCapturedStderr();
    }
};

constexpr char BAD_VARIABLE[] = "Warning: STARSHARDS_LOOK must be \"beams\" or \"pixels\"; "
                                "the look of the last run is taken instead.\n";

struct choice_case {
    const char* name;
    const char* env;      // STARSHARDS_LOOK, or null for unset
    int kept;             // what the platform kept, or -1 for nothing
    int look;
    const char* warning;  // all that is printed
};

constexpr choice_case CHOICE_CASES[] = {
    {"NothingAskedOrKept", nullptr, -1, LOOK_PIXELS, ""},
    {"BeamsKept", nullptr, LOOK_BEAMS, LOOK_BEAMS, ""},
    {"PixelsKept", nullptr, LOOK_PIXELS, LOOK_PIXELS, ""},
    {"TheVariableOverTheKeptLook", "pixels", LOOK_BEAMS, LOOK_PIXELS, ""},
    {"TheVariableAlone", "beams", -1, LOOK_BEAMS, ""},
    {"ABadVariableFallsBackToTheKeptLook", "glow", LOOK_BEAMS, LOOK_BEAMS, BAD_VARIABLE},
    {"ABadVariableAndNoneKept", "BEAMS", -1, LOOK_PIXELS, BAD_VARIABLE},
    {"AnEmptyVariable", "", LOOK_BEAMS, LOOK_BEAMS, BAD_VARIABLE},
};

void PrintTo(const choice_case& c, std::ostream* os)
{
    *os << c.name;
}

class LookChoice : public Look, public testing::WithParamInterface<choice_case> {};

TEST_P(LookChoice, TakesTheVariableElseTheKeptLookElseThePixelLook)
{
    const choice_case& c = GetParam();
    if (c.env != nullptr) {
        setenv("STARSHARDS_LOOK", c.env, 1);
    }
    fake_kept_look = c.kept;
    EXPECT_EQ(choose(), c.warning);
    EXPECT_EQ(look, c.look);
    EXPECT_EQ(fake_remembered_looks, std::vector<int>{}) << "a choice at start-up keeps nothing";
}

INSTANTIATE_TEST_SUITE_P(Cases, LookChoice, testing::ValuesIn(CHOICE_CASES),
                         [](const testing::TestParamInfo<choice_case>& info) { return info.param.name; });

// Each switch takes the table's next look, the last row's the first, and hands it to the
// platform to keep.
TEST_F(Look, ASwitchTakesTheNextLookAndKeepsIt)
{
    std::vector<int> kept;
    for (int from = 0; from < LOOK_COUNT; ++from) {
        look = from;
        switch_look();
        const int next = from + 1 < LOOK_COUNT ? from + 1 : 0;
        EXPECT_EQ(look, next) << "from " << LOOKS[from].name;
        kept.push_back(next);
    }
    EXPECT_EQ(fake_remembered_looks, kept);
}

// F10 switches on the title screen and in the game, once per press; neither screen sees it.
TEST_F(Look, F10SwitchesOnBothScreensAndIsLeftOutOfTheInput)
{
    choose();
    for (const bool in_game : {false, true}) {
        event_state s{};
        frame_input in{};
        const int before = look;
        take_event(s, in, key_event(SDL_KEYDOWN, SDLK_F10), in_game);
        take_event(s, in, key_event(SDL_KEYUP, SDLK_F10), in_game);
        EXPECT_NE(look, before) << in_game;
        EXPECT_EQ(in.count, 0) << in_game;
        take_event(s, in, key_event(SDL_KEYDOWN, SDLK_SPACE), in_game);
        EXPECT_EQ(in.count, 1) << "the game's keys pass";
    }
    EXPECT_EQ(look, LOOK_PIXELS);
    EXPECT_EQ(fake_remembered_looks, (std::vector<int>{LOOK_BEAMS, LOOK_PIXELS}));
}

} // namespace
