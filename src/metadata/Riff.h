#pragma once

// RIFF files: a "RIFF" header with a 32-bit little-endian size and a form type, then chunks of
// a four-character id, a 32-bit little-endian size and the data, padded to an even length. Two
// forms are read: AVI videos (the IDIT chunk of the header list, a local time as text) and WebP
// images (their EXIF and "XMP " chunks). Chunks are walked by their sizes, never read whole, so
// media and image data are jumped over; the walk gives up at a chunk that runs past what holds
// it and stops after a fixed number of chunks.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "metadata/ByteSource.h"

namespace tessavo::metadata {

/// The date text of an AVI `IDIT` chunk, normalised to "2012:05:04 21:49:19". Accepted, with
/// trailing blanks, line ends and zero bytes ignored:
/// - the C library's asctime layout, "SAT MAY 04 21:49:19 2012" (English day and month names in
///   any letter case, the day of the month in one or two digits, padded with blanks or not);
/// - the numeric layouts "2012:05:04 21:49:19", "2012-05-04 21:49:19", "2012-05-04T21:49:19"
///   and "2012/05/04 21:49:19".
/// Nothing for any other text, or for a date or time that does not exist (2012:02:30, 25:00:00)
/// or lies before 1970.
std::optional<std::string> ParseIditText(std::string_view text);

/// The date of the IDIT chunk in the `hdrl` list of the AVI file in `source`, as ParseIditText
/// gives it; nothing when there is none. A file cut off after its header list is still read.
std::optional<std::string> AviIditDate(ByteSource& source);

/// The metadata chunks of a WebP file.
struct WebpChunks {
    /// Where the TIFF structure of the EXIF chunk starts (past "Exif\0\0" when it has that).
    std::optional<std::uint64_t> ExifTiff;
    /// The data of the "XMP " chunk.
    std::optional<std::uint64_t> XmpOffset;
    std::uint64_t XmpLength = 0;
};

/// The metadata chunks of the WebP file in `source`; the first of each kind.
WebpChunks FindWebpChunks(ByteSource& source);

}  // namespace tessavo::metadata
