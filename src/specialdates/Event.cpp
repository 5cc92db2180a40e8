#include "specialdates/Event.h"
#include "platform/TextRules.h"

#include <algorithm>
#include <charconv>

namespace tessavo {
namespace {

// Column positions of a line, from byte 0.
constexpr std::size_t DayColumn = 201;
constexpr std::size_t MonthColumn = 204;
constexpr std::size_t YearColumn = 207;
constexpr std::size_t PeriodicColumn = 212;

/// A decimal integer of a column, blanks around it allowed.
std::optional<std::int32_t> ParseColumn(std::string_view column) {
    column = platform::TrimSpaceAndControls(column);
    bool negative = false;
    if (!column.empty() && (column.front() == '+' || column.front() == '-')) {
        negative = column.front() == '-';
        column.remove_prefix(1);
    }
    if (column.empty()) {
        return std::nullopt;
    }
    std::int32_t value = 0;
    for (const char c : column) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');  // at most four digits: no overflow
    }
    return negative ? -value : value;
}

/// Writes `value` right-aligned into the `width` bytes of `line` at `column`.
void PutNumber(std::string& line, std::size_t column, std::size_t width, std::int32_t value) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    const auto length = static_cast<std::size_t>(result.ptr - buffer);
    std::copy(buffer, result.ptr,
              line.begin() + static_cast<std::ptrdiff_t>(column + width - length));
}

}  // namespace

Event::Event(std::string name, std::int32_t day, std::int32_t month, std::int32_t year,
             bool periodic)
    : Name(std::move(name)), Day(day), Month(month), Year(year), Periodic(periodic) {}

bool EventFitsColumns(const Event& event) {
    return event.Name.size() <= EventNameBytes && event.Day >= -9 && event.Day <= 99 &&
           event.Month >= -9 && event.Month <= 99 && event.Year >= -999 && event.Year <= 9999;
}

std::string_view FitEventName(std::string_view name) {
    if (name.size() <= EventNameBytes) {
        return name;
    }
    // The blanks around a name are lost on reading anyway; dropping them first keeps more of it.
    name = platform::TrimSpaceAndControls(name);
    if (name.size() <= EventNameBytes) {
        return name;
    }
    std::size_t cut = EventNameBytes;
    // Byte `cut` is the first one left out; while it continues a character, that character
    // started earlier and goes too. A UTF-8 character has at most three continuation bytes.
    for (int steps = 0;
         steps < 3 && cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80; ++steps) {
        --cut;
    }
    return name.substr(0, cut);
}

std::string FormatEventLine(const Event& event) {
    std::string line(EventLineLength, ' ');
    const std::string_view name = FitEventName(event.Name);
    const auto nameStart = static_cast<std::ptrdiff_t>(EventNameBytes - name.size());
    std::replace_copy(name.begin(), name.end(), line.begin() + nameStart, '\n', ' ');
    line[EventNameBytes] = ':';
    PutNumber(line, DayColumn, 2, std::clamp(event.Day, -9, 99));
    line[DayColumn + 2] = ':';
    PutNumber(line, MonthColumn, 2, std::clamp(event.Month, -9, 99));
    line[MonthColumn + 2] = ':';
    PutNumber(line, YearColumn, 4, std::clamp(event.Year, -999, 9999));
    line[YearColumn + 4] = ':';
    line[PeriodicColumn] = event.Periodic ? '1' : '0';
    return line;
}

bool ParseEventLine(std::string_view line, Event& event) {
    if (line.size() < EventLineLength) {
        return false;
    }
    const auto day = ParseColumn(line.substr(DayColumn, 2));
    const auto month = ParseColumn(line.substr(MonthColumn, 2));
    const auto year = ParseColumn(line.substr(YearColumn, 4));
    const auto periodic = ParseColumn(line.substr(PeriodicColumn, 1));
    if (!day || !month || !year || !periodic) {
        return false;
    }
    event = Event(std::string(platform::TrimSpaceAndControls(line.substr(0, EventNameBytes))), *day,
                  *month, *year, *periodic != 0);
    return true;
}

std::optional<std::string> FindSpecialDate(const std::vector<Event>& events, int day, int month,
                                           int year) {
    for (const Event& event : events) {
        if (event.Day != day || event.Month != month) {
            continue;
        }
        if (event.Year == year || (event.Periodic && event.Year <= year)) {
            return event.Name;
        }
    }
    return std::nullopt;
}

}  // namespace tessavo
