// The look: STARSHARDS_LOOK, the choice kept in the settings folder from one run to the
// next (and a damaged or unreadable file), and F10 on both screens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include <sys/stat.h>

#include "shell/input.h"
#include "shell/look.h"
#include "shell/pad.h"
#include "test_files.h"

namespace fs = std::filesystem;
using test_files::read_file;
using test_files::write_file;

namespace {

// Checks how the look is parsed, chosen at start, switched and kept, all seen through the global
// look, the text on standard error and the file in the settings folder. Each fixture test gets
// fresh folders and a cleared STARSHARDS_LOOK, then arranges the variable and the file before it
// calls choose(), because choose_look reads them at that moment. The table-driven cases pin the
// order of preference: a valid variable, then a valid file, then pixels. Bad input costs one
// warning line and never stops the choice.
TEST(ParseLook, TakesExactlyTheTwoNames)
{
    EXPECT_EQ(parse_look("beams"), LOOK_BEAMS);
    EXPECT_EQ(parse_look("pixels"), LOOK_PIXELS);
    // Near misses in case, length and surrounding blanks. "beams\n" is refused here although a
    // kept file with those bytes is accepted, so the file's newline is no part of a valid name.
    for (const char* other : {"", "Beams", "beam", "beams ", " pixels", "beams\n", "pixelsx", "1"}) {
        EXPECT_EQ(parse_look(other), -1) << '"' << other << '"';
    }
    EXPECT_EQ(parse_look(nullptr), -1);
}

// A HOME and a settings folder of their own; every variable the look reads is set here.
class Look : public testing::Test {
protected:
    void SetUp() override
    {
        home = dir.path / "home";
        config = dir.path / "config";
        fs::create_directories(home);
        // Both variables are process-wide, so they are pointed at the temporary folders before
        // anything can read or write a real settings file. Only home is created; config is left
        // missing, and a switch has to make it.
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        unsetenv("STARSHARDS_LOOK");
        // Differs from parse_look's -1 as well, so a choose_look that left look untouched would
        // fail the checks on it.
        look = -2;
    }
    // The look and the environment outlive the fixture object, so a test that runs later in this
    // process would otherwise inherit them.
    void TearDown() override
    {
        unsetenv("STARSHARDS_LOOK");
        look = LOOK_PIXELS;
    }

    // choose_look, with what it printed on standard error.
    std::string choose()
    {
        testing::internal::CaptureStderr();
        choose_look();
        return testing::internal::GetCapturedStderr();
    }

    // Holds only while XDG_CONFIG_HOME names config; the tests that unset or spoil that variable
    // spell out the path under home instead.
    fs::path kept() const { return config / "starshards" / "look"; }

