#include "platform/SafeCopy.h"

// The safe copy on Windows. There are no unnamed files here: a copy is written into a hidden
// temporary of its destination folder (CREATE_NEW, so nothing is ever opened over another
// file), marked for removal when its handle closes until it is published, and published by
// MoveFileExW without MOVEFILE_REPLACE_EXISTING, which fails on a taken name instead of
// replacing it.
//
// The bytes are moved by a plain loop of reads and writes rather than CopyFile2: the loop reads
// through the source handle opened and identified once (CopyFile2 opens the source again by its
// name), stops at the size the source had when it was opened, as on Linux, and keeps every
// failure in our hands (a half-written temporary is ours to remove).

#include <io.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/windows/RemoveOpenFile.h"
#include "platform/windows/WinFiles.h"

namespace tessavo::platform {
namespace {

using windows::ErrorCodeOf;
using windows::HandleOf;
using windows::RemoveOpenFile;
using windows::UniqueHandle;
using windows::WidePath;

constexpr time_t StaleAfterSeconds = 24 * 60 * 60;
constexpr std::size_t CopyBuffer = 1024 * 1024;

bool Fail(std::string* error, const std::string& what, int code) {
    if (error) {
        *error = what + ": " + ErrorText(code);
    }
    return false;
}

/// The error code of the Win32 call that just failed.
int LastError() {
    return ErrorCodeOf(::GetLastError());
}

bool IsNameTaken(DWORD win32Error) {
    return win32Error == ERROR_ALREADY_EXISTS || win32Error == ERROR_FILE_EXISTS;
}

/// Marks the file open as `handle` to be removed when its last handle closes (`remove`), or
/// takes the mark back. A temporary carries the mark until it is published, so that a process
/// killed midway leaves nothing behind: the system closes its handles, and the file goes.
bool MarkForRemoval(HANDLE handle, bool remove) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = remove ? TRUE : FALSE;
    return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                        sizeof disposition) != 0;
}

/// Reads FILE_BASIC_INFO (times and attributes) of an open handle.
bool BasicInfoOf(HANDLE handle, FILE_BASIC_INFO& info) {
    return ::GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof info) != 0;
}

/// Sets the attributes of an open file, leaving its times as they are (zero times mean "keep").
bool SetAttributes(HANDLE handle, DWORD attributes) {
    FILE_BASIC_INFO info{};
    info.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
    return ::SetFileInformationByHandle(handle, FileBasicInfo, &info, sizeof info) != 0;
}

/// Writes all of `size` bytes to `out`; 0 or the error code.
int WriteAll(HANDLE out, const char* data, std::size_t size) {
    while (size > 0) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, CopyBuffer));
        if (!::WriteFile(out, data, chunk, &written, nullptr)) {
            return LastError();
        }
        if (written == 0) {
            return ENOSPC;
        }
        data += written;
        size -= written;
    }
    return 0;
}

/// Copies the content of `in` to the empty file `out` from offset 0, up to the size the source
/// had when it was opened (read to its end when it was reported empty). False with `reason`.
bool CopyBytes(const ReadOnlyFile& in, HANDLE out, std::string& reason) {
    const std::uint64_t size = in.Status().Size;
    if (size > 0) {
        // Room for the whole copy at once: a full disk is found before anything is written, and
        // a large video is not scattered over the disk.
        FILE_ALLOCATION_INFO allocation{};
        allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
        if (!::SetFileInformationByHandle(out, FileAllocationInfo, &allocation,
                                          sizeof allocation) &&
            ::GetLastError() == ERROR_DISK_FULL) {
            reason = "write: " + ErrorText(ENOSPC);
            errno = ENOSPC;
            return false;
        }
    }
    std::vector<char> buffer(CopyBuffer);
    std::uint64_t offset = 0;
    while (size == 0 || offset < size) {
        const std::size_t want =
            size == 0
                ? buffer.size()
                : static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - offset));
        const std::int64_t got = in.ReadAt(buffer.data(), want, offset);
        if (got < 0) {
            const int code = errno ? errno : EIO;
            reason = "read: " + ErrorText(code);
            errno = code;
            return false;
        }
        if (got == 0) {
            break;
        }
        if (const int code = WriteAll(out, buffer.data(), static_cast<std::size_t>(got));
            code != 0) {
            reason = "write: " + ErrorText(code);
            errno = code;
            return false;
        }
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

