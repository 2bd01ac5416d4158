// Tests of saving: a failed save keeps the old file whole and prints one perror line;
// links stay links; new files get the usual permissions, old ones keep theirs.
#include <csignal>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "game/world.h"
#include "shell/state.h"
#include "state_support.h"

using namespace state_test;

namespace {

// File contents as a short label: the known world by name, short texts as they
// are, anything else by its length and a 64-bit FNV-1a hash.
std::string contents_label(const std::string& bytes)
{
    if (bytes == known_world_bytes()) {
        return "<known world>";
    }
    if (bytes.size() < 64) {
        return "\"" + bytes + "\"";
    }
    // FNV-1a starts from this fixed basis and, for each byte, XORs first and multiplies second.
    // The product wraps modulo 2^64, which is well defined for an unsigned type.
    uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        // Where char is signed, a byte of 0x80 or more would be sign-extended and flip the upper
        // bits of the hash, so it is made unsigned first.
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return std::to_string(bytes.size()) + " bytes, hash " + std::to_string(hash);
}

// Every entry below a directory: its kind, its mode and contents, or its link text.
std::map<std::string, std::string> snapshot(const fs::path& root)
{
    // Keyed by path and sorted, so two snapshots compare equal whatever order the directory is
    // read in.
    std::map<std::string, std::string> entries;
    // The walk does not enter linked directories and leaves out the root itself, so the root's own
    // mode is not recorded.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        const std::string name = e.path().lexically_relative(root).string();
        struct stat st;
        // lstat describes the link itself, so a link that leads nowhere or round in a circle still
        // gets an entry.
        lstat(e.path().c_str(), &st);
        // The mask drops the file type bits. The number is printed in decimal: 0644 becomes "420".
        const std::string mode = std::to_string(st.st_mode & 07777);
        // Links have to be tested first: is_directory follows them, so a link to a directory would
        // pass for a directory and a circular one would throw.
        if (e.is_symlink()) {
            entries[name] = "link " + fs::read_symlink(e.path()).string();
        } else if (e.is_directory()) {
            entries[name] = "dir " + mode;
        } else {
            entries[name] = "file " + mode + " " + contents_label(read_file(e.path()));
        }
    }
    return entries;
}

// Must give the same text as snapshot does for a regular file, since the tests compare the two:
// 0644 with the known world gives "file 420 <known world>".
std::string file_entry(mode_t mode, const std::string& bytes)
{
    return "file " + std::to_string(mode) + " " + contents_label(bytes);
}

// chmod ignores the umask, so the mode is exactly the one asked for. A failure throws, so that no
// case goes on with the wrong permissions.
void set_mode(const fs::path& path, mode_t mode)
{
    if (chmod(path.c_str(), mode) != 0) {
        throw std::runtime_error("chmod failed on " + path.string());
    }
}

// An old state file of the known world.
fs::path old_file(const fs::path& dir, mode_t mode)
{
    const fs::path path = dir / STATE_NAME;
    write_file(path, known_world_bytes());
    set_mode(path, mode);
    return path;
}

// By default SIGXFSZ kills the process. With it ignored, a write beyond byte 1000 fails with EFBIG
// instead, which the save can report. The limit binds the whole process, so this belongs in a
// child.
void limit_file_size()
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit = {1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
}

struct failure_case {
    const char* name;
    // Builds the files in the directory and returns the path to save to.
    std::function<fs::path(const fs::path& dir)> setup;
    // Runs in the child just before the save.
    std::function<void()> prepare;
    bool as_user;  // permissions must apply: a child running as root becomes "nobody"
    // The system's error text, expected after the path and a colon.
    const char* error;
};

TEST(StateSave, AFailedSaveKeepsEverythingAndPrintsOneLine)
{
    const failure_case rows[] = {
        {"the file size limit is met in the middle",
         [](const fs::path& d) { return old_file(d, 0644); },
         limit_file_size, false, "File too large"},
        {"the directory cannot be written, no file yet",
         [](const fs::path& d) { set_mode(d, 0555); return d / STATE_NAME; },
         [] {}, true, "Permission denied"},
        {"a read-only state file",
         [](const fs::path& d) { set_mode(d, 0777); return old_file(d, 0444); },
         [] {}, true, "Permission denied"},
        {"a writable file in a directory that cannot be written",
         [](const fs::path& d) { const fs::path p = old_file(d, 0666); set_mode(d, 0555); return p; },
         [] {}, true, "Permission denied"},
        {"the home directory does not exist",
         [](const fs::path& d) { return d / "gone" / STATE_NAME; },
         [] {}, false, "No such file or directory"},
        {"the path is a directory",
         [](const fs::path& d) { fs::create_directory(d / STATE_NAME); return d / STATE_NAME; },
         [] {}, false, "Is a directory"},
        {"links that lead round in a circle",
         [](const fs::path& d) { fs::create_symlink(STATE_NAME, d / STATE_NAME); return d / STATE_NAME; },
         [] {}, false, "Too many levels of symbolic links"},
        {"a link into a directory that cannot be written",
         [](const fs::path& d) {
             fs::create_directory(d / "store");
             // The directory holding the link stays writable, so the refusal comes from the place
             // the link leads to.
             set_mode(d / "store", 0555);
             fs::create_symlink("store/state", d / STATE_NAME);
             return d / STATE_NAME;
         },
         [] {}, true, "Permission denied"},
    };
    // GTEST_SKIP leaves the test at once, so skipped rows are gathered here and reported after the
    // loop, when the other rows have run.
    std::string skipped;
    for (const failure_case& c : rows) {
        temp_dir dir;
        // One level below the temporary directory, so that the snapshot also covers the mode of
        // the home directory.
        const fs::path work = dir.path / "home";
        fs::create_directory(work);
        // Runs in the parent, before root is given up. When the parent is root the files belong to
        // root, and "nobody" gets the permissions for others.
        const fs::path path = c.setup(work);
        const auto before = snapshot(dir.path);

        // The changes to user, limits and world end with the child and do not reach the next row.
        const child_result r = in_child([&] {
            if (c.as_user && !drop_root()) {
                _exit(SKIP_STATUS);
            }
            c.prepare();
            set_known_world();
            // If the worlds were equal, a save that replaced the old file would leave the same
            // snapshot and go unnoticed.
            world.ship.x = 1;  // anything but the old file's world
            save_state(path.c_str());
        });
        if (r.exit_status == SKIP_STATUS) {
            skipped += std::string(" [") + c.name + "]";
            continue;
        }
        EXPECT_EQ(r.exit_status, 0) << c.name;
        // For the link rows this is the path handed to save_state, not the one the link leads to.
        EXPECT_EQ(r.err, path.string() + ": " + c.error + "\n") << c.name;
        // A temporary file left behind would show up as an extra entry.
        EXPECT_EQ(snapshot(dir.path), before) << c.name;
    }
    if (!skipped.empty()) {
        GTEST_SKIP() << "could not give up root for" << skipped;
    }
}

