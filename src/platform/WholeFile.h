#pragma once

// Reading and replacing small files as a whole: the state files of the program (settings.ini,
// events.list, langs.ini).

#include <cstdint>
#include <string>
#include <string_view>

namespace tessavo::platform {

/// What became of a whole-file read.
enum class ReadResult {
    /// The file was read.
    Read,
    /// Nothing exists under the path.
    Missing,
    /// Something exists under the path but could not be read as a file: a folder, a device, no
    /// permission, a read error, or more than the size limit.
    Failed,
};

/// The largest file ReadWholeFile reads by default. The state files are a few kilobytes; the
/// limit only keeps a wrong path from pulling gigabytes into memory.
inline constexpr std::uint64_t StateFileSizeLimit = 64u << 20;

/// Reads the whole regular file `path` into `content`. On Missing and Failed `content` is empty
/// and `error` (when given) holds the reason.
ReadResult ReadWholeFile(const std::string& path, std::string& content,
                         std::string* error = nullptr,
                         std::uint64_t sizeLimit = StateFileSizeLimit);

/// Replaces the content of `path` with `content` so that the file is always either the old one
/// or the new one, whole: the bytes go to a new file in the same folder, are flushed to disk
/// and the new file is renamed over the old one. An existing file keeps its permission bits; a
/// symbolic link is followed and stays a link. On failure the old file is untouched, no
/// temporary file is left behind, and `error` (when given) holds the reason, without the path.
bool ReplaceWholeFile(const std::string& path, std::string_view content,
                      std::string* error = nullptr);

}  // namespace tessavo::platform
