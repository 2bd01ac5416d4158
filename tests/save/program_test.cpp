// Whole runs of the built program, ended on its title screen by SIGTERM: what it restores,
// what it prints, and the state file it leaves.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "state_support.h"

using namespace state_test;

namespace {

// The program reads its background image from data/ below its working directory.
const fs::path SOURCE_DIR = STARSHARDS_SOURCE_DIR;

// For a run as "nobody": the program and its background in a directory that any user
// can reach, since the build tree may lie under a private directory.
struct program_copy {
    fs::path dir;
    fs::path program;
};

const program_copy& copy_for_any_user()
{
    static temp_dir store;
    static program_copy copy;
    if (copy.program.empty()) {
        const fs::path images = store.path / "data" / "images";
        fs::create_directories(images);
        fs::copy_file(SOURCE_DIR / "data" / "images" / "redspot-e.bmp", images / "redspot-e.bmp");
        copy.dir = store.path;
        copy.program = store.path / "starshards";
        fs::copy_file(harness::program_path(), copy.program);
        const auto readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                              | fs::perms::others_read | fs::perms::others_exec;
        for (const fs::path& p : {store.path, store.path / "data", images, images / "redspot-e.bmp",
                                  copy.program}) {
            fs::permissions(p, readable);
        }
    }
    return copy;
}

struct program_run {
    int exit_status = -1;  // -1 when the program did not exit by itself
    std::string err;
    std::string mixer;     // what the fake mixer device was asked
};

// Runs the program with HOME set, silently and without a display, and ends it
// from its title screen. as_user: a run as root becomes "nobody", so that
// permissions apply.
program_run run_program(const fs::path& home, bool as_user = false)
{
    temp_dir logs;
    const fs::path mixer_log = logs.path / "mixer";
    harness::launch_request request;
    request.program = as_user ? copy_for_any_user().program : fs::path(harness::program_path());
    request.argv = {request.program.string(), "--nosound"};
    request.env = {
        "HOME=" + home.string(),
        "SDL_VIDEODRIVER=dummy",
        "SDL_AUDIODRIVER=dummy",
        "FAKE_MIXER_LOG=" + mixer_log.string(),
    };
    request.cwd = as_user ? copy_for_any_user().dir : SOURCE_DIR;
    request.as_user = as_user;
    request.term_when_catching = true;
    request.timeout_ms = 20000;
    const harness::run_result r = harness::run(request);
    if (r.timed_out) {
        ADD_FAILURE() << "the program did not end";
    }
    return {r.exit_status, r.err, read_file(mixer_log)};
}

TEST(StateProgram, ARunWithNoGameWritesBackWhatItRestored)
{
    temp_dir home;
    write_file(home.path / STATE_NAME, known_world_bytes());
    const program_run r = run_program(home.path);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(home.path / STATE_NAME), known_world_bytes());
    EXPECT_EQ(r.mixer, "open flags=0x1\nioctl request=0xc0044d00 level=12850\nclose\n")
        << "the start-up volume should reach the fake device";
}

TEST(StateProgram, AFileThatCannotBeUsedIsReportedAndReplaced)
{
    struct row {
        const char* name;
        std::string bytes;
        const char* message;
    };
    const std::string k = known_world_bytes();
    std::string bad_angle = k;
    put_word(bad_angle, ship_offset(SHIP_ANGLE), 360);
    std::string no_size = k;
    put_word(no_size, rock_offset(0, SIZE), 0);
    std::string long_debris = k;
    put_word(long_debris, bit_offset(0, TIMER), 17);
    const row rows[] = {
        {"one byte short",         k.substr(0, FILE_SIZE - 1),                   DAMAGED_MESSAGE},
        {"ends in the score",      k.substr(0, 40),                              DAMAGED_MESSAGE},
        {"ship angle 360",         bad_angle,                                    DAMAGED_MESSAGE},
        {"a live rock of size 0",  no_size,                                      DAMAGED_MESSAGE},
        {"debris timer 17",        long_debris,                                  DAMAGED_MESSAGE},
        {"carriage return",        k.substr(0, 33) + "\r\n" + k.substr(34),      VERSION_MESSAGE},
        {"only the header line",   k.substr(0, 22),                              VERSION_MESSAGE},
    };
    for (const row& c : rows) {
        temp_dir home;
        write_file(home.path / STATE_NAME, c.bytes);
        const program_run r = run_program(home.path);
        EXPECT_EQ(r.exit_status, 0) << c.name;
        EXPECT_EQ(r.err, c.message) << c.name;
        // Nothing was restored: the fresh start values, high score 0 and no game, are saved.
        EXPECT_EQ(read_file(home.path / STATE_NAME), zero_world_bytes()) << c.name;
    }
}

TEST(StateProgram, AHomeThatCannotBeWrittenPrintsOnlyThePerrorLine)
{
    temp_dir home;
    fs::permissions(home.path, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read
                                   | fs::perms::group_exec | fs::perms::others_read
                                   | fs::perms::others_exec);
    const program_run r = run_program(home.path, true);
    if (r.exit_status == SKIP_STATUS) {
        GTEST_SKIP() << "cannot give up root";
    }
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, (home.path / STATE_NAME).string() + ": Permission denied\n");
    EXPECT_TRUE(list_dir(home.path).empty());
}

TEST(StateProgram, ALinkedStateFileStaysALink)
{
    temp_dir root;
    fs::create_directory(root.path / "home");
    fs::create_directory(root.path / "store");
    write_file(root.path / "store" / "state", known_world_bytes());
    fs::create_symlink("../store/state", root.path / "home" / STATE_NAME);
    const program_run r = run_program(root.path / "home");
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::is_symlink(root.path / "home" / STATE_NAME));
    EXPECT_EQ(fs::read_symlink(root.path / "home" / STATE_NAME), "../store/state");
    EXPECT_EQ(read_file(root.path / "store" / "state"), known_world_bytes());
    EXPECT_EQ(list_dir(root.path / "store"), std::vector<std::string>{"state"});
}

} // namespace
