#pragma once

// Date values as files record them, checked and brought to the one shape the engine passes
// around, "2012:05:04 21:49:19". A value that is not a real calendar date and time (zeros, month
// 13, blanks, garbage) is no date, so the caller goes on to its next source.

#include <optional>
#include <string>
#include <string_view>

namespace tessavo::metadata {

/// An Exif-style date text, "2012:05:04 21:49:19" (also with '-' between the date parts, and
/// with a 'T' instead of the blank), then optionally fractions of a second, a zone offset or
/// "Z", trailing blanks and zero bytes, all ignored: the wall-clock time written is the time
/// taken. Nothing for any other text or for a date or time that does not exist.
std::optional<std::string> ExifDateText(std::string_view text);

/// An XMP or ISO 8601 date: "2013-09-23T10:09:46+02:00", "2013-09-23T10:09:46.5Z",
/// "2013-09-23T10:09", "2013-09-23" (that day at 00:00:00); a zone offset is ignored, the
/// wall-clock time written is taken. Nothing for a year-only or year-month value, or a date or
/// time that does not exist.
std::optional<std::string> IsoDateText(std::string_view text);

/// The number written by the `count` ASCII digits at `at` in `text`, or -1 when they run past
/// its end or any of them is not a digit.
int DigitsAt(std::string_view text, std::size_t at, std::size_t count);

/// The date of year, month, day, hour, minute and second as a date text, when they make a real
/// date and time in years 1800 to 9999; nothing otherwise.
std::optional<std::string> DateTextOf(int year, int month, int day, int hour, int minute,
                                      int second);

}  // namespace tessavo::metadata
