#pragma once

// Deletion of sources whose copies are written, on a thread of its own, so that flushing the
// disk, verifying the copies and removing the sources overlap the copying of the next files.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/SafeCopy.h"

namespace tessavo {

/// Sources waiting to be deleted once their copies are on disk. Deletions are carried out in
/// batches: every copy of a batch is flushed (one flush of each file system written, rather than
/// one per file), then each source is deleted only if its copy is still in place and
/// byte-identical and the source is still the file that was copied. When a flush fails, nothing
/// of its batch is deleted. Flushing a batch overlaps the deletions of the batches flushed
/// before. The threads are started at the first deletion, not before.
class DeletionQueue {
public:
    DeletionQueue() = default;
    DeletionQueue(const DeletionQueue&) = delete;
    DeletionQueue& operator=(const DeletionQueue&) = delete;
    /// Carries out every deletion still waiting (Finish), then ends the thread.
    ~DeletionQueue();

    /// Queues the deletion of `source` once `written` is known to hold it. `seen` is the source
    /// as it was copied. Blocks only when very many deletions are already waiting.
    void Add(std::string source, std::string written, const platform::FileIdentity& seen);

    /// Returns once every deletion queued so far has been carried out or refused.
    void Finish();

private:
    struct Pending {
        std::string Source;
        std::string Written;
        platform::FileIdentity Seen;
    };
    /// Deletions whose copies are flushed, with the file systems that were flushed for them.
    struct Flushed {
        std::vector<Pending> Deletions;
        std::map<dev_t, std::string> FileSystems;
        /// The first deletion no thread has taken up yet.
        std::size_t Next = 0;
    };
    /// Starts the removing threads and the flushing thread; `lock` holds m_mutex.
    void StartThreads(std::unique_lock<std::mutex>& lock);
    /// The flushing thread: takes the waiting deletions in batches and flushes their file
    /// systems, while the removing threads work through the batches flushed before.
    void FlushBatches();
    /// A removing thread: verifies and deletes the sources of flushed batches.
    void RemoveFlushed();
    static void VerifyAndRemove(const Pending& deletion,
                                const std::map<dev_t, std::string>& flushed);
    /// Nothing is waiting, being flushed, flushed or being removed; m_mutex held.
    bool Idle() const;

    std::mutex m_mutex;
    /// Wakes the flushing thread (a batch is ready, or everything is asked for, or the end).
    std::condition_variable m_ready;
    /// Wakes the removing threads (a batch is flushed, or the end).
    std::condition_variable m_flushedReady;
    /// Wakes those that wait for room or for the queue to drain.
    std::condition_variable m_progress;
    std::vector<Pending> m_waiting;
    bool m_flushing = false;
    std::deque<std::shared_ptr<Flushed>> m_flushed;
    /// Flushed deletions not yet carried out, across m_flushed.
    std::size_t m_flushedCount = 0;
    /// Deletions taken up by removing threads and not finished.
    std::size_t m_removing = 0;
    /// Finish() waits: the thread takes whatever is waiting, however little.
    int m_finishing = 0;
    bool m_closing = false;
    std::vector<std::thread> m_threads;
};

}  // namespace tessavo
