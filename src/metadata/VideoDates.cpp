// The capture date in a video's own header: which container the file is, which of its dates
// is taken first, and the window a date must fall in.

#include <limits>

#include "metadata/DateText.h"
#include "metadata/IsoBoxes.h"
#include "metadata/Matroska.h"
#include "metadata/MetadataDate.h"
#include "metadata/Riff.h"
#include "metadata/TransportStream.h"

namespace tessavo::metadata {
namespace {

// From 1904-01-01 to 1970-01-01, the start of the ISO base media clock to the Unix epoch.
constexpr std::uint64_t SecondsFrom1904To1970 = 2082844800;
constexpr std::int64_t OneDay = 24 * 60 * 60;
// The first moment a capture date may have: a clock that was never set reads as this.
constexpr std::string_view Epoch = "1970:01:01 00:00:00";

/// `now` plus a day, the latest moment a capture date may have: a clock set a little wrong or a
/// time-zone slip is tolerated, a date years ahead is not.
std::int64_t LatestCaptureTime(std::int64_t now) {
    return now > std::numeric_limits<std::int64_t>::max() - OneDay ? now : now + OneDay;
}

/// A UTC time in seconds since 1970 as local date text, when it lies after 1970-01-01 00:00:00
/// and no more than a day after `now`.
std::optional<std::string> UtcDate(std::int64_t seconds, std::int64_t now) {
    if (seconds <= 0 || seconds > LatestCaptureTime(now)) {
        return std::nullopt;
    }
    std::string text = LocalDateText(seconds);
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

/// A wall-clock date text, already local, when it lies after 1970-01-01 00:00:00 and no later
/// than the local time a day after `now`; date texts of this one shape compare in time order.
std::optional<std::string> WallClockDate(const std::optional<std::string>& date, std::int64_t now) {
    if (!date || *date <= Epoch) {
        return std::nullopt;
    }
    const std::string latest = LocalDateText(LatestCaptureTime(now));
    if (latest.empty() || *date > latest) {
        return std::nullopt;
    }
    return date;
}

/// The creation time of a movie header, in seconds since 1904, as a date. 0 is what a
/// recorder writes when it does not know the time; a clock that was never set reads as the
/// start of 1904 or of 1970.
std::optional<std::string> MovieHeaderDate(std::optional<std::uint64_t> created, std::int64_t now) {
    if (!created || *created <= SecondsFrom1904To1970 ||
        *created - SecondsFrom1904To1970 >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
    }
    return UtcDate(static_cast<std::int64_t>(*created - SecondsFrom1904To1970), now);
}

}  // namespace

std::optional<std::string> VideoHeaderDate(ByteSource& source, std::int64_t now, bool extended) {
    const std::string_view head = source.Head();
    switch (ContainerOf(head)) {
        case Container::Avi:
            return WallClockDate(AviIditDate(source), now);
        case Container::Matroska: {
            const std::optional<std::int64_t> date =
                extended ? MatroskaDateUtc(source) : std::nullopt;
            // 0, the first moment of 2001, is what a muxer writes that does not know the time.
            if (!date || *date == SecondsFrom1970To2001) {
                return std::nullopt;
            }
            return UtcDate(*date, now);
        }
        case Container::TransportStream:
            return extended ? WallClockDate(AvchdRecordingTime(head), now) : std::nullopt;
        default:
            break;
    }
    if (!LooksLikeIsoMedia(head)) {
        return std::nullopt;
    }
    const MovieDates dates = ReadMovieDates(source, extended);
    // The phone's own wall-clock time keeps the day it was shot where the clip was shot; the
    // movie header's UTC time is shown in the time zone of the computer that sorts.
    if (std::optional<std::string> written = WallClockDate(dates.CreationDate, now)) {
        return written;
    }
    return MovieHeaderDate(dates.Created, now);
}

std::optional<double> MovieDuration(ByteSource& source) {
    return LooksLikeIsoMedia(source.Head()) ? ReadMovieDuration(source) : std::nullopt;
}

}  // namespace tessavo::metadata
