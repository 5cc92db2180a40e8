/*
 * Owns a vector of std::thread. Start appends named threads until the system refuses one, and Join
 * waits for all of them and empties the set. Move assignment and the destructor join first, so no
 * joinable thread is ever dropped.
 */
#include "platform/WorkerThreads.h"

#include <system_error>

namespace tessavo::platform {

WorkerThreads& WorkerThreads::operator=(WorkerThreads&& other) noexcept {
    if (this != &other) {
        // Replacing or destroying a joinable std::thread calls std::terminate, so the held threads
        // are joined first.
        Join();
        m_threads = std::move(other.m_threads);
        other.m_threads.clear();
    }
    return *this;
}

std::size_t WorkerThreads::Start(std::string_view name, std::size_t count,
                                 const std::function<void()>& work) {
    std::size_t started = 0;
    for (; started < count; ++started) {
        try {
            // The std::thread constructor throws system_error when the system cannot create a
            // thread; the loop stops there, and `started` counts the threads already running.
            m_threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
        // A thread is named only after it was created, so a refused one is never named.
        NameThread(m_threads.back(), name);
    }
    return started;
}

void WorkerThreads::Join() {
    for (std::thread& thread : m_threads) {
        if (thread.joinable()) {
            thread.join();
        }
    }
    m_threads.clear();
}

}  // namespace tessavo::platform
