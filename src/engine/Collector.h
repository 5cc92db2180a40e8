#pragma once

#include <atomic>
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
#include "engine/MediaKinds.h"
#include "platform/WorkerThreads.h"

namespace tessavo {

struct CaptureDateOptions;
class Settings;
namespace platform {
class CompanionFinder;
}

/// Builds the record of one listed file: its size, kind (a video when `tables` say so),
/// companion and capture date (dated by AssignCaptureDate with `options`). `finder` remembers
/// folders between calls.
ExifData CollectFile(const std::string& path, const CaptureDateOptions& options, MediaTables tables,
                     platform::CompanionFinder* finder = nullptr);

/// CollectFile for an item of the source list: nothing when the item is not a regular file (a
/// folder or a FIFO, which the job passes over), or when it cannot be seen at all (it does not
/// exist, a dangling link, a folder on its way that cannot be searched): `unreadable` (when
/// given) then says why. A regular file that cannot be opened is collected with size 0, so
/// that its failure shows in its copy.
std::optional<ExifData> CollectListedFile(const std::string& path,
                                          const CaptureDateOptions& options, MediaTables tables,
                                          platform::CompanionFinder* finder = nullptr,
                                          std::string* unreadable = nullptr);

/// Collects the records of listed files on worker threads and hands them back in the order the
/// files were submitted, so that the result is the same as collecting them one by one. Workers
/// take the settings object's options when they take up a run of queued files; a change made
/// meanwhile applies from the next run on.
///
/// A worker that spends most of its time waiting rather than working (files that are not in
/// the system's cache, read from a disk that answers many reads at once better than one by
/// one) has more workers started, up to `maxThreads`.
class Collector {
public:
    /// Workers at most while the reads wait on the disk.
    static constexpr unsigned MaxThreads = 16;

    /// Starts `threads` workers (at least one), and more up to `maxThreads` (never fewer than
    /// `threads`) while they mostly wait. `settings` must outlive the collector.
    Collector(const Settings& settings, unsigned threads, unsigned maxThreads = MaxThreads);
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;
    /// Stops the workers (each finishes the file in its hands); files not yet handed back are
    /// dropped.
    ~Collector();

    /// Queues a listed path. When `collect` is false (a repeated path) it is only passed through.
    /// Idle workers are woken once a few files are queued, or when Next() has to wait.
    void Submit(std::string path, bool collect);

    /// Workers started so far.
    unsigned Threads() const;

    /// Files submitted and not yet handed back.
    std::size_t Pending() const;

    /// Waits for the oldest file not yet handed back and returns its record, or nothing when it
    /// was not to be collected, is not a regular file (a folder or a FIFO is passed over) or
    /// cannot be seen (see CollectListedFile; `unreadable`, when given, then says why and is
    /// empty otherwise). Rethrows an error a worker met on that file. Pending() must be
    /// non-zero.
    std::optional<ExifData> Next(std::string* unreadable = nullptr);

    /// Workers worth starting on this machine.
    static unsigned DefaultThreads();

private:
    struct Slot {
        std::string Path;
        bool Collect = false;
        std::optional<ExifData> Record;
        /// Why the file could not be seen; empty when it could.
        std::string Unreadable;
        std::exception_ptr Error;
        /// Set by the worker once Record and Error are written; read by the job without the lock.
        std::atomic<bool> Done = false;
    };

    void Work();
    /// True when a worker sleeps while queued files wait unclaimed. m_mutex must be held.
    bool WorkersToWake() const;
    /// Doubles the workers, up to m_maxThreads. m_mutex must be held.
    void AddWorkers();

    const Settings& m_settings;
    /// Workers started, and at most (under m_mutex).
    unsigned m_threadCount = 0;
    unsigned m_maxThreads;
    mutable std::mutex m_mutex;
    std::condition_variable m_queued;
    std::condition_variable m_done;
    /// Submitted files not yet handed back; references stay valid while others are added and
    /// older ones removed, so workers fill their slots without the lock.
    std::deque<Slot> m_slots;
    /// Sequence numbers: files handed back, and files claimed by a worker (under m_mutex).
    std::size_t m_consumed = 0;
    std::size_t m_claimed = 0;
    /// Workers waiting for files (under m_mutex).
    unsigned m_idle = 0;
    /// The sequence number Next() sleeps on, or NobodyWaits.
    static constexpr std::size_t NobodyWaits = static_cast<std::size_t>(-1);
    std::atomic<std::size_t> m_awaited = NobodyWaits;
    std::atomic<bool> m_stopping = false;
    platform::WorkerThreads m_workers;
};

}  // namespace tessavo
