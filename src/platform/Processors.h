#pragma once

// How many processors this process may use, and how a thread spends its time.

#include <chrono>

namespace tessavo::platform {

/// The processors this process may run on (its affinity mask, as narrowed by `taskset` or a
/// container), at least 1. Worker threads are sized by it rather than by the processors the
/// machine has.
unsigned UsableProcessors();

/// How the thread that made it spends its time: running on a processor, or ready to run and
/// waiting for one. The rest of the time that passes it sleeps: on the disk, a lock or a
/// condition. Only that thread may read it.
class ThreadTimes {
public:
    struct Sample {
        std::chrono::nanoseconds Running{};
        /// Zero where the system does not tell it (Windows).
        std::chrono::nanoseconds Ready{};
    };

    ThreadTimes();
    ~ThreadTimes();
    ThreadTimes(const ThreadTimes&) = delete;
    ThreadTimes& operator=(const ThreadTimes&) = delete;

    /// The totals since the thread started (Windows counts them in its clock ticks, about 16 ms).
    Sample Now() const;

private:
    /// The system's account of the thread, where it keeps one (Linux).
    int m_account = -1;
};

}  // namespace tessavo::platform
