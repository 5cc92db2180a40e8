#pragma once

// The threads of the program's pools: each named, so that top -H, ps -L and a debugger show
// what it is for, and each joined by its owner, so that none outlives the object it works for.

#include <cstddef>
#include <functional>
#include <string_view>
#include <thread>
#include <vector>

namespace tessavo::platform {

/// A set of named threads, each running the function it was started with. Join, or the
/// destructor, waits for all of them; the owner tells them to return first.
class WorkerThreads {
public:
    WorkerThreads() = default;
    WorkerThreads(WorkerThreads&&) noexcept = default;
    /// Joins the threads held, then takes `other`'s.
    WorkerThreads& operator=(WorkerThreads&& other) noexcept;
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;
    ~WorkerThreads() { Join(); }

    /// Starts up to `count` more threads named `name` (the system keeps its first 15 bytes),
    /// each running `work`. Returns how many started: fewer when the system refuses a thread,
    /// and the caller goes on with those (or, with none, without).
    std::size_t Start(std::string_view name, std::size_t count, const std::function<void()>& work);

    /// Waits until every thread has returned; the set is empty afterwards.
    void Join();

    std::size_t Size() const { return m_threads.size(); }
    bool Empty() const { return m_threads.empty(); }

private:
    std::vector<std::thread> m_threads;
};

/// Names the calling thread (the system keeps the first 15 bytes).
void NameThisThread(std::string_view name);

/// Names `thread`, as NameThisThread names the calling one.
void NameThread(std::thread& thread, std::string_view name);

}  // namespace tessavo::platform
