#pragma once

// Companion files that more than one group of a job takes along: IMG_1.xmp beside IMG_1.JPG and
// IMG_1.HEIC when the two are not placed together, or MVI_1.THM beside MVI_1.AVI and MVI_1.MOV.

#include <cstddef>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/ExifData.h"
#include "engine/FileGroup.h"

namespace tessavo {

class PairedFiles;

/// The companions (".THM" files and, with edit files on, edit files) that several groups of a
/// job take along, with the number of groups not yet placed that take each. With deletion on,
/// every group but the last to take such a file copies it and leaves its source for the groups
/// after it; the last one moves it, or copies it and deletes its source, as any other. For the
/// job's thread only.
class SharedCompanions {
public:
    /// The companions of the groups of `records` placed in `order` (FileGroup::Of of each index
    /// that `pairs` does not place with another, with the indexes paired with it).
    static SharedCompanions Count(const std::vector<ExifData>& records,
                                  std::span<const std::size_t> order, const PairedFiles& pairs,
                                  bool sidecars);

    /// `group` is being placed: one group fewer is left to take each of its companions, however
    /// its placement ends.
    void Begin(const FileGroup& group);
    /// True when a group placed after the one begun last takes `path` too.
    bool TakenLater(const std::string& path) const { return m_groupsLeft.contains(path); }

private:
    /// The groups not yet begun that take each shared companion; a companion no group is left
    /// to take is not held.
    std::unordered_map<std::string, std::size_t> m_groupsLeft;
};

}  // namespace tessavo
