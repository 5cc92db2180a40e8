#include "platform/Clock.h"

#include "platform/windows/WinFiles.h"

namespace tessavo::platform {
namespace {

/// Days before the first of each month in a year that is not a leap year.
constexpr int DaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

}  // namespace

bool LocalTime(std::time_t time, std::tm& local) {
    // The C runtime's localtime_s applies this year's daylight-saving rule to every year and
    // refuses times before 1970. The system's own conversion with the rules of the time zone in
    // force in the year of `time` shows a photo's file time at the hour its clock showed. (The
    // rules of the year are asked for first, rather than through
    // SystemTimeToTzSpecificLocalTimeEx, which Wine lacks.)
    const FILETIME utcFile = windows::FileTimeOf(timespec{time, 0});
    SYSTEMTIME utc{};
    SYSTEMTIME there{};
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    TIME_ZONE_INFORMATION rules{};
    if (::GetDynamicTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID ||
        !::FileTimeToSystemTime(&utcFile, &utc) ||
        !::GetTimeZoneInformationForYear(utc.wYear, &zone, &rules) ||
        !::SystemTimeToTzSpecificLocalTime(&rules, &utc, &there)) {
        return false;
    }
    local = std::tm{};
    local.tm_year = there.wYear - 1900;
    local.tm_mon = there.wMonth - 1;
    local.tm_mday = there.wDay;
    local.tm_hour = there.wHour;
    local.tm_min = there.wMinute;
    local.tm_sec = there.wSecond;
    local.tm_wday = there.wDayOfWeek;
    const bool leap = (there.wYear % 4 == 0 && there.wYear % 100 != 0) || there.wYear % 400 == 0;
    local.tm_yday =
        DaysBeforeMonth[local.tm_mon] + (leap && local.tm_mon > 1 ? 1 : 0) + there.wDay - 1;
    local.tm_isdst = -1;
    return true;
}

}  // namespace tessavo::platform
