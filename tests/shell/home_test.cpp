// HOME as the program finds it: unset (play on, save nothing), longer than a 256-byte path
// buffer, and holding a state file that is a link to a device.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"

namespace {

namespace fs = std::filesystem;

harness::launch_request full_run(const fs::path& work, const fs::path& logs)
{
    for (const char* file : harness::DATA_FILES) {
        harness::make_data_file(work, file);
    }
    harness::launch_request request;
    request.argv = {harness::program_path()};
    request.env = {
        "SDL_VIDEODRIVER=dummy",
        "SDL_AUDIODRIVER=dummy",
        "FAKE_MIXER_LOG=" + (logs / "mixer").string(),
        "FAKE_MIXER_OPEN_LOG=" + (logs / "opens").string(),
    };
    request.cwd = work;
    request.ready_log = logs / "mixer";
    request.ready_text = "close\n";
    return request;
}

// A whole run with HOME set, ended by a quit request once it is up: it ends by
// itself with status 0 and prints nothing on standard output.
harness::run_result run_with_home(const fs::path& work, const fs::path& logs, const fs::path& home)
{
    harness::launch_request request = full_run(work, logs);
    request.env.push_back("HOME=" + home.string());
    const harness::run_result r = harness::run(request);
    EXPECT_FALSE(r.timed_out);
    EXPECT_TRUE(r.terminated);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "");
    return r;
}

TEST(Home, UnsetPlaysOnAndSavesNothing)
{
    harness::temp_dir work;
    harness::temp_dir logs;
    const harness::run_result r = harness::run(full_run(work.path, logs.path));

    ASSERT_FALSE(r.timed_out);
    EXPECT_TRUE(r.terminated);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Warning: HOME is not set, so the game will not be saved.\n");
    for (const std::string& path : harness::read_lines(logs.path / "opens")) {
        EXPECT_EQ(path.find(".starshards-state"), std::string::npos) << path;
    }
}

// A HOME of this many characters, built from directories of at most 100 characters.
fs::path long_home(const fs::path& base, size_t length)
{
    fs::path home = base;
    char letter = 'a';
    while (home.string().size() < length) {
        // Each directory costs its name and a slash; never leave room for a slash alone.
        const size_t left = length - home.string().size() - 1;
        size_t name = std::min<size_t>(left, 100);
        if (left - name == 1) {
            --name;
        }
        home /= std::string(name, letter++);
    }
    fs::create_directories(home);
    return home;
}

class LongHome : public testing::TestWithParam<size_t> {};

TEST_P(LongHome, KeepsTheStateFileThere)
{
    harness::temp_dir work;
    harness::temp_dir logs;
    harness::temp_dir base;
    const fs::path home = long_home(base.path, GetParam());
    ASSERT_EQ(home.string().size(), GetParam());
    const std::string state = home.string() + "/.starshards-state";

    const harness::run_result r = run_with_home(work.path, logs.path, home);
    EXPECT_EQ(r.err, "");
    // Restored from and saved to the whole path, and nowhere else.
    int state_opens = 0;
    for (const std::string& path : harness::read_lines(logs.path / "opens")) {
        if (path.find(".starshards-state") != std::string::npos) {
            EXPECT_EQ(path, state);
            ++state_opens;
        }
    }
    EXPECT_GE(state_opens, 1);
    EXPECT_TRUE(fs::is_regular_file(state));
    EXPECT_EQ(harness::list_dir(home), std::vector<std::string>{".starshards-state"});
}

// 237 characters still fit a 256-byte buffer with the file name; 238 and more would not.
INSTANTIATE_TEST_SUITE_P(Lengths, LongHome, testing::Values(237, 238, 300, 1000),
                         [](const testing::TestParamInfo<size_t>& info) {
                             return std::to_string(info.param) + "Characters";
                         });

// A player switches saving off with a link to a device like /dev/null (here a node of
// its own numbers): a run reads nothing from it and leaves it a device.
TEST(Home, AStateFileLinkedToADeviceLeavesTheDeviceInPlace)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "making a device node needs root";
    }
    harness::temp_dir work;
    harness::temp_dir logs;
    harness::temp_dir home;
    const fs::path node = home.path / "null";
    ASSERT_EQ(mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    fs::create_symlink("null", home.path / ".starshards-state");

    const harness::run_result r = run_with_home(work.path, logs.path, home.path);
    EXPECT_EQ(r.err, "Starshards state file format has been updated.\nOld game state is unreadable.  Sorry!\n");
    struct stat st;
    ASSERT_EQ(lstat(node.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(st.st_rdev, makedev(1, 3));
    EXPECT_EQ(fs::read_symlink(home.path / ".starshards-state"), "null");
    EXPECT_EQ(harness::list_dir(home.path), (std::vector<std::string>{".starshards-state", "null"}));
}

}  // namespace
