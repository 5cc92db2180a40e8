#pragma once

// Removing a file through a handle open on it, so that the file removed is the one the handle
// was checked on, whatever its name has become.

#include <windows.h>

namespace tessavo::platform::windows {

/// Removes the file open as `file` (opened with DELETE and FILE_WRITE_ATTRIBUTES): its read-only
/// attribute is cleared first, since it would refuse the removal; the name goes at once where
/// the file system can (POSIX semantics, Windows 10 and later on NTFS), else when the last
/// handle on the file closes. False when the system refused.
inline bool RemoveOpenFile(HANDLE file) {
    FILE_BASIC_INFO basic{};
    if (::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) &&
        (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        FILE_BASIC_INFO writable{};
        writable.FileAttributes =
            basic.FileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
        if (writable.FileAttributes == 0) {
            writable.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        }
        ::SetFileInformationByHandle(file, FileBasicInfo, &writable, sizeof writable);
    }
    // FileDispositionInfoEx and its flags, spelled out: the headers declare them only for
    // builds that require Windows 10, and older systems refuse the call, which falls back.
    constexpr auto DispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
    constexpr DWORD DeleteFlag = 0x1;
    constexpr DWORD PosixSemantics = 0x2;
    DWORD flags = DeleteFlag | PosixSemantics;
    if (::SetFileInformationByHandle(file, DispositionInfoEx, &flags, sizeof flags)) {
        return true;
    }
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                        sizeof disposition) != 0;
}

}  // namespace tessavo::platform::windows
