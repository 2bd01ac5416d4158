// The one way the program writes its files: whole, under a temporary name of their own,
// synced and then renamed, so that a crash at any step leaves the old file or the new one.
#include "save/file_write.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// A file that is a symbolic link stays one: the file it leads to, which
// need not exist yet, is the one written. Relative links count from the
// directory that holds them.
bool follow_links(const char* path, std::string& target)
{
    target = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return true;
        }
        char link[PATH_MAX];
        const ssize_t n = readlink(target.c_str(), link, sizeof(link));
        if (n < 0) {
            return false;
        }
        if (static_cast<size_t>(n) == sizeof(link)) {
            errno = ENAMETOOLONG;
            return false;
        }
        if (link[0] == '/') {
            target.assign(link, static_cast<size_t>(n));
        } else {
            const size_t slash = target.rfind('/');
            target.erase(slash == std::string::npos ? 0 : slash + 1);
            target.append(link, static_cast<size_t>(n));
        }
    }
    errno = ELOOP;
    return false;
}

bool write_all(int fd, const uint8_t* data, size_t n)
{
    while (n > 0) {
        const ssize_t done = write(fd, data, n);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += done;
        n -= static_cast<size_t>(done);
    }
    return true;
}

// Closes the file after the writes; errno keeps the first failure, theirs or the close's.
bool close_after(int fd, bool written)
{
    const int error = errno;
    const bool closed = close(fd) == 0;
    if (!written) {
        errno = error;
    }
    return written && closed;
}

// What a plain create for writing would give: 0666 less the umask.
mode_t new_file_mode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The directory that holds a path, where a file beside it is made.
std::string directory_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// Extended attributes that a fresh file would not get: an ACL or the user's
// own. Security labels do not count: the system gives a new file its own.
bool has_own_attributes(const std::string& path)
{
    char names[1024];
    const ssize_t n = listxattr(path.c_str(), names, sizeof(names));
    if (n < 0) {
        return errno == ERANGE;
    }
    for (ssize_t i = 0; i < n; i += static_cast<ssize_t>(std::strlen(names + i)) + 1) {
        if (std::strncmp(names + i, "security.", 9) != 0) {
            return true;
        }
    }
    return false;
}

// Whether the program, as it runs (its effective user and groups), may access a path.
// Where those are the real ones, as for any program that is not set-user-ID, the plain
// check says the same, and it is the one that a browser's file layer supports.
bool may_access(const std::string& path, int mode)
{
    const int flags = getuid() == geteuid() && getgid() == getegid() ? 0 : AT_EACCESS;
    return faccessat(AT_FDCWD, path.c_str(), mode, flags) == 0;
}

// Whether a fresh file could take the old one's name and differ in its bytes
// alone: a plain file of the user's own, known by this one name, with nothing
// attached that a new file lacks, in a directory the user may change.
bool replaceable(const std::string& target, const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == geteuid()
           && !has_own_attributes(target)
           && may_access(directory_of(target), W_OK | X_OK);
}

enum class replace_result { replaced, failed, group_not_kept };

// The new contents go to a fresh file beside the old one (old: its status, or
// null where there is none yet), reach the disk, and only then take the old
// one's name, so a failure at any step leaves the old file whole. On failure
// errno tells why.
replace_result replace_file(const std::string& target, const struct stat* old,
                            const uint8_t* data, size_t n)
{
    // A file the user made read-only stays as it is, as it would for an open
    // for writing, though the directory would let it be replaced.
    if (old != nullptr && !may_access(target, W_OK)) {
        return replace_result::failed;
    }

    std::string temp = target + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        return replace_result::failed;
    }
    // The fresh file takes the old one's group too, which only a member of
    // that group may give it; for anyone else the old file is written in place.
    if (old != nullptr && fchown(fd, static_cast<uid_t>(-1), old->st_gid) != 0) {
        close(fd);
        unlink(temp.c_str());
        return replace_result::group_not_kept;
    }
    const mode_t mode = old != nullptr ? old->st_mode & 07777 : new_file_mode();
    bool ok = close_after(fd, write_all(fd, data, n) && fchmod(fd, mode) == 0 && fsync(fd) == 0);
    if (ok && rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
    }
    if (!ok) {
        const int error = errno;
        unlink(temp.c_str());
        errno = error;
        return replace_result::failed;
    }

    // The rename itself reaches the disk with the directory; the new file is in
    // place whatever this gives.
    const int dir_fd = open(directory_of(target).c_str(), O_RDONLY | O_DIRECTORY);
    if (dir_fd >= 0) {
        fsync(dir_fd);
        close(dir_fd);
    }
    return replace_result::replaced;
}

// Truncates the file as it stands and writes it whole, as a plain open for
// writing would: a device stays a device, every name of the file sees the new
// bytes and its owner and attributes stay. O_NONBLOCK makes a FIFO without a
// reader fail the open (ENXIO), and one whose reader takes nothing fail the
// write, where either would hang the exit; a plain file does not notice it.
bool write_in_place(const std::string& target, const uint8_t* data, size_t n)
{
    const int fd = open(target.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    // A FIFO or a device has nothing to sync (EINVAL).
    return close_after(fd, write_all(fd, data, n) && (fsync(fd) == 0 || errno == EINVAL));
}

// Replaces the file by a fresh one where that changes nothing but its bytes,
// else writes into it. On failure errno tells why.
bool store(const std::string& target, const uint8_t* data, size_t n)
{
    struct stat st;
    if (stat(target.c_str(), &st) != 0) {
        return errno == ENOENT && replace_file(target, nullptr, data, n) == replace_result::replaced;
    }
    if (replaceable(target, st)) {
        const replace_result r = replace_file(target, &st, data, n);
        if (r != replace_result::group_not_kept) {
            return r == replace_result::replaced;
        }
    }
    return write_in_place(target, data, n);
}

} // namespace

bool keep_file(const char* path, const uint8_t* data, size_t n)
{
    std::string target;
    return follow_links(path, target) && store(target, data, n);
}

bool write_new_file(const std::string& path, const uint8_t* data, size_t n)
{
    return replace_file(path, nullptr, data, n) == replace_result::replaced;
}
