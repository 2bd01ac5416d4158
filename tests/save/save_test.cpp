// Tests of saving: a failed save keeps the old file whole and prints one perror line;
// links stay links; new files get the usual permissions, old ones keep theirs; a file
// that a fresh one could not stand in for (a device, a FIFO, a file with other names,
// owners or attributes) is written as it stands.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "game/world.h"
#include "save/state.h"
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
    uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return std::to_string(bytes.size()) + " bytes, hash " + std::to_string(hash);
}

// A device or FIFO by its kind and numbers: reading it could block or never end.
std::string node_label(const struct stat& st)
{
    if (S_ISFIFO(st.st_mode)) {
        return "fifo";
    }
    return std::string(S_ISCHR(st.st_mode) ? "character" : "block") + " device "
           + std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
}

// Every entry below a directory: its kind, its mode and contents, or its link text.
std::map<std::string, std::string> snapshot(const fs::path& root)
{
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        const std::string name = e.path().lexically_relative(root).string();
        struct stat st;
        lstat(e.path().c_str(), &st);
        const std::string mode = std::to_string(st.st_mode & 07777);
        if (e.is_symlink()) {
            entries[name] = "link " + fs::read_symlink(e.path()).string();
        } else if (e.is_directory()) {
            entries[name] = "dir " + mode;
        } else if (!e.is_regular_file()) {
            entries[name] = "node " + mode + " " + node_label(st);
        } else {
            entries[name] = "file " + mode + " " + contents_label(read_file(e.path()));
        }
    }
    return entries;
}

std::string file_entry(mode_t mode, const std::string& bytes)
{
    return "file " + std::to_string(mode) + " " + contents_label(bytes);
}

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

// An old state file of other bytes than those saved, so that every name that
// reaches it shows whether the save did.
const char* const SHORT_FILE = "an old file of another length";

fs::path short_file(const fs::path& dir, mode_t mode)
{
    const fs::path path = dir / STATE_NAME;
    write_file(path, SHORT_FILE);
    set_mode(path, mode);
    return path;
}

// Gives a file to a user and group, which only root may do.
void give_to(const fs::path& path, unsigned uid, unsigned gid)
{
    if (chown(path.c_str(), uid, gid) != 0) {
        throw std::runtime_error("chown failed on " + path.string());
    }
}

void make_node(const fs::path& path, mode_t kind, unsigned major_number, unsigned minor_number)
{
    if (mknod(path.c_str(), kind | 0666, makedev(major_number, minor_number)) != 0) {
        throw std::runtime_error("mknod failed on " + path.string());
    }
}

// home/.starshards-state leads through mid/hop to store/<name>; returns that last path.
fs::path link_chain(const fs::path& root, const std::string& name)
{
    fs::create_directories(root / "store");
    fs::create_directory(root / "mid");
    fs::create_symlink("../store/" + name, root / "mid" / "hop");
    fs::create_symlink("../mid/hop", root / "home" / STATE_NAME);
    return root / "store" / name;
}

// Rows whose set-up gives files away or makes devices need root: where the run is
// not root, they are left out and noted for the test's skip message.
bool left_out(bool needs_root, const char* name, std::string& skipped)
{
    if (!needs_root || geteuid() == 0) {
        return false;
    }
    skipped += std::string(" [") + name + ": needs root]";
    return true;
}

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
    const char* error;
    bool needs_root = false;  // the set-up gives files away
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
        {"a read-only state file of the user's own, in a directory of theirs",
         [](const fs::path& d) {
             give_to(d, NOBODY, NOBODY);
             const fs::path p = old_file(d, 0444);
             give_to(p, NOBODY, NOBODY);
             return p;
         },
         [] {}, true, "Permission denied", true},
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
             set_mode(d / "store", 0555);
             fs::create_symlink("store/state", d / STATE_NAME);
             return d / STATE_NAME;
         },
         [] {}, true, "Permission denied"},
    };
    std::string skipped;
    for (const failure_case& c : rows) {
        if (left_out(c.needs_root, c.name, skipped)) {
            continue;
        }
        temp_dir dir;
        const fs::path work = dir.path / "home";
        fs::create_directory(work);
        const fs::path path = c.setup(work);
        const auto before = snapshot(dir.path);

        const child_result r = in_child([&] {
            if (c.as_user && !drop_root()) {
                _exit(SKIP_STATUS);
            }
            c.prepare();
            set_known_world();
            world.ship.x = 1;  // anything but the old file's world
            save_state(path.c_str());
        });
        if (r.exit_status == SKIP_STATUS) {
            skipped += std::string(" [") + c.name + ": could not give up root]";
            continue;
        }
        EXPECT_EQ(r.exit_status, 0) << c.name;
        EXPECT_EQ(r.err, path.string() + ": " + c.error + "\n") << c.name;
        EXPECT_EQ(snapshot(dir.path), before) << c.name;
    }
    if (!skipped.empty()) {
        GTEST_SKIP() << "left out:" << skipped;
    }
}

