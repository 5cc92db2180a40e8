#pragma once

// The calendar time of a moment, the same way on every system (localtime_r is POSIX only).

#include <ctime>

namespace tessavo::platform {

/// Fills `local` with `time` in the local time zone. False when the system cannot (a time
/// beyond what it can represent).
bool LocalTime(std::time_t time, std::tm& local);

}  // namespace tessavo::platform
