#pragma once

// The capture time that phones and cameras write into a video's own header, which the text scan
// of the first bytes never finds because it is stored as binary data or outside those bytes:
// - ISO base media files (MP4, MOV, 3GP): the creation time of the movie header box `mvhd`
//   inside `moov`, in seconds since 1904-01-01 00:00:00 UTC (32-bit in version 0, 64-bit in
//   version 1). `moov` is often written after the media data, at the end of the file, so the
//   top-level boxes are walked by their sizes and the media data is jumped over, never read.
// - AVI files: the `IDIT` chunk of the `hdrl` list, a text that is already local time.
// The format is told by the file's first bytes, not by its extension.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tessavo {

/// Reads up to `count` bytes at `offset` into `buffer`. Returns the number of bytes read (fewer
/// than `count` only at the end of the data), or -1 on a read error.
using ReadAtFunction =
    std::function<std::int64_t(void* buffer, std::size_t count, std::uint64_t offset)>;

/// The most reads DateFromVideoHeader makes for one file, and the most bytes of one read: the
/// header of a video of any size costs at most this many small reads.
inline constexpr int VideoHeaderMaxReads = 8;
inline constexpr std::size_t VideoHeaderBlockSize = 4096;

/// The capture date in the header of the video at `path`, as local time (by the time-zone rules
/// in force at that date) in the shape of a content date, "2012:05:04 21:49:19". Nothing when the
/// file cannot be read, is neither an ISO base media file nor an AVI file, has no usable header
/// date, or its date is at or before 1970-01-01 00:00:00 UTC or more than a day after `now`
/// (seconds since 1970-01-01 UTC). A damaged file never makes it fail otherwise: a box or chunk
/// smaller than its own header, or running past the end of what holds it, ends the search.
std::optional<std::string> DateFromVideoHeader(const std::string& path, std::int64_t now);

/// DateFromVideoHeader over `size` bytes of data reached through `readAt`, which it calls at
/// most VideoHeaderMaxReads times for at most VideoHeaderBlockSize bytes each.
std::optional<std::string> DateFromVideoHeader(const ReadAtFunction& readAt, std::uint64_t size,
                                               std::int64_t now);

/// The date text of an AVI `IDIT` chunk, normalised to "2012:05:04 21:49:19". Accepted, with
/// trailing blanks, line ends and zero bytes ignored:
/// - the C library's asctime layout, "SAT MAY 04 21:49:19 2012" (English day and month names in
///   any letter case, the day of the month in one or two digits, padded with blanks or not);
/// - the numeric layouts "2012:05:04 21:49:19", "2012-05-04 21:49:19", "2012-05-04T21:49:19"
///   and "2012/05/04 21:49:19".
/// Nothing for any other text, or for a date or time that does not exist (2012:02:30, 25:00:00)
/// or lies before 1970.
std::optional<std::string> ParseIditText(std::string_view text);

}  // namespace tessavo
