/*
 * Wraps each system's reentrant local-time call; their argument orders and failure results differ.
 */
#include "platform/Clock.h"

namespace tessavo::platform {

bool LocalTime(std::time_t time, std::tm& local) {
#ifdef _WIN32
    return ::localtime_s(&local, &time) == 0;
#else
    return ::localtime_r(&time, &local) != nullptr;
#endif
}

}  // namespace tessavo::platform
