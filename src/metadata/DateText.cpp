/*
 * Formats a seconds count as local date text through the platform's local-time conversion.
 */
#include "metadata/DateText.h"

#include <cstdio>
#include <ctime>

#include "platform/Clock.h"

namespace tessavo {

std::string LocalDateText(std::int64_t seconds) {
    const auto time = static_cast<time_t>(seconds);
    std::tm local{};
    // A time_t narrower than 64 bits changes the value in the cast, which counts as unconvertible,
    // the same as a failed local-time conversion.
    if (time != seconds || !platform::LocalTime(time, local)) {
        return {};
    }
    char text[64];
    std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

}  // namespace tessavo
