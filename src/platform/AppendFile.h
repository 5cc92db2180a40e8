#pragma once

// A file that is only ever created new and written at its end: a job's journal.

#include <string>
#include <string_view>

namespace tessavo::platform {

/// A new file open for appending, closed at the end of its scope. Move-only. The error codes
/// are errno values (ENOSPC for a full disk), for ErrorText.
class AppendFile {
public:
    AppendFile() = default;
    AppendFile(AppendFile&& other) noexcept;
    AppendFile& operator=(AppendFile&& other) noexcept;
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;
    ~AppendFile() { Close(); }

    /// Creates the file `path`, readable by others, never opening one that exists. Returns 0,
    /// EEXIST when something has that name, or the error code of the failure.
    int Create(const std::string& path);
    bool IsOpen() const { return m_fd >= 0; }
    /// Writes all of `bytes` at the end of the file. Returns 0 or the error code; some of the
    /// bytes may have been written on failure.
    int Append(std::string_view bytes);
    /// Has the file's data on disk. Returns 0 or the error code.
    int Flush();
    void Close();

private:
    int m_fd = -1;
};

}  // namespace tessavo::platform
