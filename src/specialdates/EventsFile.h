#pragma once

// events.list: the special dates between runs. Plain UTF-8 text without a byte-order mark, one
// record per line in list order, each line the 213 bytes of FormatEventLine. Lines are written
// with CR LF ends; on reading a line ends at LF and a CR before it is dropped.

#include <string>
#include <vector>

#include "specialdates/Event.h"

namespace tessavo {

/// The path of events.list: beside the program, or in the per-user configuration folder when
/// the program's folder cannot be written.
std::string DefaultEventsPath();

/// The records of the file `path`, in file order. Lines that ParseEventLine refuses (too short,
/// number columns that are not integers, an empty line) are skipped silently. A missing file
/// gives an empty list and no error. A file that exists but cannot be read (or fails part way)
/// also gives an empty list, with the reason in `error` when given: a caller that saves the
/// list at close can then keep from writing an empty list over records it never saw.
std::vector<Event> LoadEvents(const std::string& path, std::string* error = nullptr);

/// Writes `events` to the file `path`, one FormatEventLine and CR LF per record (an empty list
/// gives an empty file). The file is replaced at once, through a flushed temporary file in the
/// same folder, so a failed save leaves the old file whole; it then returns false with the
/// reason in `error` (when given).
bool SaveEvents(const std::string& path, const std::vector<Event>& events,
                std::string* error = nullptr);

}  // namespace tessavo
