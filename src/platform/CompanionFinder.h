#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace tessavo::platform {

/// The extension of a video's companion file, in the spelling a camera writes.
inline constexpr std::string_view CompanionExtension = ".THM";

/// Finds the ".THM" companion of a file whatever the letter case of the companion's extension
/// (MVI_0001.thm for MVI_0001.AVI), as the file systems that cameras write compare names. The
/// name before the extension must match exactly. An exact ".THM" wins over other spellings.
///
/// A finder reads each folder once and remembers its companions, so that looking up the
/// companion of every file of a large folder costs one folder read, not one per file. A companion
/// created after its folder was read is not seen by the same finder. Not thread-safe: use one
/// finder per thread.
class CompanionFinder {
public:
    /// `candidate` is the exact companion path (folder, name, ".THM"). Returns the path of the
    /// existing regular file that matches it, or the empty string when there is none.
    std::string Find(const std::string& candidate);

private:
    /// Companion names of one folder, keyed by the name before the extension.
    using FolderCompanions = std::unordered_map<std::string, std::string>;

    const FolderCompanions& CompanionsOf(const std::string& folder);

    std::unordered_map<std::string, FolderCompanions> m_folders;
};

}  // namespace tessavo::platform
