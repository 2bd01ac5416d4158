// What a save brings to the disk, and in which order, as the preloaded sync recorder sees
// it: a fresh file's bytes before it takes the state file's name, the folder's new entry
// after it, and the file itself where it is written as it stands.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "save/state.h"
#include "state_support.h"

using namespace state_test;

namespace {

// The calls of one save, as "fsync PATH" and "rename FROM TO" lines.
std::vector<std::string> sync_calls_of_save(const fs::path& path, const fs::path& log)
{
    setenv("SYNC_CALLS_LOG", log.c_str(), 1);
    set_known_world();
    save_state(path.c_str());
    unsetenv("SYNC_CALLS_LOG");
    return harness::read_lines(log);
}

// The fresh file's name, from its rename onto the target.
std::string renamed_from(const std::vector<std::string>& calls, const std::string& target)
{
    const std::string head = "rename ";
    const std::string tail = " " + target;
    for (const std::string& call : calls) {
        if (call.rfind(head, 0) == 0 && call.size() > head.size() + tail.size() &&
            call.compare(call.size() - tail.size(), tail.size(), tail) == 0) {
            return call.substr(head.size(), call.size() - head.size() - tail.size());
        }
    }
    return "";
}

TEST(StateSync, AReplacingSaveSyncsTheFreshFileThenRenamesItThenSyncsTheFolder)
{
    for (const bool old_file : {false, true}) {
        temp_dir dir;
        const fs::path home = fs::canonical(dir.path);
        const fs::path path = home / STATE_NAME;
        if (old_file) {
            write_file(path, "an old file");
        }
        const std::vector<std::string> calls = sync_calls_of_save(path, home / "sync.log");
        const std::string temp = renamed_from(calls, path.string());
        ASSERT_NE(temp, "") << "no rename onto the state file among " << testing::PrintToString(calls)
                            << " (is the sync recorder preloaded?)";
        EXPECT_EQ(temp.rfind(path.string() + ".", 0), 0u) << temp << ": a fresh file beside the old one";
        const std::vector<std::string> want = {
            "fsync " + temp,
            "rename " + temp + " " + path.string(),
            "fsync " + home.string(),
        };
        EXPECT_EQ(calls, want) << (old_file ? "an old file replaced" : "no file yet");
        EXPECT_EQ(read_file(path), known_world_bytes());
    }
}

// A file with a second name cannot be replaced without parting the names: it is written
// where it is, and that file is synced.
TEST(StateSync, AnInPlaceSaveSyncsTheFile)
{
    temp_dir dir;
    const fs::path home = fs::canonical(dir.path);
    const fs::path path = home / STATE_NAME;
    write_file(path, "an old file");
    fs::create_hard_link(path, home / "second");
    const std::vector<std::string> calls = sync_calls_of_save(path, home / "sync.log");
    EXPECT_EQ(calls, std::vector<std::string>{"fsync " + path.string()}) << "(is the sync recorder preloaded?)";
    EXPECT_EQ(read_file(home / "second"), known_world_bytes());
}

} // namespace
