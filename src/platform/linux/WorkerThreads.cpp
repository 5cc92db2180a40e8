#include "platform/WorkerThreads.h"

#include <pthread.h>

#include <string>
#include <system_error>

namespace tessavo::platform {
namespace {

// The longest thread name the system keeps, without its terminating zero.
constexpr std::size_t MaxNameLength = 15;

void Name(pthread_t thread, std::string_view name) {
    const std::string shortened(name.substr(0, MaxNameLength));
    ::pthread_setname_np(thread, shortened.c_str());
}

}  // namespace

WorkerThreads& WorkerThreads::operator=(WorkerThreads&& other) noexcept {
    if (this != &other) {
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
            m_threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
        Name(m_threads.back().native_handle(), name);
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

void NameThisThread(std::string_view name) {
    Name(::pthread_self(), name);
}

}  // namespace tessavo::platform
