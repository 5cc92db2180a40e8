/*
 * Turns the program's UTF-8 paths with '/' separators into absolute verbatim wide paths for Win32
 * calls, and turns Win32 results back into the program's terms: errno values, timespec times and
 * FileStatus records. WidePath splits a path into a verbatim root and components with SplitRoot
 * and TakeComponent, and reads a relative path against the process working folder or a drive's
 * current folder. Because the system takes verbatim paths literally, "." and ".." are resolved
 * here. OpenForStatus opens the handle that StatusOfHandle reads, and ListFolder gathers names
 * with their attributes and reparse tags. Failures are reported through errno, set by
 * SetErrnoFromLastError.
 */
#include "platform/windows/WinFiles.h"

#include <io.h>

#include <cerrno>
#include <cstdint>
#include <string_view>

namespace tessavo::platform::windows {
namespace {

// DevicePrefix has the same four characters' length as VerbatimPrefix, and SplitRoot relies on
// that when it cuts either prefix with VerbatimPrefix.size().
constexpr std::wstring_view VerbatimPrefix = L"\\\\?\\";
constexpr std::wstring_view VerbatimSharePrefix = L"\\\\?\\UNC\\";
constexpr std::wstring_view DevicePrefix = L"\\\\.\\";

// 100 ns intervals between 1601-01-01 and 1970-01-01, both UTC.
constexpr std::int64_t EpochDifference = 116444736000000000LL;
// A FILETIME counts 100 ns ticks, so one second is 10^7 ticks.
constexpr std::int64_t TicksPerSecond = 10000000;

// ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack.
constexpr DWORD DiskQuotaExceeded = 1295;

// The first call only measures the result and the second fills it. A failed measurement gives
// length 0 and so an empty string.
std::wstring Widen(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

bool IsDriveLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

/// The part of `text` up to its next '\' (all of it without one), removed from `text`
/// together with that '\'.
std::wstring_view TakeComponent(std::wstring_view& text) {
    const std::size_t slash = text.find(L'\\');
    const std::wstring_view component = text.substr(0, slash);
    // For "a\b" this returns "a" and leaves "b". For "b" it returns "b" and leaves "", because
    // npos removes the whole text.
    text.remove_prefix(slash == std::wstring_view::npos ? text.size() : slash + 1);
    return component;
}

/// Splits the absolute path `path` (backslashes only) into its root in verbatim form, ending
/// with '\', and the rest. False when `path` is not absolute.
bool SplitRoot(std::wstring_view path, std::wstring& root, std::wstring_view& rest) {
    // For example, "\\?\UNC\srv\share\x\y" gives root "\\?\UNC\srv\share\" and rest "x\y".
    if (path.starts_with(VerbatimSharePrefix)) {
        rest = path.substr(VerbatimSharePrefix.size());
        const std::wstring_view server = TakeComponent(rest);
        const std::wstring_view share = TakeComponent(rest);
        root.assign(VerbatimSharePrefix).append(server).append(L"\\").append(share).append(L"\\");
        return true;
    }
    if (path.starts_with(VerbatimPrefix) || path.starts_with(DevicePrefix)) {
        // "\\?\C:\", "\\?\Volume{...}\", "\\.\PhysicalDrive0": the prefix and one component.
        rest = path.substr(VerbatimPrefix.size());
        const std::wstring_view volume = TakeComponent(rest);
        // The root keeps the prefix it came with, so "\\.\PhysicalDrive0" stays a device path and
        // "\\?\C:\x" gives root "\\?\C:\".
        root.assign(path.substr(0, VerbatimPrefix.size())).append(volume).append(L"\\");
        return true;
    }
    // A plain share path "\\srv\share\x" is rewritten into the verbatim share form
    // "\\?\UNC\srv\share\" with rest "x".
    if (path.starts_with(L"\\\\")) {
        rest = path.substr(2);
        const std::wstring_view server = TakeComponent(rest);
        const std::wstring_view share = TakeComponent(rest);
        root.assign(VerbatimSharePrefix).append(server).append(L"\\").append(share).append(L"\\");
        return true;
    }
    // "C:\photos" gives root "\\?\C:\" and rest "photos". "C:photos", with no backslash, is not
    // absolute and fails here.
    if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == L':' && path[2] == L'\\') {
        root.assign(VerbatimPrefix).append(path.substr(0, 3));
        rest = path.substr(3);
        return true;
    }
    return false;
}

/// The folder a drive-relative path ("D:photos") starts from: that drive's current folder.
std::wstring DriveWorkingFolder(wchar_t drive) {
    const wchar_t name[] = {drive, L':', L'\0'};
    // With no buffer the call returns the size needed including the terminator. On success the
    // second call returns the length without it, so a result that is not smaller than length
    // leaves the folder empty.
    const DWORD length = ::GetFullPathNameW(name, 0, nullptr, nullptr);
    if (length == 0) {
        return {};
    }
    std::wstring folder(length, L'\0');
    const DWORD written = ::GetFullPathNameW(name, length, folder.data(), nullptr);
    folder.resize(written < length ? written : 0);
    return folder;
}

}  // namespace

std::wstring WideWorkingFolder() {
    std::wstring folder(MAX_PATH, L'\0');
    for (;;) {
        // When the buffer is too small the call returns the size needed including the terminator.
        // The loop grows the buffer and asks again, since the folder can change between calls.
        const DWORD length =
            ::GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
        if (length == 0) {
            return {};
        }
        if (length < folder.size()) {
            folder.resize(length);
            return folder;
        }
        folder.resize(length);
    }
}

// For example, "photos/2020" with working folder "C:\work" splits the base into root "\\?\C:\" and
// rest "work", and yields "\\?\C:\work\photos\2020".
std::wstring WidePath(const std::string& path) {
    std::wstring wide = Widen(path);
    // An empty path stays empty and no working folder is consulted.
    if (wide.empty()) {
        return wide;
    }
    for (wchar_t& c : wide) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    std::wstring root;
    std::wstring_view rest;
    // The base a relative path is read against; kept alive for `rest` below.
    std::wstring base;
    std::wstring_view relative;
    if (!SplitRoot(wide, root, rest)) {
        // "D:photos" starts from drive D's own current folder, and the "D:" is dropped from the
        // part read against it.
        if (wide.size() >= 2 && IsDriveLetter(wide[0]) && wide[1] == L':') {
            base = DriveWorkingFolder(wide[0]);
            relative = std::wstring_view(wide).substr(2);
        } else {
            base = WideWorkingFolder();
            relative = wide;
        }
        // An empty base, from a failed working-folder lookup, fails here too.
        if (!SplitRoot(base, root, rest)) {
            // No working folder to start from: let the system read the path as it is.
            return wide;
        }
        if (relative.starts_with(L'\\')) {
            rest = {};  // "\photos" starts at the root of the working folder's drive
        }
    }
    // Verbatim paths are taken literally by the system: "." and ".." are resolved here, and
    // repeated separators merged. ".." never climbs above the root.
    std::vector<std::wstring_view> components;
    // The base's components come before the relative ones, so a leading ".." climbs into the base:
    // "..\x" against "C:\work" gives "\\?\C:\x". The views point into `wide` and `base`, which
    // outlive the vector.
    for (std::wstring_view part : {rest, relative}) {
        while (!part.empty()) {
            const std::wstring_view component = TakeComponent(part);
            if (component.empty() || component == L".") {
                continue;
            }
            if (component == L"..") {
                if (!components.empty()) {
                    components.pop_back();
                }
                continue;
            }
            components.push_back(component);
        }
    }
    // The root already ends with '\', so separators go only between components. "C:\" alone yields
    // just "\\?\C:\".
    std::wstring result = root;
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i > 0) {
            result.push_back(L'\\');
        }
        result.append(components[i]);
    }
    return result;
}

