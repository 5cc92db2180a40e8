#pragma once

#include <string>
#include <string_view>

namespace tessavo::platform {

/// Replaces the content of the file `path` with `content` so that the file is, at every moment
/// and after a crash, either wholly the old one or wholly the new one: the content goes to a
/// temporary file in the same folder, is flushed to disk and then renamed over `path`. A file
/// that is replaced keeps its permission bits; a new one gets 0666 less the umask; a symbolic
/// link at `path` is replaced, not followed. On failure
/// returns false with the reason in `error` (when given), removes the temporary file and leaves
/// the old file as it was.
bool WriteFileAtomically(const std::string& path, std::string_view content,
                         std::string* error = nullptr);

}  // namespace tessavo::platform
