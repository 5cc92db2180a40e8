#include "engine/Collector.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <system_error>

#include "engine/CaptureDate.h"
#include "engine/FileCompare.h"
#include "engine/MediaKinds.h"
#include "platform/CompanionFinder.h"
#include "platform/FileSystem.h"
#include "platform/Processors.h"
#include "settings/Settings.h"

namespace tessavo {
namespace {

// A worker takes up to this many consecutive files at once, so that the lock and the settings
// snapshot are paid once per run rather than once per file.
constexpr std::size_t MaxRun = 64;
// An idle worker is woken each time this many files wait unclaimed: one wake-up per batch of
// submissions instead of one per file.
constexpr std::size_t WakeBatch = 16;
// The job, once asleep on a file, is woken when the worker has done this many files from it (or
// its run ends): it then takes them back in one go instead of sleeping again on every file.
constexpr std::size_t JobBatch = 32;
// A worker judges whether it waits more than it works once its runs have taken this long: long
// enough to hold many files, and several of the clock ticks in which Windows counts a thread's
// processor time.
constexpr std::chrono::milliseconds JudgeAfter{40};
// A worker that slept for more than this share of its runs waited for the disk: files not in
// the system's cache. More workers then keep more reads in the disk's queue. (Time spent ready
// to run, waiting for a processor that others use, does not count: more workers would not help.)
constexpr int SleepingShare = 3;

/// The record of `path`, whose file `file` is already opened (or could not be).
ExifData CollectOpenedFile(const std::string& path, const platform::ReadOnlyFile& file,
                           const CaptureDateOptions& options, MediaTables tables,
                           platform::CompanionFinder* finder) {
    ExifData record;
    record.FileSize = file.IsOpen() ? file.Size().value_or(UnknownFileSize) : 0;
    record.FileName = path;
    record.IsVideo = IsVideoFile(path, tables);
    record.SetThumbFileName(ThumbnailFor(path, finder));
    AssignCaptureDate(record, options, &file);
    return record;
}

}  // namespace

ExifData CollectFile(const std::string& path, const CaptureDateOptions& options, MediaTables tables,
                     platform::CompanionFinder* finder) {
    // One open gives the size and the head that dates the file.
    return CollectOpenedFile(path, platform::ReadOnlyFile(path), options, tables, finder);
}

std::optional<ExifData> CollectListedFile(const std::string& path,
                                          const CaptureDateOptions& options, MediaTables tables,
                                          platform::CompanionFinder* finder,
                                          std::string* unreadable) {
    const platform::ReadOnlyFile file(path);
    // Only a regular file opens; one that does not may still be a regular file this process
    // cannot read, which is collected (with size 0) so that its failure shows in the copies.
    if (!file.IsOpen()) {
        platform::FileStatus st;
        if (!platform::StatPath(path, st)) {
            if (unreadable) {
                *unreadable = platform::ErrorText(errno);
            }
            return std::nullopt;
        }
        if (!st.IsRegular()) {
            return std::nullopt;
        }
    }
    return CollectOpenedFile(path, file, options, tables, finder);
}

Collector::Collector(const Settings& settings, unsigned threads, unsigned maxThreads)
    : m_settings(settings), m_maxThreads(std::max({threads, maxThreads, 1u})) {
    // Under the lock: a worker that adds workers waits until these are all started.
    const std::lock_guard lock(m_mutex);
    // A worker the system will not start is done without; with none at all the job cannot date
    // its files and ends with the error.
    m_threadCount = static_cast<unsigned>(
        m_workers.Start("tessavo-collect", std::max(threads, 1u), [this] { Work(); }));
    if (m_threadCount == 0) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "no thread to collect the files");
    }
}

Collector::~Collector() {
    {
        // Under the lock, so that no worker goes to sleep between its check and its wait.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_queued.notify_all();
    m_workers.Join();
}

unsigned Collector::DefaultThreads() {
    // Dating is a small read and a scan per file: beyond a few threads the disk decides.
    return std::clamp(platform::UsableProcessors(), 1u, 4u);
}

void Collector::AddWorkers() {
    if (m_stopping || m_threadCount >= m_maxThreads) {
        return;
    }
    const unsigned wanted = std::min(m_threadCount, m_maxThreads - m_threadCount);
    const auto started =
        static_cast<unsigned>(m_workers.Start("tessavo-collect", wanted, [this] { Work(); }));
    m_threadCount += started;
    if (started < wanted) {
        m_maxThreads = m_threadCount;  // the system has no more threads to give
    }
}

bool Collector::WorkersToWake() const {
    return m_idle > 0 && m_claimed < m_consumed + m_slots.size();
}

void Collector::Submit(std::string path, bool collect) {
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        Slot& slot = m_slots.emplace_back();
        slot.Path = std::move(path);
        slot.Collect = collect;
        wake = m_idle > 0 && (m_consumed + m_slots.size() - m_claimed) % WakeBatch == 0;
    }
    if (wake) {
        m_queued.notify_one();
    }
}