/// Gives the copy its source's access and modification times, as the Linux copy does, and its
/// read-only attribute, as the Linux copy takes the permission bits. The creation time stays
/// the copy's own, as a Linux copy's birth time does: it tells the sweep of temporaries when one
/// was made, on file systems without a change time too. The hidden attribute stays until the
/// copy is published.
bool CopyTimesAndAttributes(const ReadOnlyFile& in, HANDLE out) {
    FILE_BASIC_INFO source{};
    if (!BasicInfoOf(HandleOf(in.Descriptor()), source)) {
        return false;
    }
    const FILETIME access = windows::FileTimeOf(in.Status().Access);
    const FILETIME modification = windows::FileTimeOf(in.Status().Modification);
    FILE_BASIC_INFO info{};
    info.LastAccessTime.LowPart = access.dwLowDateTime;
    info.LastAccessTime.HighPart = static_cast<LONG>(access.dwHighDateTime);
    info.LastWriteTime.LowPart = modification.dwLowDateTime;
    info.LastWriteTime.HighPart = static_cast<LONG>(modification.dwHighDateTime);
    info.FileAttributes = FILE_ATTRIBUTE_HIDDEN | (source.FileAttributes & FILE_ATTRIBUTE_READONLY);
    return ::SetFileInformationByHandle(out, FileBasicInfo, &info, sizeof info) != 0;
}

}  // namespace

PreparedCopy PreparedCopy::Make(const std::string& source, const std::string& folder,
                                const std::string& label, const CopyOptions& options,
                                std::string* error) {
    PreparedCopy prepared;
    ReadOnlyFile in(source);
    if (!in.IsOpen()) {
        prepared.m_error = errno ? errno : EINVAL;
        Fail(error, source, prepared.m_error);
        return prepared;
    }
    prepared.m_folder = folder;

    // Opened for DELETE so that a failed copy removes exactly this file; shared for DELETE only,
    // so that MoveFileExW can rename it while it is open and nobody else writes it meanwhile.
    UniqueHandle out;
    std::string temporary;
    int code = 0;
    for (int attempt = 0; attempt < 16 && !out.IsValid(); ++attempt) {
        temporary = RandomTemporaryName();
        out.Reset(::CreateFileW(WidePath(JoinPath(folder, temporary)).c_str(),
                                GENERIC_WRITE | FILE_READ_ATTRIBUTES | DELETE, FILE_SHARE_DELETE,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr));
        if (!out.IsValid()) {
            const DWORD failure = ::GetLastError();
            code = ErrorCodeOf(failure);
            if (!IsNameTaken(failure)) {
                break;
            }
        }
    }
    if (!out.IsValid()) {
        prepared.m_error = code;
        Fail(error, label, code);
        return prepared;
    }
    // A file system that refuses the mark still has the sweep of stale temporaries.
    MarkForRemoval(out.Get(), true);

    std::string reason;
    bool done = CopyBytes(in, out.Get(), reason);
    if (done && !CopyTimesAndAttributes(in, out.Get())) {
        done = false;
        errno = LastError();
    }
    if (done && options.FlushToDisk && !::FlushFileBuffers(out.Get())) {
        done = false;
        errno = LastError();
    }
    if (!done) {
        prepared.m_error = errno ? errno : EIO;
        if (reason.empty()) {
            reason = ErrorText(prepared.m_error);
        }
        if (!RemoveOpenFile(out.Get())) {
            out.Reset();
            ::DeleteFileW(WidePath(JoinPath(folder, temporary)).c_str());
        }
        if (error) {
            *error = label + ": " + reason;
        }
        return prepared;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(out.Get()), 0);
    if (fd < 0) {
        prepared.m_error = EMFILE;
        RemoveOpenFile(out.Get());
        Fail(error, label, EMFILE);
        return prepared;
    }
    out.Release();  // the descriptor owns the handle now
    prepared.m_file = fd;
    prepared.m_temporary = std::move(temporary);
    prepared.m_source = FileIdentity::Of(in.Status());
    return prepared;
}

bool PreparedCopy::OutOfSpace() const {
    constexpr DWORD DiskQuotaExceeded = 1295;  // ERROR_DISK_QUOTA_EXCEEDED, missing in MinGW
    return m_error == ENOSPC || m_error == ErrorCodeOf(DiskQuotaExceeded) ||
           m_error == ErrorCodeOf(ERROR_HANDLE_DISK_FULL) ||
           m_error == ErrorCodeOf(ERROR_DISK_FULL);
}

