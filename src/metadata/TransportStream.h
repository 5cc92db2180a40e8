#pragma once

// AVCHD recordings (.MTS, .M2TS): MPEG transport streams whose H.264 video carries, in the
// user data of its first SEI message, an "MDPM" block with the recording time as the camera's
// clock showed it.

#include <optional>
#include <string>
#include <string_view>

namespace tessavo::metadata {

/// The recording time of the AVCHD stream whose first bytes are `head`, as a checked date
/// text of the wall-clock time written. Only `head` is searched: the packets are taken apart
/// (188 bytes each, or 192 with a leading time code), the payloads of each stream joined, and
/// the MDPM block found after its user-data UUID; its entries are a tag and 4 bytes, tag 0x18
/// holding the year and month and tag 0x19 the day and time, all in BCD digits. Nothing when
/// the block is not in the head or its values are no date.
std::optional<std::string> AvchdRecordingTime(std::string_view head);

}  // namespace tessavo::metadata