TEST(StateSave, ANewFileGetsTheModeOfAPlainCreate)
{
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
    for (const mode_t mode : {0600, 0640, 0664}) {
        temp_dir dir;
        const fs::path path = short_file(dir.path, mode);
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
             store(root, true);
             return link_chain(root, "state");
         }},
    };
    for (const link_case& c : rows) {
        temp_dir dir;
        fs::create_directory(dir.path / "home");
        const fs::path target = c.setup(dir.path);
        auto want = snapshot(dir.path);
        want[fs::relative(target, dir.path).string()] = file_entry(0644, known_world_bytes());

        const fs::path path = dir.path / "home" / STATE_NAME;
        const child_result r = in_child([&] {
            umask(022);
            set_known_world();
            save_state(path.c_str());
        });
        EXPECT_EQ(r.err, "") << c.name;
        EXPECT_EQ(snapshot(dir.path), want) << c.name;
    }
}

// What a save must keep of a file besides its bytes: its mode, owner and group,
// its number of names and its extended attributes.
std::string attributes(const fs::path& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        return "absent";
    }
    std::string text = "mode " + std::to_string(st.st_mode) + ", owner " + std::to_string(st.st_uid)
                       + ":" + std::to_string(st.st_gid) + ", names " + std::to_string(st.st_nlink);
    char names[1024];
    const ssize_t n = listxattr(path.c_str(), names, sizeof(names));
    for (ssize_t i = 0; i < n; i += static_cast<ssize_t>(std::string(names + i).size()) + 1) {
        char value[256];
        const ssize_t v = getxattr(path.c_str(), names + i, value, sizeof(value));
        text += std::string(", ") + (names + i) + "=" + std::string(value, v > 0 ? static_cast<size_t>(v) : 0);
    }
    return text;
}

