#include "platform/FileSystem.h"

// What the file layer does the same way on every system, on top of each system's StatPath and
// ReadOnlyFile.

#include <utility>

namespace tessavo::platform {

bool Exists(const std::string& path) {
    FileStatus status;
    return StatPath(path, status, false);
}

bool IsRegularFile(const std::string& path) {
    FileStatus status;
    return StatPath(path, status) && status.IsRegular();
}

bool IsDirectory(const std::string& path) {
    FileStatus status;
    return StatPath(path, status) && status.IsFolder();
}

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_status(std::exchange(other.m_status, {})) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
        m_status = std::exchange(other.m_status, {});
    }
    return *this;
}

}  // namespace tessavo::platform
