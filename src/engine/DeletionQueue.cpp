#include "engine/DeletionQueue.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <system_error>

#include "engine/FileCompare.h"
#include "engine/JournalFormat.h"
#include "platform/FileSystem.h"

namespace tessavo {
namespace {

// The flushing thread waits for this many deletions before it flushes the disk. While it flushes,
// new ones gather, so that a slow disk gets fewer and larger batches.
constexpr std::size_t BatchSize = 512;
// Beyond this many waiting deletions the job waits for the threads, and beyond this many flushed
// ones the flushing thread waits, so that memory stays bounded.
constexpr std::size_t MaxWaiting = 16384;
// Threads that verify and delete the sources of flushed batches. Removing a file can wait for the
// disk (some file systems discard the freed blocks before the removal returns); those waits overlap
// across threads, and verifying reads copies that are still in memory.
constexpr unsigned DeletingThreads = 8;

}  // namespace

DeletionQueue::~DeletionQueue() {
    if (m_threads.Empty()) {
        return;
    }
    Finish();
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_ready.notify_all();
    m_flushedReady.notify_all();
    m_threads.Join();
}

void DeletionQueue::Add(std::string source, std::string written, const platform::FileIdentity& seen,
                        Origin origin) {
    std::unique_lock lock(m_mutex);
    if (m_threads.Empty()) {
        StartThreads(lock);
    }
    m_progress.wait(lock, [this] { return m_waiting.size() < MaxWaiting; });
    m_waiting.push_back({std::move(source), std::move(written), seen, origin});
    const bool wake = !m_flushing && m_waiting.size() >= BatchSize;
    lock.unlock();
    if (wake) {
        m_ready.notify_one();
    }
}

void DeletionQueue::StartThreads(std::unique_lock<std::mutex>& lock) {
    // The removing threads first: without one, nothing is started and the caller keeps its
    // sources; fewer than asked do the same work.
    const auto refused = [](const char* what) {
        return std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                 what);
    };
    if (m_threads.Start("tessavo-delete", DeletingThreads, [this] { RemoveFlushed(); }) == 0) {
        throw refused("no thread to delete the sources");
    }
    if (m_threads.Start("tessavo-flush", 1, [this] { FlushBatches(); }) == 0) {
        m_closing = true;
        lock.unlock();
        m_flushedReady.notify_all();
        m_threads.Join();
        lock.lock();
        m_closing = false;
        throw refused("no thread to flush the copies");
    }
}

bool DeletionQueue::Idle() const {
    return m_waiting.empty() && !m_flushing && m_flushedCount == 0 && m_removing == 0;
}

void DeletionQueue::Finish() {
    std::unique_lock lock(m_mutex);
    if (m_threads.Empty()) {
        return;
    }
    ++m_finishing;
    m_ready.notify_one();
    m_progress.wait(lock, [this] { return Idle(); });
    --m_finishing;
}

void DeletionQueue::FlushBatches() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        // A new batch is taken only while the flushed ones waiting to be carried out stay
        // few enough, so that memory stays bounded when removing is slow.
        m_ready.wait(lock, [this] {
            return m_closing ||
                   (m_flushedCount < MaxWaiting &&
                    (m_waiting.size() >= BatchSize || (m_finishing > 0 && !m_waiting.empty())));
        });
        if (m_closing && m_waiting.empty()) {
            return;  // Finish() has left nothing behind
        }
        auto batch = std::make_shared<Flushed>();
        batch->Deletions.swap(m_waiting);
        m_flushing = true;
        lock.unlock();
        m_progress.notify_all();  // room again for a job held back by MaxWaiting
        bool flushed = true;
        try {
            // One flush per file system written: the copies and their folder entries reach
            // the disk before any source goes. A file found in place is relied upon from now
            // on, before any deletion of this batch is decided, so that of two sources that
            // are each other's copy neither goes.
            std::vector<FileKey> reliedOn;
            for (const Pending& deletion : batch->Deletions) {
                if (const auto there = platform::IdentityOf(deletion.Written)) {
                    batch->FileSystems.try_emplace(there->Device, deletion.Written);
                    if (deletion.How == Origin::FoundInPlace) {
                        reliedOn.emplace_back(there->Device, there->Inode);
                    }
                }
            }
            if (!reliedOn.empty()) {
                const std::lock_guard decisions(m_decisionMutex);
                m_reliedOn.insert(reliedOn.begin(), reliedOn.end());
            }
            for (const auto& [device, written] : batch->FileSystems) {
                if (!platform::FlushFileSystem(written)) {
                    const std::string reason =
                        "its copy could not be flushed to disk: " + platform::ErrorText(errno);
                    for (const Pending& deletion : batch->Deletions) {
                        Fail(deletion.Source, reason);
                    }
                    flushed = false;  // nothing of this batch is deleted
                    break;
                }
            }
            // The journal's record of the copies reaches the disk with them.
            if (flushed && m_journal != nullptr) {
                m_journal->Sync();
            }
        } catch (...) {
            flushed = false;  // out of memory: the sources are kept, which loses nothing
            for (const Pending& deletion : batch->Deletions) {
                FailQuietly(deletion.Source, "out of memory");
            }
        }
        lock.lock();
        m_flushing = false;
        if (flushed && !batch->Deletions.empty()) {
            m_flushedCount += batch->Deletions.size();
            m_flushed.push_back(std::move(batch));
            m_flushedReady.notify_all();
        }
        m_progress.notify_all();
    }
}