std::string Utf8(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

// Maps the Win32 codes the file code meets to errno values, for example ERROR_SHARING_VIOLATION to
// EBUSY, so that callers test one kind of code.
int ErrorCodeOf(DWORD win32Error) {
    switch (win32Error) {
        case ERROR_SUCCESS:
            return 0;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return ENOENT;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS:
            return EEXIST;
        case ERROR_ACCESS_DENIED:
        case ERROR_CURRENT_DIRECTORY:
        case ERROR_NETWORK_ACCESS_DENIED:
            return EACCES;
        case ERROR_PRIVILEGE_NOT_HELD:
            return EPERM;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_BUSY:
        case ERROR_PATH_BUSY:
        case ERROR_USER_MAPPED_FILE:
            return EBUSY;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
        case DiskQuotaExceeded:  // no EDQUOT here: the disk is full for this user
            return ENOSPC;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_DIR_NOT_EMPTY:
            return ENOTEMPTY;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_INVALID_HANDLE:
            return EBADF;
        case ERROR_TOO_MANY_OPEN_FILES:
            return EMFILE;
        case ERROR_INVALID_PARAMETER:
        case ERROR_NEGATIVE_SEEK:
            return EINVAL;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
            return EPIPE;
        case ERROR_CRC:
        case ERROR_READ_FAULT:
        case ERROR_WRITE_FAULT:
        case ERROR_IO_DEVICE:
        case ERROR_SECTOR_NOT_FOUND:
            return EIO;
        case ERROR_FILE_TOO_LARGE:
            return EFBIG;
        default:
            // An unmapped code keeps its low 16 bits under WinErrorBit. Any higher bits of the
            // Win32 code are dropped.
            return static_cast<int>(WinErrorBit | (win32Error & 0xFFFF));
    }
}

// Also returns the code, so a caller can both report it and leave it in errno.
int SetErrnoFromLastError() {
    const int code = ErrorCodeOf(::GetLastError());
    errno = code;
    return code;
}

HANDLE HandleOf(int descriptor) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
}

