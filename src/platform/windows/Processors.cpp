#include "platform/Processors.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <thread>

#include "platform/windows/WinFiles.h"

namespace tessavo::platform {

unsigned UsableProcessors() {
    // The process's affinity mask covers its own processor group (up to 64 processors); when
    // it has not been narrowed, every active processor of every group counts, as Windows 11
    // runs the threads of one process on all groups.
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
        const auto mine = static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
        if (process != system) {
            return std::max(mine, 1u);
        }
        const DWORD all = ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
        return std::max({mine, static_cast<unsigned>(all), 1u});
    }
    return std::max(std::thread::hardware_concurrency(), 1u);
}

ThreadTimes::ThreadTimes() = default;

ThreadTimes::~ThreadTimes() = default;

ThreadTimes::Sample ThreadTimes::Now() const {
    Sample sample;
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    if (::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user)) {
        const auto ticks = [](const FILETIME& time) {
            return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
        };
        // FILETIME counts 100-nanosecond intervals.
        sample.Running = std::chrono::nanoseconds((ticks(kernel) + ticks(user)) * 100);
    }
    return sample;
}

}  // namespace tessavo::platform
