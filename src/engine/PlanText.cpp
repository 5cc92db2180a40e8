/*
 * Turns placement results into the text of a dry-run plan. DateNote labels a record's date and
 * where it came from. PlanLine writes one placed file according to its kind, and CompanionLine
 * indents a companion beneath the file line before it.
 */
#include "engine/PlanText.h"

#include <string_view>

#include "metadata/PhotoDates.h"

namespace tessavo {

std::string DateNote(const ExifData& record) {
    // The placement date, when set, wins over the read date, as in BuildTargetPath, so the note
    // shows the date that chose the folder.
    const DateTextValue& date =
        record.PlacementDateText.empty() ? record.DateText : record.PlacementDateText;
    if (date.empty()) {
        return "[no date]";
    }
    const std::string_view from = metadata::DateSourceName(record.DateFrom);
    // The space is added only when the origin has a name, so a nameless origin gives "[2012:05:04
    // 21:49:19]" with no trailing space.
    return "[" + std::string(date.view()) + (from.empty() ? "" : " ") + std::string(from) + "]";
}

std::string PlanLine(const PlannedFile& file) {
    const char* note = "";
    switch (file.Kind) {
        case PlacementKind::Copied:
            break;
        case PlacementKind::AlreadyThere:
            note = " (already in place)";
            break;
        case PlacementKind::OwnDestination:
            note = " (is its own destination: left alone)";
            break;
        case PlacementKind::Duplicate:
            // Duplicate and Failed return their whole line here, so neither carries the date note.
            return file.Source + " -> (duplicate of " + file.Destination + ": not copied)";
        case PlacementKind::Failed:
            return "not copied: " + file.Source + " -> " + file.Destination + ": " + file.Error;
    }
    return file.Source + " -> " + file.Destination + note + "  " + file.Note;
}

std::string CompanionLine(const std::string& source, const std::string& destination) {
    return "  + " + source + " -> " + destination;
}

}  // namespace tessavo
