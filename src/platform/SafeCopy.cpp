#include "platform/SafeCopy.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"

namespace tessavo::platform {
namespace {

constexpr std::size_t CopyChunk = 64 * 1024 * 1024;
constexpr std::size_t FallbackBuffer = 1024 * 1024;
constexpr time_t StaleAfterSeconds = 24 * 60 * 60;

bool Fail(std::string* error, const std::string& what, int code) {
    if (error) {
        *error = what + ": " + ErrorText(code);
    }
    return false;
}

/// Copies everything from `in` to `out` (both at offset 0): a reflink when the file system can
/// share the blocks, else copy_file_range, else plain reads and writes.
bool CopyContent(int in, int out, std::string* error) {
    if (::ioctl(out, FICLONE, in) == 0) {
        return true;
    }
    off_t inOffset = 0;
    off_t outOffset = 0;
    bool kernelCopy = true;
    for (;;) {
        const ssize_t n = ::copy_file_range(in, &inOffset, out, &outOffset, CopyChunk, 0);
        if (n == 0) {
            return true;
        }
        if (n > 0) {
            continue;
        }
        if (errno == EINTR) {
            continue;
        }
        if (inOffset == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                              errno == EOPNOTSUPP || errno == EBADF)) {
            kernelCopy = false;
            break;
        }
        return Fail(error, "copy", errno);
    }
    if (kernelCopy) {
        return true;
    }
    std::vector<char> buffer(FallbackBuffer);
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(in, buffer.data(), buffer.size(), offset);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail(error, "read", errno);
        }
        if (got == 0) {
            return true;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::pwrite(out, buffer.data() + done, static_cast<std::size_t>(got - done),
                                         offset + done);
            if (put < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return Fail(error, "write", errno);
            }
            done += put;
        }
        offset += got;
    }
}

std::string RandomTemporaryName() {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char name[64];
    std::snprintf(name, sizeof name, "%s%016llx.tmp", TemporaryPrefix,
                  static_cast<unsigned long long>(random()));
    return name;
}

/// Gives the named temporary file `temporary` the name `name` without replacing anything.
/// Returns 0, or an errno value (EEXIST when the name is taken).
int PublishNamed(int dir, const std::string& temporary, const std::string& name) {
    if (::renameat2(dir, temporary.c_str(), dir, name.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno == EEXIST || (errno != EINVAL && errno != ENOSYS)) {
        return errno;
    }
    // No atomic no-replace rename here: a hard link fails on an existing name just as well.
    if (::linkat(dir, temporary.c_str(), dir, name.c_str(), 0) == 0) {
        ::unlinkat(dir, temporary.c_str(), 0);
        return 0;
    }
    if (errno == EEXIST || (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)) {
        return errno;
    }
    // A file system with neither (some removable-media formats): check, then rename. Only a
    // file created in the instant between the two steps could be replaced.
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        return EEXIST;
    }
    return ::renameat(dir, temporary.c_str(), dir, name.c_str()) == 0 ? 0 : errno;
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat st {};
    if (!StatPath(path, st)) {
        return std::nullopt;
    }
    return FileIdentity{st.st_dev, st.st_ino, static_cast<std::uint64_t>(st.st_size), st.st_mtim};
}

CopyStatus CopyNoReplace(const std::string& source, const std::string& destination,
                         const CopyOptions& options, std::string* error, FileIdentity* copied) {
    ReadOnlyFile in(source);
    if (!in.IsOpen()) {
        Fail(error, source, errno ? errno : EINVAL);
        return CopyStatus::Failed;
    }
    struct stat sourceStat {};
    if (::fstat(in.Descriptor(), &sourceStat) != 0) {
        Fail(error, source, errno);
        return CopyStatus::Failed;
    }
    const std::string folder(FolderPart(destination));
    const std::string name(FileNamePart(destination));
    if (name.empty() || name == "." || name == "..") {
        Fail(error, destination, EINVAL);
        return CopyStatus::Failed;
    }
    const UniqueFd dir(OpenPath(folder.empty() ? std::string(".") : folder, O_RDONLY | O_DIRECTORY));
    if (dir.Get() < 0) {
        Fail(error, destination, errno);
        return CopyStatus::Failed;
    }
    struct stat existing {};
    if (::fstatat(dir.Get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        return CopyStatus::NameTaken;
    }

    // An unnamed file disappears by itself when the copy fails or the process is killed.
    std::string temporary;
    UniqueFd out(::openat(dir.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (out.Get() < 0) {
        for (int attempt = 0; attempt < 16 && out.Get() < 0; ++attempt) {
            temporary = RandomTemporaryName();
            out.Reset(::openat(dir.Get(), temporary.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            if (out.Get() < 0 && errno != EEXIST) {
                break;
            }
        }
        if (out.Get() < 0) {
            Fail(error, destination, errno);
            return CopyStatus::Failed;
        }
    }
    auto discard = [&] {
        if (!temporary.empty()) {
            ::unlinkat(dir.Get(), temporary.c_str(), 0);
        }
    };

    const timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
    std::string reason;
    if (!CopyContent(in.Descriptor(), out.Get(), &reason) ||
        ::fchmod(out.Get(), sourceStat.st_mode & 0777) != 0 ||
        ::futimens(out.Get(), times) != 0 || (options.FlushToDisk && ::fsync(out.Get()) != 0)) {
        if (reason.empty()) {
            reason = ErrorText(errno);
        }
        discard();
        if (error) {
            *error = destination + ": " + reason;
        }
        return CopyStatus::Failed;
    }

    int published = 0;
    if (temporary.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(out.Get());
        if (::linkat(AT_FDCWD, self.c_str(), dir.Get(), name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            published = errno;
            if (published == ENOENT) {  // no /proc: the privileged form still works for root
                published = ::linkat(out.Get(), "", dir.Get(), name.c_str(), AT_EMPTY_PATH) == 0
                                ? 0
                                : errno;
            }
        }
    } else {
        published = PublishNamed(dir.Get(), temporary, name);
    }
    if (published != 0) {
        discard();
        if (published == EEXIST) {
            return CopyStatus::NameTaken;
        }
        Fail(error, destination, published);
        return CopyStatus::Failed;
    }
    if (options.FlushToDisk && ::fsync(dir.Get()) != 0) {
        Fail(error, destination, errno);
        return CopyStatus::Failed;  // the file is in place, but not known to be on disk
    }
    if (copied) {
        *copied = FileIdentity{sourceStat.st_dev, sourceStat.st_ino,
                               static_cast<std::uint64_t>(sourceStat.st_size), sourceStat.st_mtim};
    }
    return CopyStatus::Copied;
}

void RemoveStaleTemporaries(const std::string& folder, time_t now) {
    const int fd = OpenPath(folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        return;
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return;
    }
    while (const dirent* e = ::readdir(dir)) {
        if (!std::string_view(e->d_name).starts_with(TemporaryPrefix)) {
            continue;
        }
        struct stat st {};
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && st.st_ctime < now - StaleAfterSeconds) {
            ::unlinkat(::dirfd(dir), e->d_name, 0);
        }
    }
    ::closedir(dir);
}

}  // namespace tessavo::platform
