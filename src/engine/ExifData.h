#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "metadata/PhotoDates.h"

namespace tessavo {

/// One collected file of a sort job. A plain copyable value.
struct ExifData {
    /// The source path, byte for byte as in the source list.
    std::string FileName;
    /// The file's size from FileSizeOf (64-bit: videos of several GiB are sized correctly).
    std::uint64_t FileSize = 0;
    /// A date was found for the file.
    bool HasDate = false;
    /// The file's extension is a video extension.
    bool IsVideo = false;
    /// Path of the file's ".THM" companion, looked up for every file; empty when there is none.
    std::string ThumbFileName;
    /// Paths of the file's edit files (IMG_0001.xmp, IMG_0001.CR2.xmp, ...), found when the
    /// Sidecars option is on; they travel with the file.
    std::vector<std::string> Sidecars;
    /// The capture date as 19 characters shaped 2012:05:04 21:49:19, or empty.
    std::string DateText;
    /// The date text placement uses in preference to DateText; the same at collection.
    std::string PlacementDateText;
    /// Where the date came from, for the user to see why the file went where it went.
    metadata::DateSource DateFrom = metadata::DateSource::None;
    /// Set by placement from the date text; 0 at collection.
    std::int32_t Year = 0;
    std::int32_t Month = 0;
    std::int32_t Day = 0;
};

}  // namespace tessavo
