#include "platform/JobLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/FileSystem.h"

namespace tessavo::platform {
namespace {

constexpr auto WaitStep = std::chrono::milliseconds(200);

/// Locks `fd` without waiting: 0, or the errno value (EWOULDBLOCK when another holds it).
int LockNow(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

}  // namespace

ResultFolderLock::State ResultFolderLock::TryTake(const std::string& folder, std::string* error) {
    if (Held()) {
        return State::Held;
    }
    const std::string path = JoinPath(folder, LockFileName);
    // The job that holds the lock removes its file before it lets go: a lock won on a file
    // that has lost its name meanwhile is worth nothing, and the file is opened again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        UniqueFd fd(OpenPath(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0644));
        if (fd.Get() < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
            // A folder that cannot be written may still hold the file another job made.
            fd.Reset(OpenPath(path, O_RDONLY | O_NOFOLLOW));
        }
        struct stat st {};
        if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
            if (error) {
                *error = fd.Get() < 0 ? ErrorText(errno) : "not a regular file";
            }
            return State::Unavailable;
        }
        if (const int code = LockNow(fd.Get()); code != 0) {
            if (code == EWOULDBLOCK) {
                return State::Busy;
            }
            if (error) {
                *error = ErrorText(code);
            }
            return State::Unavailable;
        }
        FileStatus named;
        if (!StatPath(path, named, false) || named.Device != st.st_dev ||
            named.Inode != st.st_ino) {
            continue;
        }
        m_fd = fd.Release();
        m_path = path;
        m_device = st.st_dev;
        m_inode = st.st_ino;
        return State::Held;
    }
    return State::Busy;
}

ResultFolderLock::State ResultFolderLock::Take(const std::string& folder,
                                               const std::function<bool()>& keepWaiting,
                                               std::string* error) {
    for (;;) {
        const State state = TryTake(folder, error);
        if (state != State::Busy || !keepWaiting()) {
            return state;
        }
        std::this_thread::sleep_for(WaitStep);
    }
}

void ResultFolderLock::Release() {
    if (m_fd < 0) {
        return;
    }
    // The file goes while it is still locked (a folder that cannot be written keeps it); a job
    // waiting on it then finds it nameless and makes a new one.
    FileStatus named;
    if (StatPath(m_path, named, false) && named.Device == m_device && named.Inode == m_inode) {
        RemoveFile(m_path);
    }
    ::close(m_fd);  // closing the only descriptor of the open file releases its lock
    m_fd = -1;
}

bool OtherJobMayWriteIn(const std::string& folder, const ResultFolderLock& own) {
    if (!own.Held()) {
        return true;
    }
    // A job writes only below its result folder, so only lock files here and above can belong
    // to one that writes here.
    std::string at = folder;
    if (!IsAbsolutePath(at)) {
        const std::string cwd = WorkingFolder();
        if (cwd.empty()) {
            return true;
        }
        at = ResolvePath(cwd, at);
    }
    for (;;) {
        UniqueFd fd(OpenPath(JoinPath(at, LockFileName), O_RDONLY | O_NOFOLLOW));
        struct stat st {};
        if (fd.Get() >= 0 && ::fstat(fd.Get(), &st) == 0 &&
            !(st.st_dev == own.Device() && st.st_ino == own.Inode()) &&
            LockNow(fd.Get()) == EWOULDBLOCK) {
            return true;
        }
        // A lock taken only to look goes with its descriptor.
        while (at.size() > 1 && at.back() == Separator) {
            at.pop_back();
        }
        const std::size_t slash = at.rfind(Separator);
        if (at.size() <= 1 || slash == std::string::npos) {
            return false;
        }
        at.resize(slash == 0 ? 1 : slash);
    }
}

}  // namespace tessavo::platform
