#pragma once

// Matroska and WebM files: EBML elements, each an id and a size written as variable-length
// integers (the count of leading zero bits of the first byte tells the length), then the data.
// The recording date is the DateUTC element of the segment's Info element.

#include <cstdint>
#include <optional>

#include "metadata/ByteSource.h"

namespace tessavo::metadata {

/// Seconds from 1970-01-01 to 2001-01-01 00:00:00 UTC, the origin of Matroska dates.
inline constexpr std::int64_t SecondsFrom1970To2001 = 978307200;

/// The DateUTC of the Matroska file in `source` (EBML header, Segment, Info, DateUTC: a signed
/// 8-byte count of nanoseconds since 2001-01-01 00:00:00 UTC), in whole seconds since
/// 1970-01-01 UTC. The segment's children are walked by their sizes up to the first Cluster:
/// media data is never read. Nothing when there is no such element, or an element before it
/// cannot be walked (a size past what holds it, an unknown size other than the segment's).
std::optional<std::int64_t> MatroskaDateUtc(ByteSource& source);

}  // namespace tessavo::metadata
