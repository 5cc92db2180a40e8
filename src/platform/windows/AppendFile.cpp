/*
 * Keeps a new Windows file, opened for appending only, as a C runtime descriptor that the object
 * owns and closes. Create refuses an existing file and lets other handles only read it. Append
 * writes through the underlying handle, and Flush pushes its buffers to disk. Each returns 0 or an
 * errno-style code, and EBADF before a successful Create.
 */
#include "platform/AppendFile.h"

#include <io.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/windows/WinFiles.h"

namespace tessavo::platform {

using windows::ErrorCodeOf;

AppendFile::AppendFile(AppendFile&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

int AppendFile::Create(const std::string& path) {
    Close();
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end of the file.
    windows::UniqueHandle file(::CreateFileW(windows::WidePath(path).c_str(),
                                             FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ,
                                             nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid()) {
        return ErrorCodeOf(::GetLastError());
    }
    // When this fails, `file` still owns the handle and closes it on return.
    m_fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file.Get()), 0);
    if (m_fd < 0) {
        return EMFILE;
    }
    file.Release();  // the descriptor owns the handle now
    return 0;
}

int AppendFile::Append(std::string_view bytes) {
    if (m_fd < 0) {
        return EBADF;
    }
    const HANDLE file = windows::HandleOf(m_fd);
    while (!bytes.empty()) {
        DWORD written = 0;
        // WriteFile counts bytes in a DWORD, so at most 2^30 bytes go per call, and 3 GiB takes
        // three calls.
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) {
            return ErrorCodeOf(::GetLastError());
        }
        // A write that makes no progress ends the loop as a full disk instead of spinning.
        if (written == 0) {
            return ENOSPC;
        }
        bytes.remove_prefix(written);
    }
    return 0;
}

int AppendFile::Flush() {
    if (m_fd < 0) {
        return EBADF;
    }
    return ::FlushFileBuffers(windows::HandleOf(m_fd)) ? 0 : ErrorCodeOf(::GetLastError());
}

void AppendFile::Close() {
    if (m_fd >= 0) {
        ::_close(m_fd);
        m_fd = -1;
    }
}

}  // namespace tessavo::platform
