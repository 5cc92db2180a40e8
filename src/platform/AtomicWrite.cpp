#include "platform/AtomicWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "platform/FileSystem.h"

namespace tessavo::platform {
namespace {

/// Writes all of `content` to `fd`, retrying short and interrupted writes. 0 or an errno value.
int WriteAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

/// Creates a new, unique temporary file named after `name` in the folder `dir`; returns its
/// descriptor (or -1 with errno set) and its name in `temporary`.
int CreateTemporaryIn(int dir, std::string_view name, std::string& temporary) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".tmp%08x", static_cast<unsigned>(random()));
        temporary = "." + std::string(name) + suffix;
        const int fd = ::openat(dir, temporary.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view content, std::string* error) {
    auto fail = [&](int code) {
        if (error) {
            *error = path + ": " + ErrorText(code);
        }
        return false;
    };
    const std::string name(FileNamePart(path));
    if (name.empty()) {
        return fail(EISDIR);
    }
    // Everything happens relative to the folder, so that a long path is walked only once.
    const std::string_view folderPart = FolderPart(path);
    const int dir =
        OpenPath(folderPart.empty() ? "." : std::string(folderPart), O_RDONLY | O_DIRECTORY);
    if (dir < 0) {
        return fail(errno);
    }
    std::string temporary;
    const int fd = CreateTemporaryIn(dir, name, temporary);
    if (fd < 0) {
        const int code = errno;
        ::close(dir);
        return fail(code);
    }

    struct stat old {};
    if (::fstatat(dir, name.c_str(), &old, 0) == 0 && S_ISREG(old.st_mode)) {
        ::fchmod(fd, old.st_mode & 07777);  // best effort: the content matters more
    }
    int code = WriteAll(fd, content);
    if (code == 0 && ::fsync(fd) != 0) {
        code = errno;
    }
    if (::close(fd) != 0 && code == 0) {
        code = errno;
    }
    if (code == 0 && ::renameat(dir, temporary.c_str(), dir, name.c_str()) != 0) {
        code = errno;
    }
    if (code != 0) {
        ::unlinkat(dir, temporary.c_str(), 0);
        ::close(dir);
        return fail(code);
    }
    ::fsync(dir);  // the rename reaches the disk with the folder
    ::close(dir);
    return true;
}

}  // namespace tessavo::platform
