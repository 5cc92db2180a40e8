#pragma once

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tessavo::platform {

/// The extension of a video's companion file, in the spelling a camera writes.
inline constexpr std::string_view CompanionExtension = ".THM";

/// The extensions of the edit files that photo programs keep beside a photo (in lower case; a
/// file's own spelling may be any case).
inline constexpr std::array<std::string_view, 4> SidecarExtensions = {".xmp", ".aae", ".pp3",
                                                                      ".dop"};

/// Finds the companion files of a media file in its own folder, reading each folder once:
/// - its ".THM" companion whatever the letter case of the companion's extension (MVI_0001.thm for
///   MVI_0001.AVI), as the file systems that cameras write compare names; the name before the
///   extension must match exactly, and an exact ".THM" wins over other spellings;
/// - its edit files: the files whose name, compared without regard to ASCII letter case, is its
///   own name with the extension replaced by one of SidecarExtensions (IMG_0001.xmp) or with one
///   added (IMG_0001.CR2.xmp).
///
/// Only the names of companion kinds are remembered, so a folder costs memory for its companions
/// only. A companion created after its folder was read is not seen by the same finder. Not
/// thread-safe: use one finder per thread.
class CompanionFinder {
public:
    /// `candidate` is the exact companion path (folder, name, ".THM"). Returns the path of the
    /// existing regular file that matches it, or the empty string when there is none.
    std::string Find(const std::string& candidate);

    /// The paths of the edit files of the file `path` (regular files, in byte order of their
    /// names); none when its folder cannot be read.
    std::vector<std::string> SidecarsOf(const std::string& path);

private:
    struct FolderCompanions {
        /// ".THM" companion names, keyed by the exact name before the extension.
        std::unordered_map<std::string, std::string> Thumbs;
        /// Edit file names, keyed by the whole name in ASCII lower case.
        std::unordered_map<std::string, std::vector<std::string>> Sidecars;
    };

    const FolderCompanions& CompanionsOf(const std::string& folder);

    std::unordered_map<std::string, FolderCompanions> m_folders;
};

}  // namespace tessavo::platform
