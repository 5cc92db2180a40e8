#pragma once

// Date texts: 19 characters shaped like 2012:05:04 21:49:19, the one form in which the engine
// passes capture dates around.

#include <cstdint>
#include <string>

namespace tessavo {

/// `seconds` since 1970-01-01 UTC as local time by the time-zone rules in force at that moment
/// (a summer date keeps its day when the sort runs in winter), as a date text; empty when it
/// cannot be converted.
std::string LocalDateText(std::int64_t seconds);

}  // namespace tessavo
