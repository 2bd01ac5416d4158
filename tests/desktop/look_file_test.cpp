// The desktop's kept look: the file "look" of the settings folder, read at start-up (a
// damaged, unreadable or endless file ignored with one warning line) and written as the
// state file is: through a fresh file of its own name, synced, renamed, the folder synced,
// a link kept, and a failure one warning line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "harness.h"
#include "shell/look.h"
#include "shell/platform.h"
#include "test_files.h"

namespace fs = std::filesystem;
using namespace std::literals;
using test_files::list_dir;
using test_files::read_file;
using test_files::write_file;

namespace {

// A HOME and a settings folder of their own, by their real paths (as the sync recorder
// names them); every variable the look file reads is set here.
class LookFile : public testing::Test {
protected:
    void SetUp() override
    {
        root = fs::canonical(dir.path);
        home = root / "home";
        config = root / "config";
        fs::create_directories(home);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    }

    // platform_recall_look, and what it printed on standard error.
    static int recall(std::string& said)
    {
        testing::internal::CaptureStderr();
        const int kind = platform_recall_look();
        said = testing::internal::GetCapturedStderr();
        return kind;
    }

    // platform_remember_look, and what it printed on standard error.
    static std::string remember(int kind)
    {
        testing::internal::CaptureStderr();
        platform_remember_look(kind);
        return testing::internal::GetCapturedStderr();
    }

    fs::path folder() const { return config / "starshards"; }
    fs::path kept() const { return folder() / "look"; }

    std::string ignored_line() const
    {
        return "Warning: " + kept().string() + " says neither \"beams\" nor \"pixels\"; it is ignored.\n";
    }

