#include "platform/Processors.h"

#include <fcntl.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <thread>

namespace tessavo::platform {

unsigned UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) == 0) {
        return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
    }
    return std::max(std::thread::hardware_concurrency(), 1u);
}

// The scheduler's account of a thread: nanoseconds run, nanoseconds spent waiting for a
// processor, and the number of times it ran. Kernels without scheduler statistics lack it.
ThreadTimes::ThreadTimes()
    : m_account(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}

ThreadTimes::~ThreadTimes() {
    if (m_account >= 0) {
        ::close(m_account);
    }
}

ThreadTimes::Sample ThreadTimes::Now() const {
    Sample sample;
    char text[96];
    const ssize_t length = m_account >= 0 ? ::pread(m_account, text, sizeof text - 1, 0) : -1;
    unsigned long long running = 0;
    unsigned long long ready = 0;
    if (length > 0) {
        text[length] = '\0';
        if (std::sscanf(text, "%llu %llu", &running, &ready) == 2) {
            sample.Running = std::chrono::nanoseconds(running);
            sample.Ready = std::chrono::nanoseconds(ready);
            return sample;
        }
    }
    timespec used{};
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used) == 0) {
        sample.Running = std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
    }
    return sample;
}

}  // namespace tessavo::platform
