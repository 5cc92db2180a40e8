// The capture dates of an XMP packet, found by their property names in the text: no XML
// document is built. A property is written either as an attribute of rdf:Description
// (exif:DateTimeOriginal="2013-09-23T10:09:46") or as an element
// (<exif:DateTimeOriginal>2013-09-23T10:09:46</exif:DateTimeOriginal>). The usual prefixes of
// the namespaces are matched.

#include "metadata/DateValue.h"
#include "metadata/PhotoDates.h"

namespace tessavo::metadata {
namespace {

/// How far a property's value, or the rest of its start tag, may reach: a date is short, and a
/// bound keeps a text full of unterminated names from being scanned again for each of them.
constexpr std::size_t MaxReach = 256;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

/// The value of the property whose name starts at `at` in `xmp`, or nothing when that is not
/// where a property is written (a closing tag, a longer name, a name in other text).
std::optional<std::string_view> ValueAt(std::string_view xmp, std::size_t at,
                                        std::size_t nameLength) {
    if (at == 0) {
        return std::nullopt;
    }
    const char before = xmp[at - 1];
    std::size_t i = at + nameLength;
    if (IsBlank(before)) {
        // An attribute: name, '=', a quoted value.
        while (i < xmp.size() && IsBlank(xmp[i])) {
            ++i;
        }
        if (i >= xmp.size() || xmp[i] != '=') {
            return std::nullopt;
        }
        ++i;
        while (i < xmp.size() && IsBlank(xmp[i])) {
            ++i;
        }
        if (i >= xmp.size() || (xmp[i] != '"' && xmp[i] != '\'')) {
            return std::nullopt;
        }
        const std::size_t end = xmp.substr(0, i + MaxReach).find(xmp[i], i + 1);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        return xmp.substr(i + 1, end - i - 1);
    }
    if (before != '<' || i >= xmp.size() || (xmp[i] != '>' && !IsBlank(xmp[i]))) {
        return std::nullopt;
    }
    // An element, perhaps with attributes of its own: the text up to the next tag.
    const std::size_t close = xmp.substr(0, i + MaxReach).find('>', i);
    if (close == std::string_view::npos || xmp[close - 1] == '/') {
        return std::nullopt;
    }
    const std::size_t end = xmp.substr(0, close + MaxReach).find('<', close + 1);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    return xmp.substr(close + 1, end - close - 1);
}

/// The first date the property `name` holds in `xmp`.
std::optional<std::string> PropertyDate(std::string_view xmp, std::string_view name) {
    for (std::size_t at = xmp.find(name); at != std::string_view::npos;
         at = xmp.find(name, at + name.size())) {
        const std::optional<std::string_view> value = ValueAt(xmp, at, name.size());
        if (!value) {
            continue;
        }
        const std::string_view text = Trimmed(*value);
        std::optional<std::string> date = IsoDateText(text);
        // Some writers put the Exif form ("2013:09:23 10:09:46") in XMP too.
        return date ? date : ExifDateText(text);
    }
    return std::nullopt;
}

}  // namespace

void ReadXmpDates(std::string_view xmp, PhotoDates& dates) {
    if (dates.XmpOriginal.empty()) {
        Offer(dates.XmpOriginal, PropertyDate(xmp, "exif:DateTimeOriginal"));
    }
    if (dates.XmpContentCreated.empty()) {
        Offer(dates.XmpContentCreated, PropertyDate(xmp, "photoshop:DateCreated"));
    }
    if (dates.XmpCreate.empty()) {
        Offer(dates.XmpCreate, PropertyDate(xmp, "xmp:CreateDate"));
    }
}

}  // namespace tessavo::metadata
