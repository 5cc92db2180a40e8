#pragma once

// The files that travel together under one name: a media file, the media files paired with it
// (a Live Photo's short video, the JPEG of a raw file), and the companions of each (a ".THM",
// edit files). Which files they are and what each is called below a name; no file system.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ExifData.h"

namespace tessavo {

/// How a file of a group takes its destination name from its group's name.
enum class GroupRole {
    /// The media file that names the group: its name is the group's name.
    Main,
    /// A media file paired with the main one: the main file's stem and its own extension.
    Paired,
    /// A ".THM" companion: its owner's name with the extension ".THM".
    Thumb,
    /// An edit file: its owner's stem and its own extension (IMG_1.xmp for IMG_1.CR2), or its
    /// owner's whole name and its own added extension (IMG_1.CR2.xmp) when it was named that way.
    Sidecar,
};

/// One file of a group.
struct GroupFile {
    GroupRole Role = GroupRole::Main;
    std::string Source;
    /// The index of the file whose destination name this one follows: itself for the main file,
    /// the main file for a paired file, the media file a companion belongs to.
    std::size_t Owner = 0;
    /// The size the record gives for a media file; UnknownFileSize for a companion.
    std::uint64_t Size = 0;
    /// The index of the record for a media file (in the order given to FileGroup::Of).
    std::size_t Record = 0;
};

/// The files that are placed together, the main file first.
class FileGroup {
public:
    /// The group of `records`, the first of which names it, with the ".THM" companion of each
    /// and, with `sidecars`, their edit files. A companion shared by two records (IMG_0001.xmp
    /// beside IMG_0001.CR2 and IMG_0001.JPG) is in the group once; a companion whose destination
    /// name would repeat another file's is left out, so that it stays where it is.
    static FileGroup Of(std::span<const ExifData* const> records, bool sidecars);

    const std::vector<GroupFile>& Files() const { return m_files; }
    std::size_t Size() const { return m_files.size(); }

    /// The destination names of the files, in order, when the main file is named `mainName`.
    std::vector<std::string> NamesFor(std::string_view mainName) const;

private:
    std::vector<GroupFile> m_files;
};

}  // namespace tessavo