void DeletionQueue::RemoveFlushed() {
    // Deletions are taken a few at a time, so that the threads meet at the lock rarely.
    constexpr std::size_t Run = 16;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_flushedReady.wait(lock, [this] { return m_closing || !m_flushed.empty(); });
        if (m_flushed.empty()) {
            return;  // closing
        }
        const std::shared_ptr<Flushed> batch = m_flushed.front();
        const std::size_t first = batch->Next;
        const std::size_t count = std::min(Run, batch->Deletions.size() - first);
        batch->Next += count;
        if (batch->Next == batch->Deletions.size()) {
            m_flushed.pop_front();
        }
        // The flushing thread waits for room once MaxWaiting flushed deletions are waiting.
        const bool room = m_flushedCount >= MaxWaiting && m_flushedCount - count < MaxWaiting;
        m_flushedCount -= count;
        m_removing += count;
        lock.unlock();
        if (room) {
            m_ready.notify_one();
        }
        for (std::size_t i = first; i < first + count; ++i) {
            try {
                VerifyAndRemove(batch->Deletions[i], batch->FileSystems);
            } catch (...) {
                // Out of memory while verifying: this source is kept, which loses nothing.
                FailQuietly(batch->Deletions[i].Source, "out of memory");
            }
        }
        lock.lock();
        m_removing -= count;
        if (Idle()) {
            m_progress.notify_all();
        }
    }
}

void DeletionQueue::VerifyAndRemove(const Pending& deletion,
                                    const std::map<std::uint64_t, std::string>& flushed) {
    const std::optional<platform::FileIdentity> now = platform::IdentityOf(deletion.Source);
    if (!now) {
        return;  // gone already (a companion shared by two files): nothing left to keep
    }
    if (!now->Unchanged(deletion.Seen)) {
        Fail(deletion.Source, "it changed after it was copied");
        return;
    }
    const std::optional<platform::FileIdentity> there = platform::IdentityOf(deletion.Written);
    if (!there) {
        Fail(deletion.Source, "its copy " + deletion.Written + " is missing");
        return;
    }
    if (there->SameFileAs(*now)) {
        return;  // its own destination
    }
    if (!flushed.contains(there->Device)) {
        Fail(deletion.Source, "its copy " + deletion.Written + " was not flushed to disk");
        return;
    }
    if (CompareFileContents(deletion.Source, deletion.Written) != 0) {
        Fail(deletion.Source, "its copy " + deletion.Written + " differs from it");
        return;
    }
    switch (Claim(*now, deletion.Written, *there)) {
        case Decision::Keep:
            return;
        case Decision::CopyGone:
            Fail(deletion.Source, "its copy " + deletion.Written + " is gone");
            return;
        case Decision::Remove:
            break;
    }
    // The source must still be the file that was copied.
    const std::optional<platform::FileIdentity> last = platform::IdentityOf(deletion.Source);
    if (!last || !last->Unchanged(deletion.Seen)) {
        Fail(deletion.Source, "it changed after it was copied");
        Unclaim(*now);
        return;
    }
    // A file found in place keeps its own time, which an undo that copies the source back
    // from it gives back to the source.
    if (m_journal != nullptr && !last->SameModificationTime(*there)) {
        m_journal->Add("mtime", {deletion.Source, journal::TimeText(last->Modification)});
    }
    if (m_journal != nullptr &&
        !m_journal->AnnounceWithIdentity("delete", deletion.Source, deletion.Written, *there)) {
        // A source whose removal could not be written down first is kept: an undo would not
        // know where to bring it back from.
        Fail(deletion.Source, "the journal cannot be written");
    } else if (!platform::RemoveFile(deletion.Source)) {
        Fail(deletion.Source, platform::ErrorText(errno));
    }
    Unclaim(*now);
}

DeletionQueue::Decision DeletionQueue::Claim(const platform::FileIdentity& source,
                                             const std::string& writtenPath,
                                             const platform::FileIdentity& written) {
    const std::lock_guard lock(m_decisionMutex);
    if (m_reliedOn.contains({source.Device, source.Inode})) {
        return Decision::Keep;
    }
    // The copy must still be the file compared, and not on its way out: a file removed by this
    // queue was claimed until it was gone.
    const std::optional<platform::FileIdentity> still = platform::IdentityOf(writtenPath);
    if (!still || !still->Unchanged(written) ||
        m_claimed.contains({written.Device, written.Inode})) {
        return Decision::CopyGone;
    }
    m_claimed.emplace(source.Device, source.Inode);
    return Decision::Remove;
}

void DeletionQueue::Unclaim(const platform::FileIdentity& source) {
    const std::lock_guard lock(m_decisionMutex);
    m_claimed.erase({source.Device, source.Inode});
}

void DeletionQueue::Fail(const std::string& source, std::string reason) {
    if (m_journal != nullptr) {
        m_journal->Add("kept", {source, reason});
    }
    const std::lock_guard lock(m_failureMutex);
    m_failures.push_back({source, std::move(reason)});
    m_failureCount = m_failures.size();
}

void DeletionQueue::FailQuietly(const std::string& source, const char* reason) noexcept {
    try {
        Fail(source, reason);
    } catch (...) {
        // Not even the failure can be recorded; the source is kept all the same.
    }
}

std::vector<DeletionFailure> DeletionQueue::TakeFailures() {
    const std::lock_guard lock(m_failureMutex);
    std::vector<DeletionFailure> failures;
    failures.swap(m_failures);
    m_failureCount = 0;
    return failures;
}

}  // namespace tessavo
