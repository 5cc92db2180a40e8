#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/ExifData.h"

namespace tessavo {

class Settings;

/// Collects the records of listed files on worker threads and hands them back in the order the
/// files were submitted, so that the result is the same as collecting them one by one. Each file
/// is read with the options of the settings object as they are when its turn comes.
class Collector {
public:
    /// Starts `threads` workers (at least one). `settings` must outlive the collector.
    Collector(const Settings& settings, unsigned threads);
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;
    /// Stops the workers; files not yet handed back are dropped.
    ~Collector();

    /// Queues a listed path. When `collect` is false (a repeated path) it is only passed through.
    void Submit(std::string path, bool collect);

    /// Files submitted and not yet handed back.
    std::size_t Pending() const;

    /// Waits for the oldest file not yet handed back and returns its record, or nothing when it
    /// was not to be collected or is not a regular file (a folder, a FIFO, a vanished file are
    /// passed over). Rethrows an error a worker met on that file. Pending() must be non-zero.
    std::optional<ExifData> Next();

    /// Workers worth starting on this machine.
    static unsigned DefaultThreads();

private:
    struct Slot {
        std::string Path;
        bool Collect = false;
        bool Done = false;
        std::optional<ExifData> Record;
        std::exception_ptr Error;
    };

    void Work();

    const Settings& m_settings;
    mutable std::mutex m_mutex;
    std::condition_variable m_queued;
    std::condition_variable m_done;
    /// Submitted files not yet handed back; references stay valid while others are added.
    std::deque<Slot> m_slots;
    /// Sequence numbers: files handed back, and files claimed by a worker.
    std::size_t m_consumed = 0;
    std::size_t m_claimed = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

}  // namespace tessavo