TEST(StateSave, ANewFileGetsTheModeOfAPlainCreate)
{
    // The expected mode is 0666 without the bits of the mask: 0666 & ~022 is 0644, and 0666 & ~077
    // is 0600.
    struct row {
        mode_t mask;
        mode_t mode;
    };
    for (const row r : {row{022, 0644}, row{077, 0600}, row{002, 0664}}) {
        temp_dir dir;
        const fs::path path = dir.path / STATE_NAME;
        const child_result c = in_child([&] {
            umask(r.mask);
            set_known_world();
            save_state(path.c_str());
        });
        EXPECT_EQ(c.err, "") << "umask " << r.mask;
        const std::map<std::string, std::string> want = {
            {STATE_NAME, file_entry(r.mode, known_world_bytes())}};
        EXPECT_EQ(snapshot(dir.path), want) << "umask " << r.mask;
    }
}

TEST(StateSave, AnOldFileIsReplacedAndKeepsItsMode)
{
    // Under the umask of 022 set below, a plain create would give 0644, so none of these modes can
    // come about by chance.
    for (const mode_t mode : {0600, 0640, 0664}) {
        temp_dir dir;
        const fs::path path = dir.path / STATE_NAME;
        write_file(path, "an old file of another length");
        set_mode(path, mode);
        const child_result c = in_child([&] {
            umask(022);
            set_known_world();
            save_state(path.c_str());
        });
        EXPECT_EQ(c.err, "") << "mode " << mode;
        const std::map<std::string, std::string> want = {
            {STATE_NAME, file_entry(mode, known_world_bytes())}};
        EXPECT_EQ(snapshot(dir.path), want) << "mode " << mode;
    }
}

TEST(StateSave, ALinkedStateFileStaysALink)
{
    struct link_case {
        const char* name;
        // Builds home/.starshards-state and what it leads to; returns the final file.
        std::function<fs::path(const fs::path& root)> setup;
    };
    // Makes the directory the links lead to and returns the path of the final file, which exists
    // beforehand only if with_file is set.
    auto store = [](const fs::path& root, bool with_file) {
        fs::create_directory(root / "store");
        if (with_file) {
            write_file(root / "store" / "state", "old");
            set_mode(root / "store" / "state", 0644);
        }
        return root / "store" / "state";
    };
    const link_case rows[] = {
        {"an absolute link",
         [&](const fs::path& root) {
             const fs::path target = store(root, true);
             fs::create_symlink(target, root / "home" / STATE_NAME);
             return target;
         }},
        {"a relative link",
         [&](const fs::path& root) {
             const fs::path target = store(root, true);
             // The link text is stored as given and resolved from home, the directory that holds
             // the link: home/../store/state is store/state.
             fs::create_symlink("../store/state", root / "home" / STATE_NAME);
             return target;
         }},
        {"a link to a file not made yet",
         [&](const fs::path& root) {
             const fs::path target = store(root, false);
             fs::create_symlink("../store/state", root / "home" / STATE_NAME);
             return target;
         }},
        {"a link to a link, each relative to its own directory",
         [&](const fs::path& root) {
             const fs::path target = store(root, true);
             fs::create_directory(root / "mid");
             fs::create_symlink("../store/state", root / "mid" / "hop");
             // Followed in two hops: home leads to mid/hop, whose own text, read from mid, leads
             // to store/state.
             fs::create_symlink("../mid/hop", root / "home" / STATE_NAME);
             return target;
         }},
    };
    for (const link_case& c : rows) {
        temp_dir dir;
        fs::create_directory(dir.path / "home");
        const fs::path target = c.setup(dir.path);
        // Taken after the setup, so the links are expected to keep their text and the directories
        // their modes.
        auto want = snapshot(dir.path);
        // Replaces the entry of an old target or adds that of a missing one. 0644 fits both: the
        // old file was given it, and a new one gets it under umask 022.
        want[fs::relative(target, dir.path).string()] = file_entry(0644, known_world_bytes());

        const fs::path path = dir.path / "home" / STATE_NAME;
        const child_result r = in_child([&] {
            umask(022);
            set_known_world();
            save_state(path.c_str());
        });
        EXPECT_EQ(r.err, "") << c.name;
        // Had the save put a regular file in place of the link, the entry under home would begin
        // with "file" instead of "link".
        EXPECT_EQ(snapshot(dir.path), want) << c.name;
    }
}

} // namespace
