#pragma once

// Copies of the files to be placed next, made on worker threads while the job's thread
// publishes the copies before them.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/ExifData.h"
#include "platform/SafeCopy.h"
#include "platform/WorkerThreads.h"

namespace tessavo {

/// A copy of a record's file made ahead, in the folder it was made for. Empty when none was
/// made (the destination could not be had, or the copy failed: placement meets the failure
/// again and reports it).
struct AheadCopy {
    std::string Folder;
    platform::PreparedCopy Copy;
};

/// Workers that prepare the copies of announced records in the order announced. The job's
/// thread takes them back in that order; while it waits for one it prepares the next itself.
/// The workers start at the first announcement.
class CopyAhead {
public:
    /// Prepares the copy of `record` below `resultDirectory`; called on the workers.
    using PrepareFunction =
        std::function<AheadCopy(const ExifData& record, const std::string& resultDirectory)>;

    explicit CopyAhead(PrepareFunction prepare) : m_prepare(std::move(prepare)) {}
    CopyAhead(const CopyAhead&) = delete;
    CopyAhead& operator=(const CopyAhead&) = delete;
    ~CopyAhead() { Stop(); }

    /// True when Announce would take another record: never once stopped. Refills in runs: once
    /// half of the records are taken, up to the full depth again, so that idle workers are
    /// woken once for a run, not once for each record.
    bool Wants();

    /// Queues `record` after those announced before.
    void Announce(const ExifData& record, const std::string& resultDirectory);

    /// The copy made for the announced record at the front, if it is `source`, once its
    /// preparation is over; nothing when it is not, or when no worker has taken it up yet (it
    /// is then dropped: the caller copies the file itself).
    std::optional<AheadCopy> Take(const std::string& source);

    /// Stops for good, dropping every copy made ahead (an unnamed copy vanishes, a named one is
    /// removed). False when it held none.
    bool Stop();

private:
    struct Entry;
    void Run();
    /// The first announced record no thread has taken up; m_mutex held.
    std::shared_ptr<Entry> FirstWaiting() const;
    /// Prepares `entry`, claimed under `lock`, with the lock released meanwhile.
    void PrepareClaimed(std::unique_lock<std::mutex>& lock, Entry& entry);

    PrepareFunction m_prepare;
    std::mutex m_mutex;
    /// Workers wait here for records to prepare.
    std::condition_variable m_work;
    /// The thread taking the records waits here for the copy at the front.
    std::condition_variable m_done;
    std::deque<std::shared_ptr<Entry>> m_entries;
    bool m_stopped = false;
    bool m_refilling = false;
    int m_idleWorkers = 0;
    bool m_takerWaiting = false;
    platform::WorkerThreads m_workers;
};

}  // namespace tessavo
