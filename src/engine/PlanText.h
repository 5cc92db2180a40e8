#pragma once

// The words of a dry run's plan: one line per placed file and per companion, as tessavo-cli
// prints them and the window's preview lists them.

#include <string>

#include "engine/ExifData.h"
#include "engine/SortHost.h"

namespace tessavo {

/// Where the record's date came from, as a dry run shows it after the destination:
/// "[2012:05:04 21:49:19 exif]", or "[no date]" for a file placed as undated.
std::string DateNote(const ExifData& record);

/// One file of a plan: what ReportPlacement told of it, with its date note.
struct PlannedFile {
    std::string Source;
    PlacementKind Kind = PlacementKind::Copied;
    /// The full destination; for a Duplicate, the listed file it duplicates.
    std::string Destination;
    /// DateNote of the record.
    std::string Note;
    /// Why the copy failed; empty unless Kind is Failed.
    std::string Error;
};

/// The plan's line for `file`, without a line end:
///   "SOURCE -> DESTINATION  [DATE ORIGIN]", with " (already in place)" or
///   " (is its own destination: left alone)" after DESTINATION for those kinds;
///   "SOURCE -> (duplicate of ORIGINAL: not copied)" for a duplicate;
///   "not copied: SOURCE -> DESTINATION: ERROR" for a copy that failed.
std::string PlanLine(const PlannedFile& file);

/// The plan's line for a companion that goes with the file of the line before it:
/// "  + SOURCE -> DESTINATION".
std::string CompanionLine(const std::string& source, const std::string& destination);

}  // namespace tessavo
