#include "engine/Collector.h"

#include <algorithm>

#include "engine/CaptureDate.h"
#include "engine/Tessavo.h"
#include "platform/CompanionFinder.h"
#include "platform/FileSystem.h"
#include "settings/Settings.h"

namespace tessavo {

Collector::Collector(const Settings& settings, unsigned threads) : m_settings(settings) {
    for (unsigned i = 0; i < std::max(threads, 1u); ++i) {
        m_workers.emplace_back([this] { Work(); });
    }
}

Collector::~Collector() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_queued.notify_all();
    for (std::thread& worker : m_workers) {
        worker.join();
    }
}

unsigned Collector::DefaultThreads() {
    // Dating is a small read and a scan per file: beyond a few threads the disk decides.
    return std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

void Collector::Submit(std::string path, bool collect) {
    {
        std::lock_guard lock(m_mutex);
        Slot& slot = m_slots.emplace_back();
        slot.Path = std::move(path);
        slot.Collect = collect;
    }
    m_queued.notify_one();
}

std::size_t Collector::Pending() const {
    std::lock_guard lock(m_mutex);
    return m_slots.size();
}

std::optional<ExifData> Collector::Next() {
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_slots.front().Done; });
    Slot slot = std::move(m_slots.front());
    m_slots.pop_front();
    ++m_consumed;
    lock.unlock();
    if (slot.Error) {
        std::rethrow_exception(slot.Error);
    }
    return std::move(slot.Record);
}

void Collector::Work() {
    // A finder per thread: it remembers folders and is not shared.
    platform::CompanionFinder finder;
    for (;;) {
        Slot* slot = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_queued.wait(lock, [this] {
                return m_stopping || m_claimed < m_consumed + m_slots.size();
            });
            if (m_stopping) {
                return;
            }
            slot = &m_slots[m_claimed - m_consumed];
            ++m_claimed;
        }
        std::optional<ExifData> record;
        std::exception_ptr error;
        try {
            if (slot->Collect && platform::IsRegularFile(slot->Path)) {
                const auto options = m_settings.Snapshot();
                record = CollectFile(slot->Path,
                                     {.DateByFileTimes = options->UndefFileBox,
                                      .VideoHeaderDate = options->VideoHeaderDate},
                                     &finder);
            }
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(m_mutex);
            slot->Record = std::move(record);
            slot->Error = error;
            slot->Done = true;
        }
        m_done.notify_all();
    }
}

}  // namespace tessavo
