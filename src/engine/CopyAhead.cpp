#include "engine/CopyAhead.h"

#include <algorithm>

#include "platform/Processors.h"

namespace tessavo {
namespace {

// Records announced and not yet taken, at most.
constexpr std::size_t AheadDepth = 16;

// Threads copying ahead, one for each core but one: the job's thread, which publishes the
// copies, also prepares them whenever it would otherwise wait. At least one, also on a single
// processor: the copies then overlap the disk's waits.
std::size_t AheadThreads() {
    return std::clamp(platform::UsableProcessors(), 2u, 4u) - 1;
}

}  // namespace

struct CopyAhead::Entry {
    enum class Stage { Waiting, Working, Done };

    ExifData Record;
    std::string ResultDirectory;
    Stage State = Stage::Waiting;
    AheadCopy Made;
};

bool CopyAhead::Wants() {
    const std::lock_guard lock(m_mutex);
    if (m_stopped) {
        return false;
    }
    if (m_entries.size() <= AheadDepth / 2) {
        m_refilling = true;
    } else if (m_entries.size() >= AheadDepth) {
        m_refilling = false;
    }
    return m_refilling;
}

void CopyAhead::Announce(const ExifData& record, const std::string& resultDirectory) {
    bool wake = false;
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopped) {
            return;
        }
        auto entry = std::make_shared<Entry>();
        entry->Record = record;
        entry->ResultDirectory = resultDirectory;
        m_entries.push_back(std::move(entry));
        // Fewer workers do the same work; with none, the records announced are copied at
        // placement.
        if (m_workers.Empty() &&
            m_workers.Start("tessavo-copy", AheadThreads(), [this] { Run(); }) == 0) {
            m_stopped = true;
        }
        wake = m_idleWorkers > 0;
    }
    // Only a worker that waits is woken, after the lock is released so that it can take it.
    if (wake) {
        m_work.notify_one();
    }
}

std::shared_ptr<CopyAhead::Entry> CopyAhead::FirstWaiting() const {
    for (const std::shared_ptr<Entry>& entry : m_entries) {
        if (entry->State == Entry::Stage::Waiting) {
            return entry;
        }
    }
    return nullptr;
}

void CopyAhead::PrepareClaimed(std::unique_lock<std::mutex>& lock, Entry& entry) {
    entry.State = Entry::Stage::Working;
    lock.unlock();
    if (!entry.ResultDirectory.empty()) {
        entry.Made = m_prepare(entry.Record, entry.ResultDirectory);
    }
    lock.lock();
    entry.State = Entry::Stage::Done;
}

void CopyAhead::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        std::shared_ptr<Entry> next;
        while (!m_stopped && !(next = FirstWaiting())) {
            ++m_idleWorkers;
            m_work.wait(lock);
            --m_idleWorkers;
        }
        if (m_stopped) {
            return;
        }
        PrepareClaimed(lock, *next);
        if (m_takerWaiting) {
            lock.unlock();
            m_done.notify_one();
            lock.lock();
        }
    }
}

std::optional<AheadCopy> CopyAhead::Take(const std::string& source) {
    std::unique_lock lock(m_mutex);
    if (m_entries.empty() || m_entries.front()->Record.FileName != source) {
        return std::nullopt;
    }
    std::shared_ptr<Entry> entry = std::move(m_entries.front());
    m_entries.pop_front();
    if (entry->State == Entry::Stage::Waiting) {
        return std::nullopt;  // no worker will see it now: copied by the caller, as usual
    }
    while (entry->State != Entry::Stage::Done) {
        // Rather than sleep while a worker finishes this copy, this thread prepares the next
        // one no worker has taken up; it sleeps only when there is none.
        if (const std::shared_ptr<Entry> next = FirstWaiting()) {
            PrepareClaimed(lock, *next);
            continue;
        }
        m_takerWaiting = true;
        m_done.wait(lock);
        m_takerWaiting = false;
    }
    return std::move(entry->Made);
}

bool CopyAhead::Stop() {
    platform::WorkerThreads workers;
    std::deque<std::shared_ptr<Entry>> dropped;
    {
        const std::lock_guard lock(m_mutex);
        m_stopped = true;
        workers = std::move(m_workers);
        dropped.swap(m_entries);
    }
    m_work.notify_all();
    m_done.notify_all();
    workers.Join();
    return !dropped.empty();
}

}  // namespace tessavo