unsigned Collector::Threads() const {
    std::lock_guard lock(m_mutex);
    return m_threadCount;
}

std::size_t Collector::Pending() const {
    std::lock_guard lock(m_mutex);
    return m_slots.size();
}

std::optional<ExifData> Collector::Next(std::string* unreadable) {
    std::unique_lock lock(m_mutex);
    Slot& front = m_slots.front();
    if (!front.Done.load(std::memory_order_acquire)) {
        // Files below the wake-up batch may still sit unclaimed: get them going before sleeping.
        if (WorkersToWake()) {
            m_queued.notify_all();
        }
        // The worker stores Done, then reads m_awaited; this side stores m_awaited, then reads
        // Done (both sequentially consistent): at least one of the two sees the other.
        m_awaited.store(m_consumed);
        m_done.wait(lock, [&front] { return front.Done.load(); });
        m_awaited.store(NobodyWaits);
    }
    std::optional<ExifData> record = std::move(front.Record);
    if (unreadable) {
        *unreadable = std::move(front.Unreadable);
    }
    const std::exception_ptr error = std::move(front.Error);
    m_slots.pop_front();
    ++m_consumed;
    lock.unlock();
    if (error) {
        std::rethrow_exception(error);
    }
    return record;
}

void Collector::Work() {
    // A finder per thread: it remembers folders and is not shared.
    platform::CompanionFinder finder;
    std::array<Slot*, MaxRun> run{};
    // The time this worker's runs took since it last judged, and how much of it the worker was
    // awake: running, or ready to run.
    std::chrono::steady_clock::duration spent{};
    std::chrono::nanoseconds awake{};
    const platform::ThreadTimes times;
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (!m_stopping && m_claimed == m_consumed + m_slots.size()) {
            ++m_idle;
            m_queued.wait(lock,
                          [this] { return m_stopping || m_claimed < m_consumed + m_slots.size(); });
            --m_idle;
        }
        if (m_stopping) {
            return;
        }
        // A share of what is queued, so that the other workers find files too.
        const std::size_t unclaimed = m_consumed + m_slots.size() - m_claimed;
        const std::size_t count = std::min(MaxRun, (unclaimed + m_threadCount - 1) / m_threadCount);
        const std::size_t first = m_claimed;
        m_claimed += count;
        for (std::size_t k = 0; k < count; ++k) {
            run[k] = &m_slots[first + k - m_consumed];
        }
        lock.unlock();

        const auto started = std::chrono::steady_clock::now();
        const platform::ThreadTimes::Sample before = times.Now();
        const auto options = m_settings.Snapshot();
        const CaptureDateOptions dateOptions{.DateByFileTimes = options->UndefFileBox,
                                             .VideoHeaderDate = options->VideoHeaderDate,
                                             .MetadataDate = options->MetadataDate,
                                             .NameDate = options->NameDate};
        const MediaTables tables = MediaTablesFor(options->ExtendedFormats);
        for (std::size_t k = 0; k < count; ++k) {
            if (m_stopping.load(std::memory_order_relaxed)) {
                return;
            }
            Slot& slot = *run[k];
            try {
                if (slot.Collect) {
                    slot.Record = CollectListedFile(slot.Path, dateOptions, tables, &finder,
                                                    &slot.Unreadable);
                    if (slot.Record && options->Sidecars) {
                        slot.Record->SetSidecars(finder.SidecarsOf(slot.Path));
                    }
                    if (slot.Record) {
                        // The record keeps the path the job's thread handed in, and this
                        // thread's equal copy goes with the slot: the records' paths then
                        // take the place of the list's as it is handed over, in one pool,
                        // rather than growing apart from what the list frees.
                        slot.Record->FileName.swap(slot.Path);
                    }
                }
            } catch (...) {
                slot.Error = std::current_exception();
            }
            slot.Done.store(true);
            const std::size_t sequence = first + k;
            std::size_t awaited = m_awaited.load();
            if (awaited >= first && awaited <= sequence &&
                (k + 1 == count || sequence + 1 - awaited >= JobBatch)) {
                bool wake = false;
                {
                    std::lock_guard notifying(m_mutex);
                    // Clearing it spares the rest of the run another wake-up of the same wait.
                    wake = m_awaited.compare_exchange_strong(awaited, NobodyWaits);
                }
                if (wake) {
                    m_done.notify_one();
                }
            }
        }
        spent += std::chrono::steady_clock::now() - started;
        const platform::ThreadTimes::Sample after = times.Now();
        awake += (after.Running - before.Running) + (after.Ready - before.Ready);
        lock.lock();
        if (spent >= JudgeAfter) {
            if ((spent - awake) * SleepingShare > spent) {
                AddWorkers();
            }
            spent = {};
            awake = {};
        }
    }
}

}  // namespace tessavo
