#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace tessavo {

/// FileSizeOf's answer when a file opens but its size cannot be read.
inline constexpr std::uint64_t UnknownFileSize = std::numeric_limits<std::uint64_t>::max();

/// The size of the file `path`: 0 when it cannot be opened (or is not a regular file),
/// UnknownFileSize when it opens but its size cannot be read.
std::uint64_t FileSizeOf(const std::string& path);

/// Three-way comparison of the bytes of two files: -1, 0 or +1, as a byte-wise lexicographic
/// comparison (a proper prefix orders first; two empty files are equal). Compared in large
/// blocks. A file that cannot be opened or read orders after every readable file; two such files
/// order by their paths, so an unread file is never declared identical to another.
int CompareFileContents(const std::string& pathA, const std::string& pathB);

}  // namespace tessavo
