#pragma once

#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/ExifData.h"
#include "engine/JobJournal.h"
#include "engine/JobState.h"
#include "engine/SortHost.h"
#include "platform/JobLock.h"

namespace tessavo {

struct CaptureDateOptions;
class EventList;
class Placement;
struct PlacementResult;
struct DeletionFailure;
class Settings;
class Translate;
namespace platform {
class CompanionFinder;
}

/// The ordering of records: by size, then by content (CompareFileContents). Records that are
/// equivalent under it are byte-identical files: duplicates.
bool LessExifData(const ExifData& a, const ExifData& b);

/// 2·n·ln n truncated, the expected number of comparisons of a duplicate search over n records
/// (0 for n ≤ 1).
int ComparisonEstimateFor(std::size_t n);

/// One sort job: collects the files of the source list, drops byte-identical duplicates and
/// hands each distinct file to placement. Runs once, on a thread of its own (Start) or on the
/// caller's (Execute).
class Tessavo {
public:
    /// How the job ended.
    enum class Outcome {
        /// Not run yet, or still running.
        None,
        /// A start check failed (no files, no result directory); its message was shown.
        NotStarted,
        /// Stopped on request; no summary was shown.
        Stopped,
        /// Every file was handled and the summary shown.
        Completed,
        /// Ended by an unexpected error, which was shown.
        Failed,
    };

    /// `state`, `host` and `settings` must outlive the job; `translator` may be null (Russian).
    Tessavo(JobState& state, SortHost& host, const Settings& settings,
            std::shared_ptr<const Translate> translator);
    Tessavo(const Tessavo&) = delete;
    Tessavo& operator=(const Tessavo&) = delete;
    /// Waits for the job's thread, if it was started.
    ~Tessavo();

    /// The special dates that placement looks up (none when not set). Must outlive the job.
    void SetSpecialDates(const EventList* specialDates) { m_specialDates = specialDates; }
    /// In a dry run nothing is created, copied or deleted; the host hears where each file
    /// would go.
    void SetDryRun(bool dryRun) { m_dryRun = dryRun; }
    /// When another job holds the result folder: wait for it (saying so) until it ends or a
    /// stop is asked for, or (the default) do not start.
    void SetWaitForResultFolder(bool wait) { m_waitForResultFolder = wait; }
    /// Keeps a journal of what the job changes in the new file `path` (not in a dry run), naming
    /// `settingsPath` as the settings it used; none when `path` is empty (the default).
    void SetJournal(std::string path, std::string settingsPath) {
        m_journalPath = std::move(path);
        m_settingsPath = std::move(settingsPath);
    }
    /// The journal this job wrote, once it has started one; empty otherwise.
    std::string JournalWritten() const;

    /// Asks the job to stop, from any thread, at any time from its construction on: it ends at
    /// the next file, keeping what it did (copies made stay; deletions already queued are
    /// carried out). The request is never taken back; JobState::StopRequested shows it.
    void RequestStop();

    /// Runs Execute on a new thread.
    void Start();
    /// Waits until the thread started by Start has returned from Execute.
    void Wait();
    /// True once Execute has returned.
    bool Finished() const { return m_finished.load(); }

    /// The whole job. Never throws: an unexpected error ends the job in order, with a message.
    void Execute();

    Outcome Result() const { return m_outcome.load(); }
    /// Distinct files that could not be copied.
    int FailedCopies() const { return m_failedCopies.load(); }
    /// Listed files and folders that could not be read.
    int FailedReads() const { return m_failedReads.load(); }
    /// Sources kept although their deletion was asked for.
    int FailedDeletions() const { return m_failedDeletions.load(); }
    /// Anything at all that failed: copies, reads or deletions.
    bool AnyFailed() const { return FailedCopies() + FailedReads() + FailedDeletions() > 0; }

private:
    /// The files kept by the duplicate search.
    struct Distinct {
        /// Indexes of the records kept, in the order they are placed: ascending size, equal
        /// sizes in content order.
        std::vector<std::size_t> Order;
        /// How many records were dropped as duplicates of a kept one.
        std::size_t Duplicates = 0;
    };

    /// The job's steps in turn; each step that can end the job says so by what it returns.
    void Run();
    /// The start checks: the trimmed result directory, or none when the job must not start
    /// (the user was told).
    std::optional<std::string> CheckStart();
    /// Makes the result directory, takes `lock` on it and starts the journal. False when the
    /// job must not go on.
    bool PrepareResult(const std::string& resultDirectory, platform::ResultFolderLock& lock);
    /// Dates every listed file, in list order; none when stopped (what was collected is
    /// handed to the job state).
    std::optional<std::vector<ExifData>> Collect();
    /// Finds the byte-identical duplicates among `records` and reports them; none when stopped.
    std::optional<Distinct> DropDuplicates(const std::vector<ExifData>& records);
    /// Places the records of `order` with the files paired with them. False when stopped.
    bool PlaceAll(const std::vector<ExifData>& records, const std::vector<std::size_t>& order,
                  platform::ResultFolderLock& lock);
    /// Ends the journal and shows the summary of a job that went to its end.
    void Finish(std::size_t distinct, std::size_t duplicates);
    /// Takes `lock` on the result folder `folder` as SetWaitForResultFolder asks. False, with
    /// the outcome set and the user told, when the job must not go on.
    bool TakeResultFolder(platform::ResultFolderLock& lock, const std::string& folder);
    /// Reports a placed group (a record and the records paired with it): each record and its
    /// companions.
    void ReportPlaced(std::span<const ExifData* const> group,
                      const std::vector<PlacementResult>& results);
    void ReportUnreadable(const std::string& path, const std::string& reason);
    /// Reports and counts the deletion failures in `failures`.
    void ReportDeletions(const std::vector<DeletionFailure>& failures);
    std::string Message(std::string_view russian) const;
    bool StopNow();
    /// Starts the journal, with the job's settings and the folders `created` for the result.
    void StartJournal(const std::string& resultDirectory, const std::vector<std::string>& created);
    /// Adds a line to the journal, when there is one.
    void Journal(std::string_view kind, std::initializer_list<std::string_view> fields);

    JobState& m_state;
    SortHost& m_host;
    const Settings& m_settings;
    std::shared_ptr<const Translate> m_translator;
    const EventList* m_specialDates = nullptr;
    bool m_dryRun = false;
    bool m_waitForResultFolder = false;
    std::string m_journalPath;
    std::string m_settingsPath;
    std::unique_ptr<JobJournal> m_journal;
    mutable std::mutex m_journalMutex;
    /// This job's stop request: one per job, never reset.
    std::stop_source m_stop;
    std::thread m_thread;
    std::atomic<bool> m_finished{false};
    std::atomic<Outcome> m_outcome{Outcome::None};
    std::atomic<int> m_failedCopies{0};
    std::atomic<int> m_failedReads{0};
    std::atomic<int> m_failedDeletions{0};
};

}  // namespace tessavo