ino_t inode(const fs::path& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

mode_t mode_of(const fs::path& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(StateSave, AFileIsReplacedOnlyWhereThatChangesNothingButItsBytes)
{
    struct keep_case {
        const char* name;
        // Builds the files below the root; returns the path to save to, or an empty
        // path where this machine cannot make the case.
        std::function<fs::path(const fs::path& root)> setup;
        // The names of the file that the save reaches, from the root: all show the new bytes.
        std::vector<std::string> names;
        bool renamed;     // a fresh file took the name; else the same file was written
        bool as_user;     // the save runs as "nobody" (a child running as root gives root up)
        bool needs_root;  // the set-up gives files away
    };
    const std::string state = std::string("home/") + STATE_NAME;
    const keep_case rows[] = {
        {"a plain file of the user's own",
         [](const fs::path& r) { return short_file(r / "home", 0644); },
         {state}, true, false, false},
        {"a file of root's in a group root may give it",
         [](const fs::path& r) {
             const fs::path p = short_file(r / "home", 0664);
             give_to(p, 0, NOBODY);
             return p;
         },
         {state}, true, false, true},
        {"a file of the user's in a group the user is not in",
         [](const fs::path& r) {
             give_to(r / "home", NOBODY, NOBODY);
             const fs::path p = short_file(r / "home", 0664);
             give_to(p, NOBODY, 0);
             return p;
         },
         {state}, false, true, true},
        {"a writable file in a directory that cannot be written",
         [](const fs::path& r) {
             const fs::path p = short_file(r / "home", 0666);
             set_mode(r / "home", 0555);
             return p;
         },
         {state}, false, true, false},
        {"a file of another user's that anyone may write",
         [](const fs::path& r) {
             const fs::path p = short_file(r / "home", 0666);
             give_to(p, NOBODY, NOBODY);
             return p;
         },
         {state}, false, false, true},
        {"a file with a second name",
         [](const fs::path& r) {
             const fs::path p = short_file(r / "home", 0644);
             fs::create_hard_link(p, r / "home" / "second");
             return p;
         },
         {state, "home/second"}, false, false, false},
        {"links that lead to a file with a second name",
         [](const fs::path& r) {
             const fs::path target = link_chain(r, "state");
             write_file(target, SHORT_FILE);
             set_mode(target, 0644);
             fs::create_hard_link(target, r / "store" / "copy");
             return r / "home" / STATE_NAME;
         },
         {"store/state", "store/copy"}, false, false, false},
        {"a file with an extended attribute",
         [](const fs::path& r) {
             const fs::path p = short_file(r / "home", 0644);
             const bool kept = setxattr(p.c_str(), "user.starshards", "kept", 4, 0) == 0;
             return kept ? p : fs::path();
         },
         {state}, false, false, false},
    };
    std::string skipped;
    for (const keep_case& c : rows) {
        if (left_out(c.needs_root, c.name, skipped)) {
            continue;
        }
        temp_dir dir;
        fs::create_directory(dir.path / "home");
        const fs::path path = c.setup(dir.path);
        if (path.empty()) {
            skipped += std::string(" [") + c.name + ": not on this file system]";
            continue;
        }
        const fs::path file = dir.path / c.names.front();
        const std::string kept = attributes(file);
        const ino_t old_inode = inode(file);
        auto want = snapshot(dir.path);
        for (const std::string& name : c.names) {
            want[name] = file_entry(mode_of(file), known_world_bytes());
        }

        const child_result r = in_child([&] {
            if (c.as_user && !drop_root()) {
                _exit(SKIP_STATUS);
            }
            set_known_world();
            save_state(path.c_str());
        });
        if (r.exit_status == SKIP_STATUS) {
            skipped += std::string(" [") + c.name + ": could not give up root]";
            continue;
        }
        EXPECT_EQ(r.exit_status, 0) << c.name;
        EXPECT_EQ(r.err, "") << c.name;
        EXPECT_EQ(snapshot(dir.path), want) << c.name;
        EXPECT_EQ(attributes(file), kept) << c.name;
        EXPECT_EQ(inode(file) != old_inode, c.renamed) << c.name;
    }
    if (!skipped.empty()) {
        GTEST_SKIP() << "left out:" << skipped;
    }
}

// The far end of a FIFO, opened by the test before the save: what it held before,
// and what it then holds.
struct fifo_reader {
    int fd = -1;
    std::string before;
    fifo_reader() = default;
    fifo_reader(const fifo_reader&) = delete;
    fifo_reader& operator=(const fifo_reader&) = delete;
    ~fifo_reader()
    {
        if (fd >= 0) {
            close(fd);
        }
    }
    void open_end(const fs::path& path) { fd = open(path.c_str(), O_RDONLY | O_NONBLOCK); }
    std::string take()
    {
        std::string got;
        char buf[4096];
        ssize_t n;
        while ((n = read(fd, buf, sizeof(buf))) > 0) {
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }
};

fs::path make_fifo(const fs::path& path)
{
    if (mkfifo(path.c_str(), 0666) != 0) {
        throw std::runtime_error("mkfifo failed on " + path.string());
    }
    return path;
}

// Fills the pipe until it takes no more, as a reader that never reads would leave it.
void fill_pipe(const fs::path& path, fifo_reader& reader)
{
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    const std::string block(4096, 'x');
    while (write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size())) {
        reader.before += block;
    }
    close(fd);
}

TEST(StateSave, ADeviceOrAFifoIsWrittenAsItStands)
{
    struct node_case {
        const char* name;
        // Makes the node below the root and returns the path to save to; a FIFO's
        // far end, where the case has one, is opened into the reader.
        std::function<fs::path(const fs::path& root, fifo_reader& reader)> setup;
        const char* error;  // the perror text, or null where the save succeeds
        bool received;      // the reader gets the whole file
        bool needs_root;    // mknod
    };
    const node_case rows[] = {
        {"a device that takes everything, like /dev/null",
         [](const fs::path& r, fifo_reader&) {
             make_node(r / "home" / STATE_NAME, S_IFCHR, 1, 3);
             return r / "home" / STATE_NAME;
         },
         nullptr, false, true},
        {"a device that is always full, like /dev/full",
         [](const fs::path& r, fifo_reader&) {
             make_node(r / "home" / STATE_NAME, S_IFCHR, 1, 7);
             return r / "home" / STATE_NAME;
         },
         "No space left on device", false, true},
        {"links that lead to a device",
         [](const fs::path& r, fifo_reader&) {
             make_node(link_chain(r, "null"), S_IFCHR, 1, 3);
             return r / "home" / STATE_NAME;
         },
         nullptr, false, true},
        {"a FIFO without a reader",
         [](const fs::path& r, fifo_reader&) { return make_fifo(r / "home" / STATE_NAME); },
         "No such device or address", false, false},
        {"a FIFO with a reader",
         [](const fs::path& r, fifo_reader& reader) {
             reader.open_end(make_fifo(r / "home" / STATE_NAME));
             return r / "home" / STATE_NAME;
         },
         nullptr, true, false},
        {"a FIFO whose reader takes nothing",
         [](const fs::path& r, fifo_reader& reader) {
             const fs::path p = make_fifo(r / "home" / STATE_NAME);
             reader.open_end(p);
             fill_pipe(p, reader);
             return p;
         },
         "Resource temporarily unavailable", false, false},
    };
    std::string skipped;
    for (const node_case& c : rows) {
        if (left_out(c.needs_root, c.name, skipped)) {
            continue;
        }
        temp_dir dir;
        fs::create_directory(dir.path / "home");
        fifo_reader reader;
        const fs::path path = c.setup(dir.path, reader);
        const auto before = snapshot(dir.path);

        const child_result r = in_child([&] {
            alarm(10);  // a save that hangs ends the child, and the case fails
            set_known_world();
            save_state(path.c_str());
        });
        EXPECT_EQ(r.exit_status, 0) << c.name;
        EXPECT_EQ(r.err, c.error == nullptr ? "" : path.string() + ": " + c.error + "\n") << c.name;
        EXPECT_EQ(snapshot(dir.path), before) << c.name;
        if (reader.fd >= 0) {
            EXPECT_EQ(contents_label(reader.take()),
                      contents_label(reader.before + (c.received ? known_world_bytes() : "")))
                << c.name;
        }
    }
    if (!skipped.empty()) {
        GTEST_SKIP() << "left out:" << skipped;
    }
}

} // namespace