// For example, ticks EpochDifference + 15 give 0 s and 1500 ns. Ticks EpochDifference - 5 give
// since1970 = -5, which becomes -1 s and 999999500 ns.
timespec TimeOf(const FILETIME& time) {
    const auto ticks = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    const std::int64_t since1970 = ticks - EpochDifference;
    std::int64_t seconds = since1970 / TicksPerSecond;
    std::int64_t rest = since1970 % TicksPerSecond;
    if (rest < 0) {  // before 1970: round the seconds down, keep the nanoseconds positive
        --seconds;
        rest += TicksPerSecond;
    }
    timespec result{};
    result.tv_sec = static_cast<decltype(result.tv_sec)>(seconds);
    result.tv_nsec = static_cast<decltype(result.tv_nsec)>(rest * 100);
    return result;
}

FILETIME FileTimeOf(const timespec& time) {
    // The nanoseconds are truncated to whole 100 ns ticks: 1 s and 250 ns become EpochDifference +
    // 10000002 ticks. A time before 1601 is clamped to tick 0.
    const std::int64_t ticks = static_cast<std::int64_t>(time.tv_sec) * TicksPerSecond +
                               static_cast<std::int64_t>(time.tv_nsec) / 100 + EpochDifference;
    const auto bits = static_cast<std::uint64_t>(ticks < 0 ? 0 : ticks);
    FILETIME result;
    result.dwLowDateTime = static_cast<DWORD>(bits & 0xFFFFFFFFu);
    result.dwHighDateTime = static_cast<DWORD>(bits >> 32);
    return result;
}

bool IsLinkTag(DWORD attributes, DWORD reparseTag) {
    // Both symbolic links and mount points count as links. Other reparse tags do not.
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           (reparseTag == IO_REPARSE_TAG_SYMLINK || reparseTag == IO_REPARSE_TAG_MOUNT_POINT);
}

