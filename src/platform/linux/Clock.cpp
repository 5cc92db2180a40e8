/*
 * Fills local calendar fields for a time via localtime_r; false on failure.
 */
#include "platform/Clock.h"

namespace tessavo::platform {

bool LocalTime(std::time_t time, std::tm& local) {
    return ::localtime_r(&time, &local) != nullptr;
}

}  // namespace tessavo::platform
