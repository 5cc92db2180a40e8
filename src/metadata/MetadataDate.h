#pragma once

// The recorded capture time of a file, read from its metadata: the entry point the engine asks.
// The container is told by the file's first bytes, never by its extension.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "metadata/ByteSource.h"
#include "metadata/PhotoDates.h"

namespace tessavo::metadata {

enum class Container {
    Unknown,
    Jpeg,
    Tiff,  // TIFF and the TIFF-based raw formats (DNG, CR2, NEF, ARW, ORF, RW2, PEF, ...)
    Png,
    Webp,
    IsoMedia,  // HEIF, HEIC, AVIF, CR3, and the MP4/MOV/3GP videos
    Raf,
    Avi,
    Matroska,         // MKV and WebM
    TransportStream,  // MTS, M2TS
};

/// The container whose signature opens `head`.
Container ContainerOf(std::string_view head);

/// The capture date a still image (or a ".THM" companion) records, by the precedence of
/// PhotoDates::Best; `from` tells which kind of block it came from. Nothing when the file holds
/// no such date or is not a container read here.
std::optional<std::string> PhotoMetadataDate(ByteSource& source, DateSource* from = nullptr);

/// The capture date in a video's own header, as local time, in this order: with `extended`, the
/// QuickTime creation date item (the wall-clock time the phone wrote with its offset); the movie
/// header `mvhd` (UTC, converted); with `extended`, the Matroska DateUTC (UTC, converted); the
/// AVI IDIT text; with `extended`, the recording time of an AVCHD stream. Without `extended`
/// only `mvhd` and IDIT are read. A date at or before 1970-01-01 00:00:00 UTC or more than a day
/// after `now` (seconds since 1970 UTC) is no date.
std::optional<std::string> VideoHeaderDate(ByteSource& source, std::int64_t now, bool extended);

/// The length in seconds of a movie in an ISO media container (MP4, MOV, 3GP); nothing for
/// any other file, or when its header cannot be read.
std::optional<double> MovieDuration(ByteSource& source);

}  // namespace tessavo::metadata
