#include "platform/JobLock.h"

// The result folder's lock on Windows: LockFileEx on the first byte of the lock file, with the
// protocol of the Linux lock (the holder removes the file before it lets go; a lock won on a
// file that has lost its name, or is about to, is worth nothing and the file is opened again).
//
// Two things differ from flock. A file removed while others hold it open may keep its name
// until the last of them closes it ("delete pending"): a lock won on such a file is refused by
// its DeletePending flag, and opening it fails with ERROR_ACCESS_DENIED, which is taken as the
// holder letting go (Busy, to be asked again). And a lock is unlocked explicitly before its
// handle is closed, since the system may release the lock of a closed handle only later.

#include <io.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/FileSystem.h"
#include "platform/windows/RemoveOpenFile.h"
#include "platform/windows/WinFiles.h"

namespace tessavo::platform {
namespace {

using windows::HandleOf;
using windows::RemoveOpenFile;
using windows::UniqueHandle;

constexpr auto WaitStep = std::chrono::milliseconds(200);
constexpr auto RetryStep = std::chrono::milliseconds(10);

enum class LockResult { Locked, Busy, Failed };

/// Locks the first byte of `file` without waiting.
LockResult LockNow(HANDLE file) {
    OVERLAPPED at{};
    if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        return LockResult::Locked;
    }
    const DWORD failure = ::GetLastError();
    return failure == ERROR_LOCK_VIOLATION || failure == ERROR_IO_PENDING ? LockResult::Busy
                                                                          : LockResult::Failed;
}

void Unlock(HANDLE file) {
    OVERLAPPED at{};
    ::UnlockFileEx(file, 0, 1, 0, &at);
}

/// Opens the lock file `path` (never through a reparse point), shared so that it can be locked,
/// looked at and removed by every job at once.
HANDLE OpenLockFile(const std::string& path, DWORD access, DWORD disposition) {
    return ::CreateFileW(windows::WidePath(path).c_str(), access,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         disposition, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT,
                         nullptr);
}

bool IsDeletePending(HANDLE file) {
    FILE_STANDARD_INFO standard{};
    return ::GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) &&
           standard.DeletePending;
}

/// The folder above `folder` ("C:/Photos" for "C:/Photos/2024"); empty at a drive's or a
/// share's root.
std::string ParentOf(std::string folder) {
    while (folder.size() > 1 && folder.back() == Separator) {
        folder.pop_back();
    }
    const std::size_t slash = folder.rfind(Separator);
    if (slash == std::string::npos || slash < 2) {
        return {};  // "C:", "//" or a bare name
    }
    std::string parent = folder.substr(0, slash);
    // "//server/share" is a share's root: nothing above it holds a lock file of its own.
    if (parent.starts_with("//") && parent.find(Separator, 2) == std::string::npos) {
        return {};
    }
    return parent;
}

}  // namespace

ResultFolderLock::State ResultFolderLock::TryTake(const std::string& folder, std::string* error) {
    if (Held()) {
        return State::Held;
    }
    const std::string path = JoinPath(folder, LockFileName);
    for (int attempt = 0; attempt < 100; ++attempt) {
        UniqueHandle file(OpenLockFile(path, GENERIC_READ | GENERIC_WRITE | DELETE, OPEN_ALWAYS));
        DWORD failure = file.IsValid() ? ERROR_SUCCESS : ::GetLastError();
        if (!file.IsValid() && (failure == ERROR_ACCESS_DENIED || failure == ERROR_WRITE_PROTECT)) {
            // A folder that cannot be written may still hold the file another job made.
            file.Reset(OpenLockFile(path, GENERIC_READ, OPEN_EXISTING));
            failure = file.IsValid() ? ERROR_SUCCESS : ::GetLastError();
        }
        if (failure == ERROR_ACCESS_DENIED) {
            // Most likely removed by the job that let go, and still open somewhere.
            std::this_thread::sleep_for(RetryStep);
            continue;
        }
        FileStatus status;
        if (!file.IsValid() || !windows::StatusOfHandle(file.Get(), status) ||
            !status.IsRegular()) {
            if (error) {
                *error = !file.IsValid() ? ErrorText(windows::ErrorCodeOf(failure))
                                         : std::string("not a regular file");
            }
            return State::Unavailable;
        }
        switch (LockNow(file.Get())) {
            case LockResult::Locked:
                break;
            case LockResult::Busy:
                return State::Busy;
            case LockResult::Failed:
                if (error) {
                    *error = ErrorText(windows::ErrorCodeOf(::GetLastError()));
                }
                return State::Unavailable;
        }
        FileStatus named;
        if (IsDeletePending(file.Get()) || !StatPath(path, named, false) ||
            named.Device != status.Device || named.Inode != status.Inode) {
            Unlock(file.Get());
            continue;
        }
        const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file.Get()), 0);
        if (fd < 0) {
            Unlock(file.Get());
            if (error) {
                *error = ErrorText(EMFILE);
            }
            return State::Unavailable;
        }
        file.Release();  // the descriptor owns the handle now
        m_fd = fd;
        m_path = path;
        m_device = status.Device;
        m_inode = status.Inode;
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
    // The file goes while it is still locked, through the handle that holds it, so that only
    // this file can go (a folder that cannot be written keeps it); a job waiting on it then
    // finds it gone or going, and makes a new one.
    const HANDLE file = HandleOf(m_fd);
    RemoveOpenFile(file);
    Unlock(file);
    ::_close(m_fd);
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
    for (; !at.empty(); at = ParentOf(at)) {
        const std::string path = JoinPath(at, LockFileName);
        const UniqueHandle file(OpenLockFile(path, GENERIC_READ, OPEN_EXISTING));
        if (!file.IsValid()) {
            // A lock file that exists but cannot be opened may be another user's, held.
            if (::GetLastError() == ERROR_ACCESS_DENIED) {
                return true;
            }
            continue;
        }
        FileStatus status;
        if (!windows::StatusOfHandle(file.Get(), status) ||
            (status.Device == own.Device() && status.Inode == own.Inode())) {
            continue;
        }
        switch (LockNow(file.Get())) {
            case LockResult::Busy:
                return true;
            case LockResult::Locked:
                Unlock(file.Get());  // a lock taken only to look
                break;
            case LockResult::Failed:
                break;
        }
    }
    return false;
}

}  // namespace tessavo::platform
