#include "metadata/NameDate.h"

#include <algorithm>
#include <array>

#include "metadata/DateValue.h"

namespace tessavo::metadata {
namespace {

// The shapes of a date and time in a name. Each letter stands for one digit of a field (Y year,
// M month, D day, h hour, m minute, s second), '#' for one of the ClockWords; every other byte
// must be there as it is.
// clang-format off
constexpr std::array<std::string_view, 9> Shapes = {
    "YYYYMMDD_hhmmss",      // IMG_20180725_163423, VID_, PXL_, PANO_, MVIMG_, 20080104_171314
    "YYYYMMDD-hhmmss",      // Screenshot_20200101-101010
    "YYYY-MM-DD-hh-mm-ss",  // Screenshot_2020-01-01-10-10-10
    "YYYY-MM-DD-hhmmss",    // signal-2021-06-02-013000
    "YYYY-MM-DD_hh-mm-ss",  // photo_2021-06-02_01-30-00 (Telegram)
    "YYYY-MM-DD hh.mm.ss",  // 2021-06-02 01.30.00 (camera uploads)
    "YYYY-MM-DD hh-mm-ss",  // 2021-06-02 01-30-00 (screen recordings)
    "YYYY-MM-DD # hh.mm.ss",  // WhatsApp Image 2021-06-02 at 01.30.00, screenshots
    "YYYY-MM-DD # h.mm.ss",   // Screen Shot 2020-01-01 at 9.05.23 AM
};
// clang-format on

/// The words between the date and the time: English, German and French screenshots and
/// messengers.
constexpr std::array<std::string_view, 3> ClockWords = {"at", "um", "\xC3\xA0"};

/// What may stand between the seconds and "AM" or "PM": a blank, or the narrow no-break space.
constexpr std::array<std::string_view, 2> MeridiemSpaces = {" ", "\xE2\x80\xAF"};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool DigitAt(std::string_view text, std::size_t at) {
    return at < text.size() && IsDigit(text[at]);
}

/// The letters of the fields in a shape, in the order of Fields.
constexpr std::string_view FieldLetters = "YMDhms";
enum Field { Year, Month, Day, Hour, Minute, Second };
using Fields = std::array<int, 6>;

/// Reads `shape` at `at` in `name` into `fields`; the end of the match, or nothing.
std::optional<std::size_t> MatchShape(std::string_view name, std::size_t at, std::string_view shape,
                                      Fields& fields) {
    fields = {};
    for (const char wanted : shape) {
        if (wanted == '#') {
            const auto word =
                std::find_if(ClockWords.begin(), ClockWords.end(),
                             [&](std::string_view w) { return name.substr(at, w.size()) == w; });
            if (word == ClockWords.end()) {
                return std::nullopt;
            }
            at += word->size();
            continue;
        }
        if (at >= name.size()) {
            return std::nullopt;
        }
        const char c = name[at++];
        const std::size_t field = FieldLetters.find(wanted);
        if (field == std::string_view::npos) {
            if (c != wanted) {
                return std::nullopt;
            }
        } else if (IsDigit(c)) {
            fields[field] = fields[field] * 10 + (c - '0');
        } else {
            return std::nullopt;
        }
    }
    return at;
}

/// Takes " AM" or " PM" at `end` into the hour of `fields`, moving `end` past it; false when the
/// hour is no hour of a 12-hour clock. Nothing there leaves both as they are.
bool TakeMeridiem(std::string_view name, std::size_t& end, Fields& fields) {
    for (std::string_view space : MeridiemSpaces) {
        const std::string_view rest = name.substr(end);
        if (rest.substr(0, space.size()) != space) {
            continue;
        }
        const std::string_view word = rest.substr(space.size(), 2);
        if (word != "AM" && word != "PM") {
            continue;
        }
        if (fields[Hour] < 1 || fields[Hour] > 12) {
            return false;
        }
        fields[Hour] = fields[Hour] % 12 + (word == "PM" ? 12 : 0);
        end += space.size() + 2;
        return true;
    }
    return true;
}

/// The date of a shape matched at `at`, when it is delimited and real.
std::optional<std::string> DateAt(std::string_view name, std::size_t at, std::string_view shape) {
    Fields fields;
    const std::optional<std::size_t> matched = MatchShape(name, at, shape, fields);
    if (!matched) {
        return std::nullopt;
    }
    std::size_t end = *matched;
    const std::size_t beforeMeridiem = end;
    if (!TakeMeridiem(name, end, fields)) {
        return std::nullopt;
    }
    // Three digits of milliseconds may follow the seconds (PXL_20210101_101010123).
    if (end == beforeMeridiem && DigitAt(name, end) && DigitAt(name, end + 1) &&
        DigitAt(name, end + 2)) {
        end += 3;
    }
    if (DigitAt(name, end)) {
        return std::nullopt;
    }
    return DateTextOf(fields[Year], fields[Month], fields[Day], fields[Hour], fields[Minute],
                      fields[Second]);
}

}  // namespace

std::optional<std::string> NameDateText(std::string_view fileName) {
    const std::size_t slash = fileName.rfind('/');
    const std::string_view name =
        slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    for (std::size_t at = 0; at < name.size(); ++at) {
        if (!IsDigit(name[at]) || (at > 0 && IsDigit(name[at - 1]))) {
            continue;
        }
        for (std::string_view shape : Shapes) {
            if (std::optional<std::string> date = DateAt(name, at, shape)) {
                return date;
            }
        }
    }
    return std::nullopt;
}

}  // namespace tessavo::metadata
