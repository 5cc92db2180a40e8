#include "platform/Processors.h"

#include <algorithm>
#include <bit>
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

}  // namespace tessavo::platform