void PreparedCopy::Drop() {
    if (m_file >= 0) {
        const bool removed = m_temporary.empty() || RemoveOpenFile(HandleOf(m_file));
        ::_close(m_file);
        m_file = -1;
        if (!removed) {
            ::DeleteFileW(WidePath(JoinPath(m_folder, m_temporary)).c_str());
        }
    }
    m_temporary.clear();
    if (m_folderFd >= 0) {
        ::_close(m_folderFd);
        m_folderFd = -1;
    }
}

CopyStatus Publish(PreparedCopy& prepared, const std::string& name, const CopyOptions& options,
                   std::string* error, FileIdentity* copied) {
    const std::string destination = JoinPath(prepared.m_folder, name);
    if (!prepared.IsReady() || prepared.m_temporary.empty() || !IsPlainName(name)) {
        Fail(error, destination, EINVAL);
        return CopyStatus::Failed;
    }
    const HANDLE file = HandleOf(prepared.m_file);
    // The copy is shown from the moment it has its name: the hidden attribute goes first (a
    // temporary left visible by a kill here is still never taken for a photo, and is swept).
    FILE_BASIC_INFO info{};
    if (!BasicInfoOf(file, info) ||
        !SetAttributes(file, info.FileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN))) {
        Fail(error, destination, LastError());
        return CopyStatus::Failed;
    }
    // A file marked for removal cannot be renamed: the mark goes just before the rename and
    // comes back when the rename fails.
    if (!MarkForRemoval(file, false)) {
        Fail(error, destination, LastError());
        return CopyStatus::Failed;
    }
    // The name is looked at only now, by the rename itself: a name taken before the copy or
    // during it is found the same way, and nothing is replaced.
    if (!::MoveFileExW(WidePath(JoinPath(prepared.m_folder, prepared.m_temporary)).c_str(),
                       WidePath(destination).c_str(), 0)) {
        const DWORD failure = ::GetLastError();
        MarkForRemoval(file, true);
        if (IsNameTaken(failure)) {
            return CopyStatus::NameTaken;
        }
        Fail(error, destination, ErrorCodeOf(failure));
        return CopyStatus::Failed;
    }
    // The copy has its name now: nothing is left to discard.
    prepared.m_temporary.clear();
    if (copied) {
        *copied = prepared.m_source;
    }
    // Flushing the file again after the rename writes its new folder entry too (NTFS commits its
    // log up to the file's last change, FAT writes the file's entry).
    const bool flushed = !options.FlushToDisk || ::FlushFileBuffers(file);
    const int flushError = flushed ? 0 : LastError();
    prepared.Drop();
    if (!flushed) {
        Fail(error, destination, flushError);
        return CopyStatus::Failed;  // the file is in place, but not known to be on disk
    }
    return CopyStatus::Copied;
}

void RemoveStaleTemporaries(const std::string& folder, bool atOnce, time_t now) {
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        ::FindFirstFileExW(WidePath(JoinPath(folder, "*")).c_str(), FindExInfoBasic, &found,
                           FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
            0) {
            continue;
        }
        const std::string name = windows::Utf8(found.cFileName);
        if (!IsTemporaryName(name)) {
            continue;
        }
        // Judged and removed through one handle, so that the file removed is the one judged.
        // A copy takes its source's write time: its creation time (or a later change) tells
        // when the temporary was last worked on. Unlike on Linux the owner is not compared:
        // a temporary of another user that this user may remove is no less stale.
        const UniqueHandle file(
            ::CreateFileW(WidePath(JoinPath(folder, name)).c_str(),
                          DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        FILE_BASIC_INFO info{};
        if (!file.IsValid() || !BasicInfoOf(file.Get(), info) ||
            (info.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
                0) {
            continue;
        }
        const LONGLONG latest = std::max(info.CreationTime.QuadPart, info.ChangeTime.QuadPart);
        FILETIME worked{};
        worked.dwLowDateTime = static_cast<DWORD>(latest & 0xffffffff);
        worked.dwHighDateTime = static_cast<DWORD>(latest >> 32);
        if (atOnce || windows::TimeOf(worked).tv_sec < now - StaleAfterSeconds) {
            RemoveOpenFile(file.Get());
        }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

}  // namespace tessavo::platform
