#include "platform/SafeMove.h"

// Moving by rename on Windows: MoveFileExW without MOVEFILE_REPLACE_EXISTING, which fails on a
// taken name, and without MOVEFILE_COPY_ALLOWED, so that another volume fails
// (ERROR_NOT_SAME_DEVICE) instead of becoming a copy and a deletion the caller does not control.

#include <cerrno>

#include "platform/FileSystem.h"
#include "platform/windows/WinFiles.h"

namespace tessavo::platform {
namespace {

MoveStatus NotMoved(std::string* error, const std::string& what, int code) {
    if (error) {
        *error = what + ": " + ErrorText(code);
    }
    return MoveStatus::NotMoved;
}

}  // namespace

MoveStatus MoveNoReplace(const std::string& source, const std::string& destination,
                         FileIdentity* moved, std::string* error) {
    FileStatus status;
    if (!StatPath(source, status, false)) {
        return NotMoved(error, source, errno);
    }
    // A symbolic link or another reparse point would move itself, not a file.
    if (!status.IsRegular()) {
        return NotMoved(error, source, EINVAL);
    }
    if (!::MoveFileExW(windows::WidePath(source).c_str(), windows::WidePath(destination).c_str(),
                       0)) {
        const DWORD failure = ::GetLastError();
        if (failure == ERROR_ALREADY_EXISTS || failure == ERROR_FILE_EXISTS) {
            return MoveStatus::NameTaken;
        }
        return NotMoved(error, source + " -> " + destination, windows::ErrorCodeOf(failure));
    }
    if (moved) {
        // The same file as before the rename: only its name changed.
        *moved = FileIdentity::Of(status);
    }
    return MoveStatus::Moved;
}

}  // namespace tessavo::platform
