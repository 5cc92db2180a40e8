#pragma once

// What the Windows implementation of the platform layer shares between its files. Paths inside
// the program are UTF-8 with '/' between components; they become UTF-16 here, at the boundary.

// The wide (UTF-16) Win32 calls, without the min/max macros and the rarely used parts.
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"

namespace tessavo::platform::windows {

/// The UTF-16 form of a program path for the wide Win32 calls: made absolute against the working
/// folder, '/' turned into '\', and prefixed with "\\?\" (or "\\?\UNC\" for a share) so that no
/// length limit applies. An empty path stays empty.
std::wstring WidePath(const std::string& path);

/// The working folder as the system spells it (UTF-16, '\' between components); empty when
/// it cannot be told.
std::wstring WideWorkingFolder();

/// UTF-16 text (a name from a folder listing, a system folder) as UTF-8.
std::string Utf8(std::wstring_view text);

/// The error code the portable layer reports for a Win32 error: the matching errno value
/// (ENOENT, EEXIST, EACCES, ENOSPC, EXDEV, ...) where there is one, else the Win32 code marked
/// with WinErrorBit, which ErrorText turns into the system's own message.
inline constexpr int WinErrorBit = 0x20000000;
int ErrorCodeOf(DWORD win32Error);

/// Sets errno from GetLastError() (through ErrorCodeOf) and returns the value set, so that a
/// failing call reports its reason the way the POSIX layer does.
int SetErrnoFromLastError();

/// Owns a HANDLE and closes it at the end of its scope.
class UniqueHandle {
public:
    explicit UniqueHandle(HANDLE handle = INVALID_HANDLE_VALUE) : m_handle(handle) {}
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { Reset(); }
    HANDLE Get() const { return m_handle; }
    bool IsValid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
    HANDLE Release() {
        const HANDLE handle = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        return handle;
    }
    void Reset(HANDLE handle = INVALID_HANDLE_VALUE) {
        if (IsValid()) {
            ::CloseHandle(m_handle);
        }
        m_handle = handle;
    }

private:
    HANDLE m_handle;
};

/// The HANDLE behind one of the layer's descriptors. On Windows the descriptors that
/// UniqueFd, OpenPath and ReadOnlyFile hand out are C runtime descriptors made with
/// _open_osfhandle, so that they close with _close like any other.
HANDLE HandleOf(int descriptor);

/// A FILETIME (100 ns since 1601) as a timespec since 1970.
timespec TimeOf(const FILETIME& time);
FILETIME FileTimeOf(const timespec& time);

/// What an open handle's file is: kind, volume serial number and file index (as Device and
/// Inode), size, allocation and times. False with errno set when the system cannot tell.
bool StatusOfHandle(HANDLE handle, FileStatus& status);

/// Opens `path` for its attributes only (a folder too), following links or not. Every kind of
/// sharing is allowed, so that the open disturbs nobody. Invalid with errno set on failure.
HANDLE OpenForStatus(const std::string& path, bool followLinks = true);

/// True when the attributes and reparse tag of an entry make it a symbolic link or a junction
/// (a link the scan follows), not a file or folder that merely carries other reparse data (a
/// cloud placeholder, a deduplicated file).
bool IsLinkTag(DWORD attributes, DWORD reparseTag);

/// One entry of a folder listing.
struct FolderEntry {
    std::string Name;  ///< UTF-8
    DWORD Attributes = 0;
    DWORD ReparseTag = 0;  ///< when Attributes holds FILE_ATTRIBUTE_REPARSE_POINT
};

/// The entries of `folder` but "." and "..", in the order the file system lists them. False
/// with errno set when the folder cannot be listed; entries listed before a read error are
/// kept in `entries`.
bool ListFolder(const std::string& folder, std::vector<FolderEntry>& entries);

}  // namespace tessavo::platform::windows
