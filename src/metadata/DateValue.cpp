/*
 * Checks date texts in Exif and ISO 8601 shapes and rebuilds them as "2012:05:04 21:49:19". The
 * two parsers check only separators and what follows the seconds. Every number is read with
 * DigitsAt, which gives -1 for a short or non-digit field. DateTextOf then refuses -1 along with
 * any impossible calendar value, so one range check covers both malformed and nonexistent dates.
 */
#include "metadata/DateValue.h"

#include <cstdio>

namespace tessavo::metadata {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLeapYear(int year) {
    // 2000 is a leap year, but 1900 is not, so "1900:02:29" is refused.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is already known to be 1 to 12 here, because DateTextOf tests it before calling,
    // so the table index stays inside.
    return month == 2 && IsLeapYear(year) ? 29 : Days[month - 1];
}

/// What may follow the seconds: fractions, a zone ("Z", "+02:00", "+0200"), then blanks and
/// zero bytes.
bool IsAcceptableTail(std::string_view tail) {
    std::size_t i = 0;
    // A fraction needs at least one digit: ".5Z" passes, ".Z" does not.
    if (i < tail.size() && (tail[i] == '.' || tail[i] == ',')) {
        ++i;
        const std::size_t digits = i;
        while (i < tail.size() && IsDigit(tail[i])) {
            ++i;
        }
        if (i == digits) {
            return false;
        }
    }
    if (i < tail.size() && tail[i] == 'Z') {
        ++i;
    } else if (i < tail.size() && (tail[i] == '+' || tail[i] == '-')) {
        ++i;
        // Both "+02:00" and "+0200" pass; "+2" and "+02" are refused, since both pairs of digits
        // are required.
        if (DigitsAt(tail, i, 2) < 0) {
            return false;
        }
        i += 2;
        if (i < tail.size() && tail[i] == ':') {
            ++i;
        }
        if (DigitsAt(tail, i, 2) < 0) {
            return false;
        }
        i += 2;
    }
    // Only blanks and zero bytes may remain, so ".5+02:00  " passes and "12:00:00 PM" fails.
    for (; i < tail.size(); ++i) {
        if (tail[i] != ' ' && tail[i] != '\0' && tail[i] != '\t' && tail[i] != '\r' &&
            tail[i] != '\n') {
            return false;
        }
    }
    return true;
}

}  // namespace

int DigitsAt(std::string_view text, std::size_t at, std::size_t count) {
    // This is written as a subtraction so that `at + count` cannot wrap.
    if (at > text.size() || count > text.size() - at) {
        return -1;
    }
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!IsDigit(text[i])) {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

std::optional<std::string> DateTextOf(int year, int month, int day, int hour, int minute,
                                      int second) {
    // A -1 from DigitsAt fails these lower bounds. The 1800 floor also refuses the all-zero
    // "0000:00:00 00:00:00".
    if (year < 1800 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59) {
        return std::nullopt;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", year, month, day, hour,
                  minute, second);
    return std::string(text);
}

std::optional<std::string> ExifDateText(std::string_view text) {
    if (text.size() < 19) {
        return std::nullopt;
    }
    // Both date separators must match, so "2012-05:04" is refused.
    const char dateSeparator = text[4];
    if ((dateSeparator != ':' && dateSeparator != '-') || text[7] != dateSeparator ||
        (text[10] != ' ' && text[10] != 'T') || text[13] != ':' || text[16] != ':' ||
        !IsAcceptableTail(text.substr(19))) {
        return std::nullopt;
    }
    return DateTextOf(DigitsAt(text, 0, 4), DigitsAt(text, 5, 2), DigitsAt(text, 8, 2),
                      DigitsAt(text, 11, 2), DigitsAt(text, 14, 2), DigitsAt(text, 17, 2));
}

std::optional<std::string> IsoDateText(std::string_view text) {
    // Only trailing zero bytes are trimmed, not leading ones; the positions below are counted from
    // the first non-blank character.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) {
        text.remove_suffix(1);
    }
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    if (text.size() < 10 || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    const int year = DigitsAt(text, 0, 4);
    const int month = DigitsAt(text, 5, 2);
    const int day = DigitsAt(text, 8, 2);
    // "2013-09-23" is exactly 10 characters and means midnight of that day.
    if (text.size() == 10) {
        return DateTextOf(year, month, day, 0, 0, 0);
    }
    // Minutes are required ("2013-09-23T10" is refused), but seconds are optional.
    if (text[10] != 'T' || text.size() < 16 || text[13] != ':') {
        return std::nullopt;
    }
    const int hour = DigitsAt(text, 11, 2);
    const int minute = DigitsAt(text, 14, 2);
    int second = 0;
    std::size_t end = 16;
    // In "2013-09-23T10:09Z", position 16 is 'Z', so the seconds stay 0 and the tail "Z" is
    // checked from 16.
    if (text.size() > 16 && text[16] == ':') {
        if (text.size() < 19) {
            return std::nullopt;  // "10:09:" or "10:09:4": the seconds are cut short
        }
        second = DigitsAt(text, 17, 2);
        end = 19;
    }
    if (!IsAcceptableTail(text.substr(end))) {
        return std::nullopt;
    }
    return DateTextOf(year, month, day, hour, minute, second);
}

}  // namespace tessavo::metadata
