#include "engine/DeletionQueue.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <system_error>

#include "engine/FileCompare.h"
#include "platform/FileSystem.h"

namespace tessavo {
namespace {

// The thread waits for this many deletions before it flushes the disk. While it works, new ones
// gather, so that a slow disk gets fewer and larger batches.
constexpr std::size_t BatchSize = 512;
// Beyond this many waiting deletions the job waits for the thread, so that memory stays bounded.
constexpr std::size_t MaxWaiting = 16384;
// Threads that verify and delete the sources of one batch. Removing a file can wait for the disk
// (some file systems discard the freed blocks before the removal returns); those waits overlap
// across threads, and verifying reads copies that are still in memory.
constexpr unsigned DeletingThreads = 8;

}  // namespace

DeletionQueue::~DeletionQueue() {
    if (!m_worker.joinable()) {
        return;
    }
    Finish();
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_ready.notify_one();
    m_worker.join();
}

void DeletionQueue::Add(std::string source, std::string written,
                        const platform::FileIdentity& seen) {
    std::unique_lock lock(m_mutex);
    if (!m_worker.joinable()) {
        m_worker = std::thread([this] { Work(); });
    }
    m_progress.wait(lock, [this] { return m_waiting.size() < MaxWaiting; });
    m_waiting.push_back({std::move(source), std::move(written), seen});
    const bool wake = !m_busy && m_waiting.size() >= BatchSize;
    lock.unlock();
    if (wake) {
        m_ready.notify_one();
    }
}

void DeletionQueue::Finish() {
    std::unique_lock lock(m_mutex);
    if (!m_worker.joinable()) {
        return;
    }
    ++m_finishing;
    m_ready.notify_one();
    m_progress.wait(lock, [this] { return m_waiting.empty() && !m_busy; });
    --m_finishing;
}

void DeletionQueue::Work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_ready.wait(lock, [this] {
            return m_closing || m_waiting.size() >= BatchSize ||
                   (m_finishing > 0 && !m_waiting.empty());
        });
        if (m_waiting.empty()) {
            return;  // closing, and Finish() has left nothing behind
        }
        std::vector<Pending> batch;
        batch.swap(m_waiting);
        m_busy = true;
        lock.unlock();
        m_progress.notify_all();  // room again for a job held back by MaxWaiting
        try {
            Delete(batch);
        } catch (...) {
            // Out of memory: the sources that remain are kept, which loses nothing.
        }
        batch.clear();
        lock.lock();
        m_busy = false;
        m_progress.notify_all();
    }
}

void DeletionQueue::VerifyAndRemove(const Pending& deletion,
                                    const std::map<dev_t, std::string>& flushed) {
    const std::optional<platform::FileIdentity> now = platform::IdentityOf(deletion.Source);
    const std::optional<platform::FileIdentity> there = platform::IdentityOf(deletion.Written);
    if (!now || !there || !now->Unchanged(deletion.Seen) || there->SameFileAs(*now) ||
        !flushed.contains(there->Device)) {
        return;
    }
    if (CompareFileContents(deletion.Source, deletion.Written) != 0) {
        return;
    }
    // The source must still be the file that was copied.
    const std::optional<platform::FileIdentity> last = platform::IdentityOf(deletion.Source);
    if (last && last->Unchanged(deletion.Seen)) {
        platform::RemoveFile(deletion.Source);
    }
}

void DeletionQueue::Delete(const std::vector<Pending>& batch) {
    // One flush per file system written: the copies and their folder entries reach the disk
    // before any source goes.
    std::map<dev_t, std::string> fileSystems;
    for (const Pending& deletion : batch) {
        if (const auto there = platform::IdentityOf(deletion.Written)) {
            fileSystems.try_emplace(there->Device, deletion.Written);
        }
    }
    for (const auto& [device, written] : fileSystems) {
        if (!platform::FlushFileSystem(written)) {
            return;
        }
    }
    std::atomic<std::size_t> next = 0;
    auto work = [&] {
        for (std::size_t i = next++; i < batch.size(); i = next++) {
            try {
                VerifyAndRemove(batch[i], fileSystems);
            } catch (...) {
                // Out of memory while verifying: this source is kept, which loses nothing.
            }
        }
    };
    const auto threads = static_cast<unsigned>(
        std::min<std::size_t>(DeletingThreads, (batch.size() + 63) / 64));
    std::vector<std::jthread> helpers;
    for (unsigned t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no more threads: fewer do the same work
        }
    }
    work();
}

}  // namespace tessavo