    test_files::temp_dir dir;
    fs::path root;
    fs::path home;
    fs::path config;
};

struct kept_case {
    const char* name;
    std::string_view file;  // the kept file's bytes
    int look;               // -1: ignored, with the one warning line
};

constexpr kept_case KEPT_CASES[] = {
    {"BeamsKept", "beams\n"sv, LOOK_BEAMS},
    {"PixelsKept", "pixels\n"sv, LOOK_PIXELS},
    {"KeptWithoutItsNewline", "beams"sv, LOOK_BEAMS},
    {"AnEmptyFile", ""sv, -1},
    {"ADamagedFile", "be\xff\x01ms\n"sv, -1},
    {"TwoLines", "beams\npixels\n"sv, -1},
    {"ALongLine", "beamsbeamsbeamsbeamsbeams\n"sv, -1},
    {"ANulAfterTheName", "beams\0junk"sv, -1},
    {"ANulBeforeTheNewline", "pixels\0\n"sv, -1},
};

void PrintTo(const kept_case& c, std::ostream* os)
{
    *os << c.name;
}

class KeptLook : public LookFile, public testing::WithParamInterface<kept_case> {};

TEST_P(KeptLook, IsTakenOrIgnoredWithOneWarningLine)
{
    const kept_case& c = GetParam();
    write_file(kept(), std::string(c.file));
    std::string said;
    EXPECT_EQ(recall(said), c.look);
    EXPECT_EQ(said, c.look < 0 ? ignored_line() : "");
}

INSTANTIATE_TEST_SUITE_P(Cases, KeptLook, testing::ValuesIn(KEPT_CASES),
                         [](const testing::TestParamInfo<kept_case>& info) { return info.param.name; });

TEST_F(LookFile, NoneKeptIsQuiet)
{
    std::string said;
    EXPECT_EQ(recall(said), -1);
    EXPECT_EQ(said, "");
}

TEST_F(LookFile, AnUnreadableFileIsIgnoredWithOneWarningLine)
{
    fs::create_directories(kept());  // a folder in the file's place cannot be read as one
    std::string said;
    EXPECT_EQ(recall(said), -1);
    EXPECT_NE(said.find(kept().string()), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
}

// A FIFO that nothing writes to is read as it stands, without waiting for a writer: an
// empty file. The child ends itself where the read waits, and the case fails.
TEST_F(LookFile, AFifoWithNoWriterIsIgnoredWithoutWaiting)
{
    fs::create_directories(folder());
    ASSERT_EQ(mkfifo(kept().c_str(), 0600), 0);
    EXPECT_EXIT(
        {
            alarm(10);
            std::exit(platform_recall_look() == -1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "^" + ignored_line() + "$");
}

TEST_F(LookFile, WithoutXdgConfigHomeTheFileIsUnderDotConfig)
{
    unsetenv("XDG_CONFIG_HOME");
    write_file(home / ".config" / "starshards" / "look", "beams\n");
    std::string said;
    EXPECT_EQ(recall(said), LOOK_BEAMS);
    EXPECT_EQ(said, "");
}

TEST_F(LookFile, ARelativeXdgConfigHomeIsIgnored)
{
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    write_file(home / ".config" / "starshards" / "look", "beams\n");
    std::string said;
    EXPECT_EQ(recall(said), LOOK_BEAMS);
    EXPECT_EQ(said, "");
}

TEST_F(LookFile, AChoiceIsKeptWholeInAFolderOfItsOwnAndNothingElse)
{
    EXPECT_EQ(remember(LOOK_BEAMS), "");
    EXPECT_EQ(read_file(kept()), "beams\n");
    struct stat st{};
    ASSERT_EQ(stat(folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(list_dir(folder()), std::vector<std::string>{"look"});

    EXPECT_EQ(remember(LOOK_PIXELS), "");
    EXPECT_EQ(read_file(kept()), "pixels\n");
    EXPECT_EQ(list_dir(folder()), std::vector<std::string>{"look"});
    std::string said;
    EXPECT_EQ(recall(said), LOOK_PIXELS);
}

// The fresh file has a name of its own: a link at any name beside the look leads nowhere
// that is written, and stays as it was.
TEST_F(LookFile, ALinkBesideTheLookIsNeitherFollowedNorMoved)
{
    write_file(root / "victim", "the user's own file");
    fs::create_directories(folder());
    fs::create_symlink(root / "victim", folder() / "look.new");
    EXPECT_EQ(remember(LOOK_BEAMS), "");
    EXPECT_EQ(read_file(root / "victim"), "the user's own file");
    EXPECT_TRUE(fs::is_symlink(folder() / "look.new"));
    EXPECT_FALSE(fs::is_symlink(kept()));
    EXPECT_EQ(read_file(kept()), "beams\n");
    EXPECT_EQ(list_dir(folder()), (std::vector<std::string>{"look", "look.new"}));
}

// A look that is a link stays one, as the state file does: the file it leads to is written.
TEST_F(LookFile, ALinkAtTheLookIsKeptAndTheFileItLeadsToWritten)
{
    write_file(root / "elsewhere" / "real", "pixels\n");
    fs::create_directories(folder());
    fs::create_symlink("../../elsewhere/real", kept());
    EXPECT_EQ(remember(LOOK_BEAMS), "");
    ASSERT_TRUE(fs::is_symlink(kept()));
    EXPECT_EQ(fs::read_symlink(kept()), "../../elsewhere/real");
    EXPECT_EQ(read_file(root / "elsewhere" / "real"), "beams\n");
    EXPECT_EQ(list_dir(root / "elsewhere"), std::vector<std::string>{"real"});
    EXPECT_EQ(list_dir(folder()), std::vector<std::string>{"look"});
}

// The fresh file reaches the disk before it takes the look's name, and the name after.
TEST_F(LookFile, AChoiceIsSyncedThenRenamedThenTheFolderSynced)
{
    const fs::path log = root / "sync.log";
    setenv("SYNC_CALLS_LOG", log.c_str(), 1);
    remember(LOOK_BEAMS);
    unsetenv("SYNC_CALLS_LOG");
    const std::vector<std::string> calls = harness::read_lines(log);
    ASSERT_EQ(calls.size(), 3u) << testing::PrintToString(calls) << " (is the sync recorder preloaded?)";
    const std::string head = "rename " + kept().string() + ".";
    ASSERT_EQ(calls[1].rfind(head, 0), 0u) << calls[1] << ": a fresh file beside the look";
    const std::string temp = calls[1].substr(7, calls[1].find(' ', head.size()) - 7);
    const std::vector<std::string> want = {
        "fsync " + temp,
        "rename " + temp + " " + kept().string(),
        "fsync " + folder().string(),
    };
    EXPECT_EQ(calls, want);
    EXPECT_EQ(read_file(kept()), "beams\n");
}

enum class unkeepable { file_for_folder, folder_for_file, folder_not_writable };

struct unkept_case {
    const char* name;
    unkeepable place;
    const char* reason;  // strerror's words in the warning line
};

constexpr unkept_case UNKEPT_CASES[] = {
    {"AFileWhereTheFolderShouldBe", unkeepable::file_for_folder, "Not a directory"},
    {"AFolderInTheLooksPlace", unkeepable::folder_for_file, "Is a directory"},
    {"AFolderThatCannotBeWritten", unkeepable::folder_not_writable, "Permission denied"},
};

void PrintTo(const unkept_case& c, std::ostream* os)
{
    *os << c.name;
}

class UnkeptLook : public LookFile, public testing::WithParamInterface<unkept_case> {};

// The choice stands for the run; what was there is left as it was, with nothing beside it.
TEST_P(UnkeptLook, IsOneWarningLineAndLeavesEverythingAsItWas)
{
    const unkept_case& c = GetParam();
    switch (c.place) {
    case unkeepable::file_for_folder:
        write_file(folder(), "a file where the folder should be");
        break;
    case unkeepable::folder_for_file:
        fs::create_directories(kept());
        break;
    case unkeepable::folder_not_writable:
        fs::create_directories(folder());
        fs::permissions(folder(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        break;
    }
    const std::vector<std::string> before = list_dir(config);
    const std::string line =
        "Warning: " + kept().string() + ": " + c.reason + "; the look is not kept for the next run.\n";
    // As root the folder's permissions would not apply: the child gives root up first.
    EXPECT_EXIT(
        {
            if (c.place == unkeepable::folder_not_writable && !harness::drop_root()) {
                std::exit(2);
            }
            platform_remember_look(LOOK_BEAMS);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^" + line + "$");
    EXPECT_EQ(list_dir(config), before);
    if (fs::is_directory(folder())) {
        EXPECT_EQ(list_dir(folder()), c.place == unkeepable::folder_for_file ? std::vector<std::string>{"look"}
                                                                              : std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, UnkeptLook, testing::ValuesIn(UNKEPT_CASES),
                         [](const testing::TestParamInfo<unkept_case>& info) { return info.param.name; });

} // namespace