bool StatusOfHandle(HANDLE handle, FileStatus& status) {
    status = {};
    ::SetLastError(ERROR_SUCCESS);
    const DWORD type = ::GetFileType(handle);
    if (type != FILE_TYPE_DISK) {
        if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != ERROR_SUCCESS) {
            SetErrnoFromLastError();
            return false;
        }
        status.Type = FileStatus::Kind::Other;  // a pipe, a console, a device
        return true;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) {
        SetErrnoFromLastError();
        return false;
    }
    const DWORD attributes = info.dwFileAttributes;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    // The tag is asked for only when the reparse attribute is set. A failed query leaves the entry
    // typed as a folder or a file by its directory attribute.
    const bool link =
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        ::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
        IsLinkTag(attributes, tag.ReparseTag);
    status.Type = link                                           ? FileStatus::Kind::Link
                  : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileStatus::Kind::Folder
                                                                 : FileStatus::Kind::Regular;
    // The volume serial and the 64-bit file index together name the file on its volume, whatever
    // its path.
    status.Device = info.dwVolumeSerialNumber;
    status.Inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    status.Size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    FILE_STANDARD_INFO standard{};
    // When the allocation cannot be read, or reads negative, the logical size stands in.
    status.AllocatedBytes =
        ::GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) &&
                standard.AllocationSize.QuadPart >= 0
            ? static_cast<std::uint64_t>(standard.AllocationSize.QuadPart)
            : status.Size;
    // Windows keeps no mode: a folder is open to all, a file is writable unless read-only.
    status.Permissions = status.IsFolder()                             ? 0777
                         : (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444
                                                                       : 0666;
    status.Access = TimeOf(info.ftLastAccessTime);
    status.Modification = TimeOf(info.ftLastWriteTime);
    return true;
}

HANDLE OpenForStatus(const std::string& path, bool followLinks) {
    if (path.empty()) {
        errno = ENOENT;
        return INVALID_HANDLE_VALUE;
    }
    const std::wstring wide = WidePath(path);
    // FILE_FLAG_BACKUP_SEMANTICS lets folders open too. Asking only for attributes and sharing
    // everything keeps others' opens, writes and deletes working. The caller owns the returned
    // handle.
    const HANDLE handle = ::CreateFileW(
        wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        SetErrnoFromLastError();
    }
    return handle;
}

bool ListFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
    // An empty folder lists the working folder. The pattern becomes "<folder>\*".
    std::wstring pattern = WidePath(folder.empty() ? std::string(".") : folder);
    if (pattern.back() != L'\\') {
        pattern.push_back(L'\\');
    }
    pattern.push_back(L'*');
    WIN32_FIND_DATAW data{};
    const HANDLE find =
        ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                           FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        // The root of an empty volume lists nothing at all, not even "." and "..".
        if (::GetLastError() == ERROR_FILE_NOT_FOUND) {
            return true;
        }
        SetErrnoFromLastError();
        return false;
    }
    bool complete = true;
    do {
        const std::wstring_view name = data.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        const bool reparse = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        // When the reparse attribute is set, dwReserved0 holds the reparse tag, and 0 stands in
        // otherwise. Entries are appended, so an existing list is extended.
        entries.push_back({Utf8(name), data.dwFileAttributes, reparse ? data.dwReserved0 : 0});
    } while (::FindNextFileW(find, &data));
    // The loop also ends on a failed FindNextFileW. Only ERROR_NO_MORE_FILES means the end was
    // reached; otherwise the entries gathered so far stay but false is returned.
    if (::GetLastError() != ERROR_NO_MORE_FILES) {
        SetErrnoFromLastError();
        complete = false;
    }
    ::FindClose(find);
    return complete;
}

}  // namespace tessavo::platform::windows
