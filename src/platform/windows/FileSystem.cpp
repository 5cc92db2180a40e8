#include "platform/FileSystem.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/windows/WinFiles.h"

namespace tessavo::platform {

using windows::ErrorCodeOf;
using windows::SetErrnoFromLastError;
using windows::UniqueHandle;
using windows::WidePath;

namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

/// The handle's file as a C runtime descriptor that owns it; -1 with errno set (and the handle
/// closed) when the runtime's table is full.
int DescriptorOf(HANDLE handle, int flags) {
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
    if (fd < 0) {
        const int saved = errno;
        ::CloseHandle(handle);
        errno = saved != 0 ? saved : EMFILE;
    }
    return fd;
}

/// What GetFileAttributesExW tells of `path`, for a file that cannot be opened even for its
/// attributes (a paging file held by the system): no identity, the rest as usual. Does not
/// follow links.
bool StatusByName(const std::wstring& wide, FileStatus& status) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
        return false;
    }
    status = {};
    status.Type = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                      ? FileStatus::Kind::Folder
                      : FileStatus::Kind::Regular;
    status.Size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    status.AllocatedBytes = status.Size;
    status.Permissions = status.IsFolder()                                        ? 0777
                         : (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444
                                                                                  : 0666;
    status.Access = windows::TimeOf(data.ftLastAccessTime);
    status.Modification = windows::TimeOf(data.ftLastWriteTime);
    return true;
}

/// Clears the read-only attribute of `wide` for `attempt`, restoring it when `attempt` fails:
/// removing a file or folder takes write access to its folder, not to itself, as elsewhere.
template <typename Attempt>
bool EvenIfReadOnly(const std::wstring& wide, Attempt attempt) {
    if (attempt()) {
        return true;
    }
    const DWORD error = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (error != ERROR_ACCESS_DENIED || attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & FILE_ATTRIBUTE_READONLY) == 0 ||
        !::SetFileAttributesW(wide.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
        ::SetLastError(error);
        return false;
    }
    if (attempt()) {
        return true;
    }
    const DWORD again = ::GetLastError();
    ::SetFileAttributesW(wide.c_str(), attributes);
    ::SetLastError(again);
    return false;
}

}  // namespace

void UniqueFd::Reset(int fd) {
    if (m_fd >= 0) {
        ::_close(m_fd);
    }
    m_fd = fd;
}

int OpenPath(const std::string& path, int flags, mode_t mode) {
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    DWORD access = 0;
    switch (flags & O_ACCMODE) {
        case O_WRONLY:
            access = GENERIC_WRITE;
            break;
        case O_RDWR:
            access = GENERIC_READ | GENERIC_WRITE;
            break;
        default:
            access = GENERIC_READ;
            break;
    }
    const bool create = (flags & O_CREAT) != 0;
    // Truncation is done after the open: CREATE_ALWAYS and TRUNCATE_EXISTING refuse hidden files.
    const DWORD disposition = create && (flags & O_EXCL) != 0 ? CREATE_NEW
                              : create                        ? OPEN_ALWAYS
                                                              : OPEN_EXISTING;
    // A file created without any write permission is read-only, as with a mode such as 0444.
    const DWORD attributes = create && (mode & 0222) == 0 && (mode & 0444) != 0
                                 ? FILE_ATTRIBUTE_READONLY
                                 : FILE_ATTRIBUTE_NORMAL;
    const std::wstring wide = WidePath(path);
    UniqueHandle handle(::CreateFileW(wide.c_str(), access, ShareAll, nullptr, disposition,
                                      attributes | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.IsValid()) {
        SetErrnoFromLastError();
        return -1;
    }
    if ((flags & O_TRUNC) != 0 && (flags & O_ACCMODE) != O_RDONLY &&
        !::SetEndOfFile(handle.Get())) {
        SetErrnoFromLastError();
        return -1;
    }
    return DescriptorOf(handle.Release(),
                        (flags & O_APPEND) | ((flags & O_ACCMODE) == O_RDONLY ? O_RDONLY : 0));
}

bool StatPath(const std::string& path, FileStatus& status, bool followLinks) {
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    const UniqueHandle handle(windows::OpenForStatus(path, followLinks));
    if (!handle.IsValid()) {
        return errno == EBUSY && StatusByName(WidePath(path), status);
    }
    return windows::StatusOfHandle(handle.Get(), status);
}

bool CreateDirectories(const std::string& path, std::string* error) {
    auto fail = [&](int code) {
        if (error) {
            *error = path + ": " + ErrorText(code);
        }
        return false;
    };
    if (path.empty()) {
        return fail(ENOENT);
    }
    if (IsDirectory(path)) {
        return true;
    }
    // Each folder from the root down: the verbatim path names them all, whatever its length.
    const std::wstring wide = WidePath(path);
    std::size_t start = wide.find(L"\\\\?\\UNC\\") == 0 ? 8 : 4;
    for (int skip = start == 8 ? 2 : 1; skip > 0 && start < wide.size(); --skip) {
        const std::size_t slash = wide.find(L'\\', start);
        start = slash == std::wstring::npos ? wide.size() : slash + 1;
    }
    while (start < wide.size()) {
        const std::size_t slash = wide.find(L'\\', start);
        const std::size_t end = slash == std::wstring::npos ? wide.size() : slash;
        const std::wstring folder = wide.substr(0, end);
        start = end + 1;
        DWORD attributes = ::GetFileAttributesW(folder.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            if (!::CreateDirectoryW(folder.c_str(), nullptr) &&
                ::GetLastError() != ERROR_ALREADY_EXISTS) {
                return fail(ErrorCodeOf(::GetLastError()));
            }
            attributes = ::GetFileAttributesW(folder.c_str());
        }
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            return fail(ErrorCodeOf(::GetLastError()));
        }
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            return fail(ENOTDIR);
        }
    }
    return true;
}

