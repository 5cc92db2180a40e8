#pragma once

// Deletion of sources whose copies are written, on threads of its own (one that flushes, a few
// that verify and remove), so that flushing the disk, verifying the copies and removing the
// sources overlap the copying of the next files.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/JobJournal.h"
#include "platform/SafeCopy.h"
#include "platform/WorkerThreads.h"

namespace tessavo {

/// A source that was kept although its deletion was asked for, and why.
struct DeletionFailure {
    std::string Source;
    std::string Reason;
};

/// Sources waiting to be deleted once their copies are on disk. Deletions are carried out in
/// batches: every copy of a batch is flushed (one flush of each file system written, rather than
/// one per file), then each source is deleted only if its copy is still in place and
/// byte-identical and the source is still the file that was copied. When a flush fails, nothing
/// of its batch is deleted. Flushing a batch overlaps the deletions of the batches flushed
/// before. The threads are started at the first deletion, not before.
///
/// A file found in place (not copied by the job) may itself be a source of the job when the
/// result folder overlaps the sources. So that no content is ever removed from its last place,
/// a source is removed only while the copy it relies on is neither being removed nor removed,
/// and never once another deletion relies on it: each such decision is taken under one lock for
/// the whole queue, and a source removed is no longer relied upon by anyone.
class DeletionQueue {
public:
    /// How the copy a deletion relies on came to be.
    enum class Origin {
        /// This job wrote it: no source of the job can be that file.
        Copied,
        /// It was already in place: it may be another source of the job.
        FoundInPlace,
    };

    DeletionQueue() = default;
    DeletionQueue(const DeletionQueue&) = delete;
    DeletionQueue& operator=(const DeletionQueue&) = delete;
    /// Carries out every deletion still waiting (Finish), then ends its threads.
    ~DeletionQueue();

    /// Queues the deletion of `source` once `written` is known to hold it. `seen` is the source
    /// as it was copied. Blocks only when very many deletions are already waiting.
    void Add(std::string source, std::string written, const platform::FileIdentity& seen,
             Origin origin = Origin::Copied);

    /// The journal that hears of each deletion before it is made, and of each refused. Set
    /// before the first Add; must outlive the queue.
    void SetJournal(JobJournal* journal) { m_journal = journal; }

    /// Returns once every deletion queued so far has been carried out or refused.
    void Finish();

    /// The sources kept since the last call for a reason the user must hear of (the source
    /// changed after it was copied, its copy is missing or differs, a flush or the removal
    /// failed). Sources kept because they are their own copy, or because another kept source
    /// relies on them, are not failures. Any thread.
    std::vector<DeletionFailure> TakeFailures();
    /// True when TakeFailures has something to give.
    bool HasFailures() const { return m_failureCount.load() > 0; }

private:
    using FileKey = std::pair<std::uint64_t, std::uint64_t>;
    struct Pending {
        std::string Source;
        std::string Written;
        platform::FileIdentity Seen;
        Origin How = Origin::Copied;
    };
    /// Deletions whose copies are flushed, with the file systems that were flushed for them.
    struct Flushed {
        std::vector<Pending> Deletions;
        std::map<std::uint64_t, std::string> FileSystems;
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
    void VerifyAndRemove(const Pending& deletion,
                         const std::map<std::uint64_t, std::string>& flushed);
    enum class Decision { Remove, Keep, CopyGone };
    /// Decides under m_decisionMutex whether `source` may be removed, relying on the file
    /// `written` (as seen when it was compared). Remove: `source` is claimed for removal until
    /// Unclaim. Keep: another deletion relies on `source`. CopyGone: `written` is no longer
    /// that file, or is being removed.
    Decision Claim(const platform::FileIdentity& source, const std::string& writtenPath,
                   const platform::FileIdentity& written);
    /// Ends the claim on `source`, removed or not.
    void Unclaim(const platform::FileIdentity& source);
    void Fail(const std::string& source, std::string reason);
    /// Fail, where memory may have run out: a failure that cannot be recorded is dropped.
    void FailQuietly(const std::string& source, const char* reason) noexcept;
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
    platform::WorkerThreads m_threads;
    JobJournal* m_journal = nullptr;

    /// Guards the decisions to remove, across the removing threads.
    std::mutex m_decisionMutex;
    /// Files found in place that a deletion relies on: never removed by this queue.
    std::set<FileKey> m_reliedOn;
    /// Sources being removed now.
    std::set<FileKey> m_claimed;

    mutable std::mutex m_failureMutex;
    std::vector<DeletionFailure> m_failures;
    std::atomic<std::size_t> m_failureCount{0};
};

}  // namespace tessavo
