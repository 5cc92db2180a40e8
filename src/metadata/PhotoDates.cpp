/*
 * Names each DateSource for display and picks one date from a PhotoDates by a fixed precedence.
 * Offer is how readers fill a field: it writes only into an empty field, so the first block read
 * keeps its date.
 */
#include "metadata/PhotoDates.h"

namespace tessavo::metadata {

std::string_view DateSourceName(DateSource source) {
    switch (source) {
        case DateSource::None:
            return "";
        case DateSource::Exif:
            return "exif";
        case DateSource::Xmp:
            return "xmp";
        case DateSource::Iptc:
            return "iptc";
        case DateSource::Head:
            return "head";
        case DateSource::Name:
            return "name";
        case DateSource::Video:
            return "video";
        case DateSource::Companion:
            return "companion";
        case DateSource::FileTimes:
            return "file times";
    }
    // Reached only for a value that matches none of the enumerators.
    return "";
}

std::string PhotoDates::Best(DateSource* source) const {
    // clang-format off
    const struct { const std::string& date; DateSource from; } order[] = {
        {ExifOriginal, DateSource::Exif},
        {ExifDigitized, DateSource::Exif},
        {XmpOriginal, DateSource::Xmp},
        {XmpContentCreated, DateSource::Xmp},
        {IptcCreated, DateSource::Iptc},
        {XmpCreate, DateSource::Xmp},
    };
    // clang-format on
    for (const auto& candidate : order) {
        // The first non-empty date in order wins; with only IptcCreated and XmpCreate set,
        // IptcCreated is returned and the source is Iptc.
        if (!candidate.date.empty()) {
            if (source != nullptr) {
                *source = candidate.from;
            }
            return candidate.date;
        }
    }
    if (source != nullptr) {
        *source = DateSource::None;
    }
    return {};
}

void Offer(std::string& field, const std::optional<std::string>& date) {
    // A later offer to a filled field, or an empty optional, leaves the field as it is.
    if (field.empty() && date) {
        field = *date;
    }
}

}  // namespace tessavo::metadata