int CreateFolder(const std::string& path) {
    if (path.empty()) {
        return ENOENT;
    }
    const std::wstring wide = WidePath(path);
    return ::CreateDirectoryW(wide.c_str(), nullptr) ? 0 : ErrorCodeOf(::GetLastError());
}

bool RemoveFile(const std::string& path) {
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    // The entry itself goes: a symbolic link, never what it points to.
    const std::wstring wide = WidePath(path);
    FileStatus status;
    {
        const UniqueHandle entry(windows::OpenForStatus(path, false));
        if (!entry.IsValid() || !windows::StatusOfHandle(entry.Get(), status)) {
            return false;
        }
        if (status.IsFolder()) {
            errno = EISDIR;
            return false;
        }
    }
    // A link to a folder is removed like a folder, which it is to the system.
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    const bool folderLink = status.IsLink() && attributes != INVALID_FILE_ATTRIBUTES &&
                            (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool removed = EvenIfReadOnly(wide, [&] {
        return (folderLink ? ::RemoveDirectoryW(wide.c_str()) : ::DeleteFileW(wide.c_str())) != 0;
    });
    if (!removed) {
        SetErrnoFromLastError();
    }
    return removed;
}

bool RemoveEmptyFolder(const std::string& path) {
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    {
        // A link to a folder is not a folder here, as rmdir(2) does not follow one.
        const UniqueHandle entry(windows::OpenForStatus(path, false));
        FileStatus status;
        if (!entry.IsValid() || !windows::StatusOfHandle(entry.Get(), status)) {
            return false;
        }
        if (!status.IsFolder()) {
            errno = ENOTDIR;
            return false;
        }
    }
    const std::wstring wide = WidePath(path);
    if (!EvenIfReadOnly(wide, [&] { return ::RemoveDirectoryW(wide.c_str()) != 0; })) {
        SetErrnoFromLastError();
        return false;
    }
    return true;
}

bool FlushFileSystemCoversEveryFile() {
    return false;
}

bool FlushFileSystem(const std::string& path) {
    // Flushing a whole volume takes administrator rights. Without them the file named is
    // flushed, which on NTFS also commits the volume's metadata log; other files written on the
    // volume are not flushed by this call then.
    const std::wstring wide = WidePath(path);
    std::wstring mountPoint(wide.size() + 2, L'\0');
    wchar_t volumeName[64] = {};
    if (::GetVolumePathNameW(wide.c_str(), mountPoint.data(),
                             static_cast<DWORD>(mountPoint.size())) &&
        ::GetVolumeNameForVolumeMountPointW(mountPoint.c_str(), volumeName, 64)) {
        std::wstring volume = volumeName;
        if (!volume.empty() && volume.back() == L'\\') {
            volume.pop_back();  // the volume itself, not its root folder
        }
        const UniqueHandle handle(::CreateFileW(volume.c_str(), GENERIC_WRITE,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                OPEN_EXISTING, 0, nullptr));
        if (handle.IsValid()) {
            if (::FlushFileBuffers(handle.Get())) {
                return true;
            }
            SetErrnoFromLastError();
            return false;
        }
    }
    const UniqueHandle file(::CreateFileW(wide.c_str(), GENERIC_WRITE, ShareAll, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.IsValid()) {
        // Nothing this process may flush (a read-only file, a folder): what the system has
        // written stays in its hands.
        return true;
    }
    if (!::FlushFileBuffers(file.Get())) {
        SetErrnoFromLastError();
        return false;
    }
    return true;
}

bool ReadOnlyFile::Open(const std::string& path) {
    Close();
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    // Every kind of sharing: the file may be moved or removed while it is open here. A folder
    // does not open (no FILE_FLAG_BACKUP_SEMANTICS), a device is refused by its type.
    const std::wstring wide = WidePath(path);
    UniqueHandle handle(::CreateFileW(wide.c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.IsValid()) {
        SetErrnoFromLastError();
        return false;
    }
    FileStatus status;
    if (!windows::StatusOfHandle(handle.Get(), status)) {
        return false;
    }
    if (!status.IsRegular()) {
        errno = EINVAL;
        return false;
    }
    const int fd = DescriptorOf(handle.Release(), O_RDONLY);
    if (fd < 0) {
        return false;
    }
    m_fd = fd;
    m_status = status;
    return true;
}

void ReadOnlyFile::Close() {
    if (m_fd >= 0) {
        ::_close(m_fd);
        m_fd = -1;
    }
    m_status = {};
}

std::size_t ReadOnlyFile::ReadCachedAt(void*, std::size_t, std::uint64_t) const {
    // Windows cannot read only what is cached without waiting: the caller reads normally.
    return 0;
}

void ReadOnlyFile::Prefetch(std::uint64_t, std::size_t) const {
    // No read-ahead hint for a part of a file; the cache manager reads ahead on its own.
}

std::int64_t ReadOnlyFile::ReadAt(void* buffer, std::size_t count, std::uint64_t offset) const {
    if (m_fd < 0) {
        errno = EBADF;
        return -1;
    }
    const HANDLE handle = windows::HandleOf(m_fd);
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        // The offset goes with each read, so that threads sharing the file never meet.
        const std::uint64_t at = offset + done;
        OVERLAPPED position{};
        position.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
        position.OffsetHigh = static_cast<DWORD>(at >> 32);
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(handle, out + done, want, &got, &position)) {
            if (::GetLastError() == ERROR_HANDLE_EOF) {
                break;
            }
            SetErrnoFromLastError();
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += got;
    }
    return static_cast<std::int64_t>(done);
}

std::optional<FileTimes> GetFileTimes(const std::string& path) {
    FILETIME creation{};
    FILETIME access{};
    FILETIME write{};
    const UniqueHandle handle(windows::OpenForStatus(path, true));
    if (handle.IsValid()) {
        if (!::GetFileTime(handle.Get(), &creation, &access, &write)) {
            SetErrnoFromLastError();
            return std::nullopt;
        }
    } else {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        const std::wstring wide = WidePath(path);
        if (errno != EBUSY || !::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
            return std::nullopt;
        }
        creation = data.ftCreationTime;
        access = data.ftLastAccessTime;
        write = data.ftLastWriteTime;
    }
    // A time the file system does not keep reads as zero.
    auto known = [](const FILETIME& time) -> std::optional<timespec> {
        if (time.dwLowDateTime == 0 && time.dwHighDateTime == 0) {
            return std::nullopt;
        }
        return windows::TimeOf(time);
    };
    FileTimes times;
    times.Birth = known(creation);
    times.Access = known(access);
    times.Modification = known(write);
    return times;
}

bool SetModificationTime(const std::string& path, const timespec& time) {
    const std::wstring wide = WidePath(path);
    const UniqueHandle handle(::CreateFileW(wide.c_str(), FILE_WRITE_ATTRIBUTES, ShareAll, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.IsValid()) {
        SetErrnoFromLastError();
        return false;
    }
    const FILETIME write = windows::FileTimeOf(time);
    if (!::SetFileTime(handle.Get(), nullptr, nullptr, &write)) {
        SetErrnoFromLastError();
        return false;
    }
    return true;
}

void ReserveOpenFiles(std::size_t) {
    // The C runtime's descriptor table is allocated in fixed blocks as it grows, without
    // stopping other threads: nothing to prepare.
}

std::size_t OpenFilesLimit() {
    // The C runtime's table of descriptors, which every file of the layer takes a place in,
    // holds 2048 at most; the system's own handles are not the limit.
    return 2048;
}

std::string ErrorText(int error) {
    if ((error & windows::WinErrorBit) != 0) {
        const DWORD code = static_cast<DWORD>(error & ~windows::WinErrorBit);
        wchar_t* text = nullptr;
        const DWORD length =
            ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        std::string message;
        if (length > 0 && text != nullptr) {
            message = windows::Utf8(std::wstring_view(text, length));
        }
        ::LocalFree(text);
        // The system's texts end with a full stop and a line break; strerror's have neither.
        while (!message.empty() && (std::strchr(" \t\r\n.", message.back()) != nullptr)) {
            message.pop_back();
        }
        return message.empty() ? "Windows error " + std::to_string(code) : message;
    }
    char buffer[256] = {};
    if (::strerror_s(buffer, sizeof buffer, error) != 0 || buffer[0] == '\0' ||
        std::strcmp(buffer, "Unknown error") == 0) {
        return "error " + std::to_string(error);
    }
    return buffer;
}

std::string WorkingFolder() {
    const std::wstring folder = windows::WideWorkingFolder();
    std::string utf8 = windows::Utf8(folder);
    std::replace(utf8.begin(), utf8.end(), '\\', Separator);
    return utf8;
}

}  // namespace tessavo::platform
