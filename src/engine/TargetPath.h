#pragma once

// Where a record goes below the result directory: its folders and its name, and the numbered
// names tried when a name is taken.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ExifData.h"
#include "settings/Settings.h"
#include "specialdates/Event.h"

namespace tessavo {

/// `stem`, an underscore, `number` in decimal, then `extension`.
std::string NumberedName(std::string_view stem, long long number, std::string_view extension);

/// `text` with its bytes in reverse order.
std::string ReverseText(std::string_view text);

/// The next candidate after a collision on `path`: the name of its last component numbered. When
/// the text after the last underscore of the name (before its extension) is a number, that
/// number grows by one (IMG_1.JPG gives IMG_2.JPG, DSC_0042.JPG gives DSC_43.JPG); otherwise the
/// name is kept whole and gets "_1" (IMG.JPG gives IMG_1.JPG, my_photo.jpg gives my_photo_1.jpg,
/// scan gives scan_1). The folder part never changes. Every result differs from its input and the
/// numbers grow, so repeated calls reach a free name.
std::string NextFreeName(std::string_view path);

/// Where a record goes, relative to the result directory: its folders, top first, and its name.
/// No component is empty, "." or "..", so the path never leaves the result directory.
struct TargetPath {
    std::vector<std::string> Folders;
    std::string FileName;

    /// The folders and the name joined with '/'.
    std::string Relative() const;
};

/// The place of a record below the result directory: an undated record goes into the folder for
/// undated files; a dated one below the video folder (for a video, when that option is on), the
/// expanded levels of its date and the folder of the first special date that falls on it. Fills
/// the record's Year, Month and Day from its date. A separator ('/' or '\') inside a folder name,
/// a level or a special-date name makes further folder levels; "." and ".." never climb.
TargetPath BuildTargetPath(ExifData& record, const std::vector<Event>& specialDates,
                           const SettingsValues& options);

/// The longest destination path, in bytes, that placement creates: a longer one cannot be handed
/// to Linux in one call, and other programs could not open the copies. A record whose
/// destination is longer fails with its reason; the job goes on. The same on every system, so
/// that a library sorts into the same tree everywhere (Windows takes 32 767 UTF-16 units
/// through its long path form, and UTF-8 never takes fewer bytes than UTF-16 takes units).
inline constexpr std::size_t MaxDestinationLength = 4095;

/// The length of `resultDirectory` joined with `target` (as Relative, after one separator).
std::size_t DestinationLength(std::string_view resultDirectory, const TargetPath& target);

/// BuildTargetPath, with the record's name replaced by the rename expression when that option
/// is on and the record has a full date (separators in the new name make further folders).
TargetPath BuildDestination(ExifData& record, const std::vector<Event>& specialDates,
                            const SettingsValues& options);

}  // namespace tessavo
