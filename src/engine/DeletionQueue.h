#pragma once

// Deletion of sources whose copies are written, on a thread of its own, so that flushing the
// disk, verifying the copies and removing the sources overlap the copying of the next files.

#include <condition_variable>
#include <cstddef>
#include <map>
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
/// of its batch is deleted. A thread is started at the first deletion, not before.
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
    void Work();
    static void Delete(const std::vector<Pending>& batch);
    static void VerifyAndRemove(const Pending& deletion,
                                const std::map<dev_t, std::string>& flushed);

    std::mutex m_mutex;
    /// Wakes the thread (a batch is ready, or everything is asked for, or the end).
    std::condition_variable m_ready;
    /// Wakes those that wait for the thread to take or finish a batch.
    std::condition_variable m_progress;
    std::vector<Pending> m_waiting;
    bool m_busy = false;
    /// Finish() waits: the thread takes whatever is waiting, however little.
    int m_finishing = 0;
    bool m_closing = false;
    std::thread m_worker;
};

}  // namespace tessavo
