#pragma once

// The IPTC-IIM record, as a Photoshop image resource block (0x0404) or a TIFF IFD (0x83BB)
// stores it: a run of datasets, each 0x1C, its record and dataset numbers, a length and the data.

#include <string_view>

#include "metadata/PhotoDates.h"

namespace tessavo::metadata {

/// Sets dates.IptcCreated from DateCreated (2:55, "CCYYMMDD") and TimeCreated (2:60, "HHMMSS"
/// with an optional zone "+hhmm", which is ignored); a date without a usable time is that day
/// at 00:00:00. Stops at the first dataset that is not well formed.
void ReadIptcDates(std::string_view records, PhotoDates& dates);

}  // namespace tessavo::metadata
