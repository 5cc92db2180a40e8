/*
 * Wraps a descriptor for a file that is created new and only ever appended to, reporting failures
 * as errno values (0 on success) instead of throwing. Create must succeed before Append or Flush
 * do anything; until then they return EBADF. A move leaves the source closed.
 */
#include "platform/AppendFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace tessavo::platform {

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
    // O_EXCL makes Create fail with EEXIST when the file already exists, so an existing file is
    // never reused or extended.
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
    return m_fd < 0 ? errno : 0;
}

int AppendFile::Append(std::string_view bytes) {
    if (m_fd < 0) {
        return EBADF;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A write that takes zero bytes would repeat forever, so it is reported as ENOSPC.
        if (written <= 0) {
            return written < 0 ? errno : ENOSPC;
        }
        done += static_cast<std::size_t>(written);
    }
    return 0;
}

int AppendFile::Flush() {
    if (m_fd < 0) {
        return EBADF;
    }
    // fdatasync waits until the appended data reaches storage.
    return ::fdatasync(m_fd) == 0 ? 0 : errno;
}

void AppendFile::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

}  // namespace tessavo::platform
