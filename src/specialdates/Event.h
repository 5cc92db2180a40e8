#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessavo {

/// One special date: a named day (a birthday, New Year) whose photos get a folder of its own.
/// A plain copyable record; no field is checked or normalised (a 31st of February stays one).
struct Event {
    Event() = default;
    Event(std::string name, std::int32_t day, std::int32_t month, std::int32_t year, bool periodic);

    /// The name as UTF-8 bytes; it becomes a folder name.
    std::string Name;
    std::int32_t Day = 0;
    std::int32_t Month = 0;
    /// The year of the date; for a periodic date the first year in which it counts.
    std::int32_t Year = 0;
    /// The date comes back every year from Year on.
    bool Periodic = false;

    friend bool operator==(const Event&, const Event&) = default;
};

/// The length of a line of events.list without its line end.
inline constexpr std::size_t EventLineLength = 213;
/// The width of the name column: 200 bytes of UTF-8 (200 Latin or 100 Cyrillic letters).
inline constexpr std::size_t EventNameBytes = 200;

/// True when `event` fits the columns of its line unchanged: a name of at most 200 bytes, Day
/// and Month in -9..99 and Year in -999..9999. The special-date dialog refuses other values at
/// entry; FormatEventLine makes them fit.
bool EventFitsColumns(const Event& event);

/// `name` made to fit the name column: unchanged when it has at most 200 bytes; otherwise
/// without the blanks and control bytes around it and then cut at the last UTF-8 character
/// boundary within 200 bytes, so that no character is split.
std::string_view FitEventName(std::string_view name);

/// The line of `event` in events.list, without line end: exactly 213 bytes shaped by
/// "%200s:%2d:%2d:%4d:%d" (the name right-aligned in 200 bytes, then day, month, year and 0 or
/// 1 for Periodic). The columns never shift: a longer name is cut by FitEventName, and a number
/// too wide for its column is clamped to the nearest value that fits (Day and Month to -9..99,
/// Year to -999..9999), which keeps the record and its matches for every date a capture date
/// can hold. A line feed inside the name is written as a blank, so the record stays one line.
std::string FormatEventLine(const Event& event);

/// Reads one line of events.list (without its line end) into `event`. Returns false, leaving
/// `event` unchanged, when the line is shorter than 213 bytes or one of its number columns (day
/// at bytes 201-202, month 204-205, year 207-210, periodic 212) is not an integer: optional
/// bytes of value 32 or less around it, an optional sign, then decimal digits only. The name is
/// bytes 0-199 without the bytes of value 32 or less around it; the separator bytes and
/// anything after byte 212 are ignored; any periodic value other than 0 means periodic. A line
/// shifted by a byte-order mark therefore fails (its year column holds a colon).
bool ParseEventLine(std::string_view line, Event& event);

/// The name of the first record of `events`, in list order, that falls on the date: a periodic
/// record on its day and month in its own year and every later year, any other record on its
/// exact date. Nothing when none does.
std::optional<std::string> FindSpecialDate(const std::vector<Event>& events, int day, int month,
                                           int year);

}  // namespace tessavo