    test_files::temp_dir dir;
    fs::path home;
    fs::path config;
};

TEST_F(Look, WithNothingAskedOrKeptThePixelLookIsTakenQuietly)
{
    EXPECT_EQ(choose(), "");
    EXPECT_EQ(look, LOOK_PIXELS);
}

// One start of the program: what is asked, what is kept, and the look and warning that must
// follow. The name becomes part of the test's name, so it must be unique and made of letters and
// digits.
struct kept_case {
    const char* name;
    const char* env;       // STARSHARDS_LOOK, or null for unset
    const char* file;      // the kept file's bytes, or null for none
    int look;
    const char* warning;   // a piece of the one warning line, or "" for none
};

// Where both sources are given, the row shows which wins: "glow" is refused with a warning and the
// file's beams is taken, while "pixels" beats the file's beams in silence.
constexpr kept_case KEPT_CASES[] = {
    {"BeamsKept", nullptr, "beams\n", LOOK_BEAMS, ""},
    {"PixelsKept", nullptr, "pixels\n", LOOK_PIXELS, ""},
    {"KeptWithoutItsNewline", nullptr, "beams", LOOK_BEAMS, ""},
    {"TheVariableOverTheFile", "pixels", "beams\n", LOOK_PIXELS, ""},
    {"TheVariableAlone", "beams", nullptr, LOOK_BEAMS, ""},
    {"ABadVariableFallsBackToTheFile", "glow", "beams\n", LOOK_BEAMS, "STARSHARDS_LOOK must be"},
    {"ABadVariableAndNoFile", "BEAMS", nullptr, LOOK_PIXELS, "STARSHARDS_LOOK must be"},
    {"AnEmptyFile", nullptr, "", LOOK_PIXELS, "says neither"},
    {"ADamagedFile", nullptr, "be\xff\x01ms\n", LOOK_PIXELS, "says neither"},
    {"TwoLines", nullptr, "beams\npixels\n", LOOK_PIXELS, "says neither"},
    {"ALongLine", nullptr, "beamsbeamsbeamsbeamsbeams\n", LOOK_PIXELS, "says neither"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// kept_case; without it a failing row is shown as raw bytes.
void PrintTo(const kept_case& c, std::ostream* os)
{
    *os << c.name;
}

class KeptLook : public Look, public testing::WithParamInterface<kept_case> {};

TEST_P(KeptLook, IsTakenOrIgnoredWithOneWarningLine)
{
    const kept_case& c = GetParam();
    if (c.env != nullptr) {
        setenv("STARSHARDS_LOOK", c.env, 1);
    }
    if (c.file != nullptr) {
        write_file(kept(), c.file);
    }
    const std::string said = choose();
    EXPECT_EQ(look, c.look);
    if (*c.warning == '\0') {
        EXPECT_EQ(said, "");
    } else {
        EXPECT_NE(said.find(c.warning), std::string::npos) << said;
        // The first newline being the last character means exactly one line. Empty output would
        // pass this alone, since npos equals size_t(0) - 1, so the search above has to catch that
        // case.
        EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, KeptLook, testing::ValuesIn(KEPT_CASES),
                         [](const testing::TestParamInfo<kept_case>& info) { return info.param.name; });

TEST_F(Look, AnUnreadableFileIsIgnoredWithOneWarningLine)
{
    // A folder fails to read even for root, whom permission bits would not stop.
    fs::create_directories(kept());  // a folder in the file's place cannot be read as one
    const std::string said = choose();
    EXPECT_EQ(look, LOOK_PIXELS);
    EXPECT_NE(said.find(kept().string()), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
}

TEST_F(Look, WithoutXdgConfigHomeTheFileIsUnderDotConfig)
{
    unsetenv("XDG_CONFIG_HOME");
    write_file(home / ".config" / "starshards" / "look", "beams\n");
    EXPECT_EQ(choose(), "");
    EXPECT_EQ(look, LOOK_BEAMS);
}

TEST_F(Look, ARelativeXdgConfigHomeIsIgnored)
{
    // Were this value honoured, no file would be found and the look would be pixels; beams shows
    // that the path under HOME was used.
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    write_file(home / ".config" / "starshards" / "look", "beams\n");
    EXPECT_EQ(choose(), "");
    EXPECT_EQ(look, LOOK_BEAMS);
}

TEST_F(Look, ASwitchIsKeptForTheNextRunInAFolderOfItsOwn)
{
    // Nothing is kept yet, so this sets pixels and the first switch must give beams.
    choose();
    switch_look();
    EXPECT_EQ(look, LOOK_BEAMS);
    EXPECT_EQ(read_file(kept()), "beams\n");
    struct stat folder{};
    ASSERT_EQ(stat((config / "starshards").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    // The listing must hold look alone, so a temporary file left behind by the save would fail
    // here.
    EXPECT_EQ(test_files::list_dir(config / "starshards"), std::vector<std::string>{"look"});

    switch_look();
    EXPECT_EQ(look, LOOK_PIXELS);
    EXPECT_EQ(read_file(kept()), "pixels\n");
    choose();
    EXPECT_EQ(look, LOOK_PIXELS);
}

TEST_F(Look, ASwitchThatCannotBeKeptStillSwitchesWithOneWarningLine)
{
    write_file(config / "starshards", "a file where the folder should be");
    // choose() captures its own output and the result is dropped here, so said holds only what
    // switch_look prints.
    choose();
    testing::internal::CaptureStderr();
    switch_look();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(look, LOOK_BEAMS);
    EXPECT_NE(said.find("not kept"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
}

// F10 switches on the title screen and in the game, once per press; neither screen sees it.
TEST_F(Look, F10SwitchesOnBothScreensAndIsLeftOutOfTheInput)
{
    choose();
    // Two rounds, two switches: pixels to beams on the title screen, then back to pixels in the
    // game, which is why the file ends as pixels.
    for (const bool in_game : {false, true}) {
        event_state s{};
        frame_input in{};
        const int before = look;
        take_event(s, in, key_event(SDL_KEYDOWN, SDLK_F10), in_game);
        // A release that switched as well would bring look back to before, and the check below
        // would fail.
        take_event(s, in, key_event(SDL_KEYUP, SDLK_F10), in_game);
        EXPECT_NE(look, before) << in_game;
        EXPECT_EQ(in.count, 0) << in_game;
        take_event(s, in, key_event(SDL_KEYDOWN, SDLK_SPACE), in_game);
        EXPECT_EQ(in.count, 1) << "the game's keys pass";
    }
    EXPECT_EQ(look, LOOK_PIXELS);
    EXPECT_EQ(read_file(kept()), "pixels\n");
}

} // namespace
