/*
 * Linux file operations for the platform layer. Every call that takes a path goes through AtPath,
 * which first tries the path whole and, only on ENAMETOOLONG, walks it one component at a time and
 * retries on the last name. StatusOf turns a struct stat into the FileStatus that StatPath and
 * ReadOnlyFile both hand out. ReadOnlyFile keeps one descriptor of a regular file with the status
 * seen at open, and reads by offset with pread so that reads never move a shared file position.
 * Failures come back as bool, as errno values, or as text through ErrorText.
 */
#include "platform/FileSystem.h"

#include "platform/linux/PosixStatus.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace tessavo::platform {
namespace {

/// Opens the folder that holds the last component of `path` by walking it one component at a
/// time, so that no single call sees more than one name. Sets `leaf` to the last component.
/// Returns a descriptor (O_PATH) or -1 with errno set.
int OpenParentByWalking(const std::string& path, std::string& leaf) {
    // Example: "/a/b/" starts at "/", drops the outer slashes, walks "a" and leaves "b" as the
    // leaf.
    std::string_view rest = path;
    // O_PATH is enough because the descriptor is only a base for the *at calls.
    UniqueFd dir(::open(rest.starts_with('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0) {
        return -1;
    }
    while (!rest.empty() && rest.front() == '/') {
        rest.remove_prefix(1);
    }
    while (!rest.empty() && rest.back() == '/') {
        rest.remove_suffix(1);
    }
    for (;;) {
        const std::size_t slash = rest.find('/');
        // No slash is left, so the rest is the leaf. "/" or "" leaves nothing, which becomes "."
        // (the start folder itself).
        if (slash == std::string_view::npos) {
            leaf.assign(rest);
            if (leaf.empty()) {
                leaf = ".";
            }
            return dir.Release();
        }
        const std::string component(rest.substr(0, slash));
        // The slash stays in `rest` until the loop below skips it, so "a//b" yields "a" and then
        // "b".
        rest.remove_prefix(slash);
        while (!rest.empty() && rest.front() == '/') {
            rest.remove_prefix(1);
        }
        const int next = ::openat(dir.Get(), component.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (next < 0) {
            return -1;
        }
        // Reset closes the previous level, so only one ancestor descriptor is open at a time.
        dir.Reset(next);
    }
}

/// Runs `call(dirfd, name)` on `path` as given (relative to the working folder) and, when the
/// path is too long for one system call, again on its last component within its walked parent.
template <typename Call>
auto AtPath(const std::string& path, Call call) -> decltype(call(AT_FDCWD, "")) {
    auto result = call(AT_FDCWD, path.c_str());
    if (result < 0 && errno == ENAMETOOLONG) {
        std::string leaf;
        const int parent = OpenParentByWalking(path, leaf);
        // When walking fails, the first result is returned, with errno from the failed walk.
        if (parent < 0) {
            return result;
        }
        result = call(parent, leaf.c_str());
        // close may change errno, and callers read errno right after a failing result.
        const int saved = errno;
        ::close(parent);
        errno = saved;
    }
    return result;
}

}  // namespace

void UniqueFd::Reset(int fd) {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    m_fd = fd;
}

int OpenPath(const std::string& path, int flags, mode_t mode) {
    return AtPath(path, [&](int dir, const char* name) {
        // O_CLOEXEC is always added, so no descriptor opened here survives an exec.
        return ::openat(dir, name, flags | O_CLOEXEC, mode);
    });
}

FileStatus StatusOf(const struct stat& st) {
    FileStatus status;
    status.Type = S_ISREG(st.st_mode)   ? FileStatus::Kind::Regular
                  : S_ISDIR(st.st_mode) ? FileStatus::Kind::Folder
                  : S_ISLNK(st.st_mode) ? FileStatus::Kind::Link
                                        : FileStatus::Kind::Other;
    status.Device = st.st_dev;
    status.Inode = st.st_ino;
    // A negative size is clamped to 0.
    status.Size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    // st_blocks counts 512-byte units. For example, 8 blocks give 4096 bytes. CopyContent treats
    // fewer allocated bytes than Size as a file with holes.
    status.AllocatedBytes = st.st_blocks > 0 ? static_cast<std::uint64_t>(st.st_blocks) * 512 : 0;
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type bits.
    status.Permissions = st.st_mode & 07777;
    status.Access = st.st_atim;
    status.Modification = st.st_mtim;
    return status;
}

bool StatPath(const std::string& path, FileStatus& status, bool followLinks) {
    if (path.empty()) {
        return false;
    }
    struct stat st {};
    // Without followLinks, a link is described itself, so its Type is Kind::Link.
    if (AtPath(path, [&](int dir, const char* name) {
            return ::fstatat(dir, name, &st, followLinks ? 0 : AT_SYMLINK_NOFOLLOW);
        }) != 0) {
        return false;
    }
    status = StatusOf(st);
    return true;
}

bool CreateDirectories(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& what, int code) {
        if (error) {
            *error = what + ": " + ErrorText(code);
        }
        return false;
    };
    if (path.empty()) {
        return fail(path, ENOENT);
    }
    // An existing folder returns at once, without the walk.
    if (IsDirectory(path)) {
        return true;
    }
    // Walk from the root (or the working folder), creating each missing component. Working with
    // a descriptor per level keeps every call short, whatever the length of the whole path.
    UniqueFd dir(::open(path.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0) {
        return fail(path, errno);
    }
    std::string_view rest = path;
    while (!rest.empty()) {
        while (!rest.empty() && rest.front() == '/') {
            rest.remove_prefix(1);
        }
        if (rest.empty()) {
            break;
        }
        const std::size_t slash = rest.find('/');
        const std::string component(rest.substr(0, slash));
        // With no slash left, the rest is used up as the final component.
        rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash);
        // EEXIST is accepted because the component may already exist. If it is not a folder, the
        // openat below fails instead. 0777 is reduced by the umask.
        if (::mkdirat(dir.Get(), component.c_str(), 0777) != 0 && errno != EEXIST) {
            return fail(path, errno);
        }
        const int next = ::openat(dir.Get(), component.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (next < 0) {
            return fail(path, errno);
        }
        dir.Reset(next);
    }
    return true;
}

int CreateFolder(const std::string& path) {
    if (path.empty()) {
        return ENOENT;
    }
    // Returns 0 or the errno value, for example EEXIST when the name is taken.
    return AtPath(path, [](int dir, const char* name) { return ::mkdirat(dir, name, 0777); }) == 0
               ? 0
               : errno;
}

bool RemoveFile(const std::string& path) {
    return AtPath(path, [](int dir, const char* name) { return ::unlinkat(dir, name, 0); }) == 0;
}

bool RemoveEmptyFolder(const std::string& path) {
    return AtPath(path, [](int dir, const char* name) {
               return ::unlinkat(dir, name, AT_REMOVEDIR);
           }) == 0;
}

// syncfs flushes the whole file system that holds a file, so one call covers every file on it.
bool FlushFileSystemCoversEveryFile() {
    return true;
}

bool FlushFileSystem(const std::string& path) {
    // Any openable file on the file system will do. O_NONBLOCK keeps a FIFO from stalling the
    // open.
    const UniqueFd file(OpenPath(path, O_RDONLY | O_NONBLOCK));
    return file.Get() >= 0 && ::syncfs(file.Get()) == 0;
}

bool ReadOnlyFile::Open(const std::string& path) {
    Close();
    if (path.empty()) {
        return false;
    }
    // O_NONBLOCK keeps a FIFO from blocking the open; the type check below refuses it.
    const int fd = OpenPath(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    // fstat checks the object actually opened, not whatever the path may name later.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    // The status is taken once, at open; later changes to the file are not reflected.
    m_status = StatusOf(st);
    return true;
}

void ReadOnlyFile::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    // The status is reset so that a closed file reports default values.
    m_status = {};
}

std::size_t ReadOnlyFile::ReadCachedAt(void* buffer, std::size_t count,
                                       std::uint64_t offset) const {
    if (m_fd < 0 || count == 0) {
        return 0;
    }
    // RWF_NOWAIT returns only data already in memory and may read less than asked. A 0 result
    // means either end of file or "use ReadAt".
    iovec part{buffer, count};
    for (;;) {
        const ssize_t n = ::preadv2(m_fd, &part, 1, static_cast<off_t>(offset), RWF_NOWAIT);
        if (n >= 0) {
            return static_cast<std::size_t>(n);
        }
        if (errno != EINTR) {
            return 0;  // EAGAIN: not in memory; EOPNOTSUPP: cannot tell; the caller reads
        }
    }
}

void ReadOnlyFile::Prefetch(std::uint64_t offset, std::size_t count) const {
    // This is only a hint; its result is ignored.
    if (m_fd >= 0) {
        ::posix_fadvise(m_fd, static_cast<off_t>(offset), static_cast<off_t>(count),
                        POSIX_FADV_WILLNEED);
    }
}

// Loops until `count` bytes are read or end of file is reached, so a short result means the file
// ended. An error returns -1 even when some bytes were already read.
std::int64_t ReadOnlyFile::ReadAt(void* buffer, std::size_t count, std::uint64_t offset) const {
    if (m_fd < 0) {
        return -1;
    }
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n =
            ::pread(m_fd, out + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

std::optional<FileTimes> GetFileTimes(const std::string& path) {
    struct statx stx {};
    const int rc = AtPath(path, [&](int dir, const char* name) {
        // A file system may not report every requested time, notably birth time. Each field is
        // filled only when stx_mask has its bit; the others keep their FileTimes defaults.
        return ::statx(dir, name, AT_STATX_SYNC_AS_STAT, STATX_BTIME | STATX_ATIME | STATX_MTIME,
                       &stx);
    });
    if (rc != 0) {
        return std::nullopt;
    }
    auto toTimespec = [](const statx_timestamp& t) {
        timespec ts{};
        ts.tv_sec = t.tv_sec;
        ts.tv_nsec = t.tv_nsec;
        return ts;
    };
    FileTimes times;
    if (stx.stx_mask & STATX_BTIME) {
        times.Birth = toTimespec(stx.stx_btime);
    }
    if (stx.stx_mask & STATX_ATIME) {
        times.Access = toTimespec(stx.stx_atime);
    }
    if (stx.stx_mask & STATX_MTIME) {
        times.Modification = toTimespec(stx.stx_mtime);
    }
    return times;
}

bool SetModificationTime(const std::string& path, const timespec& time) {
    // UTIME_OMIT leaves the access time untouched, so only the modification time is set. Flags 0
    // follow a final link.
    const timespec times[2] = {{0, UTIME_OMIT}, time};
    return AtPath(path,
                  [&](int dir, const char* name) { return ::utimensat(dir, name, times, 0); }) == 0;
}

void ReserveOpenFiles(std::size_t count) {
    // The bound keeps count - 1 within the int that F_DUPFD_CLOEXEC takes.
    if (count == 0 || count > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return;
    }
    // A descriptor placed at the highest number grows the table to it at once; closed again, it
    // leaves the table as large.
    const UniqueFd any(::open("/", O_PATH | O_CLOEXEC));
    if (any.Get() < 0) {
        return;
    }
    // The duplicate gets the lowest free number at or above count - 1; for example, 1000 gives 999
    // or higher. Past the descriptor limit the call fails and nothing changes. Both descriptors
    // close at scope end.
    const UniqueFd high(::fcntl(any.Get(), F_DUPFD_CLOEXEC, static_cast<int>(count - 1)));
}

std::size_t OpenFilesLimit() {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0) {
        // 512 is assumed when the limit cannot be read.
        return 512;
    }
    // The soft limit is raised toward the hard limit, but no higher than 65536. For example, soft
    // 1024 and hard 524288 give 65536. If setrlimit fails, the old soft limit is returned.
    if (files.rlim_cur < files.rlim_max) {
        rlimit raised = files;
        raised.rlim_cur = std::min<rlim_t>(files.rlim_max, 65536);
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            files = raised;
        }
    }
    return static_cast<std::size_t>(files.rlim_cur);
}

std::string ErrorText(int error) {
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not be in `buffer`.
    return ::strerror_r(error, buffer, sizeof buffer);
}

std::string WorkingFolder() {
    // With a null buffer and size 0, getcwd allocates a buffer of the needed size, which is freed
    // after the copy. Failure gives an empty string.
    char* cwd = ::getcwd(nullptr, 0);
    if (cwd == nullptr) {
        return {};
    }
    std::string folder(cwd);
    std::free(cwd);
    return folder;
}

}  // namespace tessavo::platform
