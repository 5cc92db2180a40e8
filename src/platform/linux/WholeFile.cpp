#include "platform/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>

#include "platform/FileSystem.h"

namespace tessavo::platform {
namespace {

/// Follows `path` through symbolic links to the name that is finally written. False with errno
/// set on a link loop or an unreadable link.
bool FollowLinks(const std::string& path, std::string& target) {
    target = path;
    for (int depth = 0; depth < 40; ++depth) {
        FileStatus st;
        if (!StatPath(target, st, false) || !st.IsLink()) {
            return true;
        }
        std::string link(4096, '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n < 0) {
            return false;
        }
        link.resize(static_cast<std::size_t>(n));
        target = link.starts_with(Separator) ? link : std::string(FolderPart(target)) + link;
    }
    errno = ELOOP;
    return false;
}

/// A name for the temporary file beside `target`, hidden and unlikely to be taken; creation
/// with O_EXCL settles any clash.
std::string TemporaryNameFor(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return std::string(FolderPart(target)) + "." + std::string(FileNamePart(target)) + "." +
           std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(static_cast<unsigned long long>(ticks) % 1000000007u) + ".tmp";
}

bool WriteAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

bool ReplaceWholeFile(const std::string& path, std::string_view content, std::string* error) {
    auto fail = [&](int code) {
        if (error) {
            *error = ErrorText(code);
        }
        return false;
    };
    if (path.empty()) {
        return fail(ENOENT);
    }
    std::string target;
    if (!FollowLinks(path, target)) {
        return fail(errno);
    }
    FileStatus old;
    const bool replacing = StatPath(target, old, false);
    if (replacing && !old.IsRegular()) {
        return fail(old.IsFolder() ? EISDIR : EINVAL);
    }

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = TemporaryNameFor(target);
        // 0666 lets the umask decide the mode of a new file, as for any file the user creates.
        fd = OpenPath(temporary, O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd < 0 && errno != EEXIST) {
            return fail(errno);
        }
    }
    if (fd < 0) {
        return fail(EEXIST);
    }
    auto discard = [&](int code) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return fail(code);
    };
    if (replacing) {
        ::fchmod(fd, old.Permissions);  // best effort: the content matters more than the mode
    }
    if (!WriteAll(fd, content) || ::fsync(fd) != 0) {
        return discard(errno);
    }
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        return fail(code);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        return fail(code);
    }
    // Make the rename itself durable; a failure here leaves a complete file either way.
    const std::string folder(FolderPart(target));
    const int dir =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace tessavo::platform
