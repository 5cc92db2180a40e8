#pragma once

// Where each distinct file of a job goes below the result directory, and its safe copy there.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/DeletionQueue.h"
#include "engine/ExifData.h"
#include "engine/SortHost.h"
#include "engine/TargetPath.h"
#include "platform/JobLock.h"
#include "platform/SafeCopy.h"
#include "settings/Settings.h"
#include "specialdates/Event.h"
#include "specialdates/EventList.h"

namespace tessavo {

struct PlacementResult {
    PlacementKind Kind = PlacementKind::Failed;
    /// The destination path (for Failed, the one attempted).
    std::string Destination;
    /// Why it failed.
    std::string Error;
};

/// Places and copies the records of one job. Reads its options from the settings object and the
/// special dates for every record, so changes made while the job runs apply to the next file.
class Placement {
public:
    /// In a dry run nothing is created, copied or deleted; the results say what would happen.
    Placement(const Settings& settings, const EventList* specialDates, bool dryRun);
    Placement(const Placement&) = delete;
    Placement& operator=(const Placement&) = delete;
    /// Carries out the deletions still waiting (FinishDeletions).
    ~Placement();

    /// Returns once every source whose deletion is waiting has been deleted or kept, with the
    /// sources kept for a reason the user must hear of (see DeletionQueue::TakeFailures) that
    /// DeletionFailures has not returned yet. Deletions run on threads of their own while the
    /// job copies (see DeletionQueue): every copy is flushed to disk first (one flush of each
    /// file system written, rather than one per file), then each source is deleted only if its
    /// copy is still in place and byte-identical and the source is still the file that was
    /// copied. When the flush fails nothing is deleted.
    std::vector<DeletionFailure> FinishDeletions();
    /// The sources kept so far for a reason the user must hear of, each returned once.
    std::vector<DeletionFailure> DeletionFailures();

    /// Places and copies one record below `resultDirectory`: builds its destination (renamed by
    /// the rename expression when that option is on and the record has a full date), creates
    /// the folders, copies the file and its companion under the first name free for both (or
    /// recognises an identical file already there), and deletes the sources when asked, only
    /// after the copy is verified byte-identical and flushed, and only when the source has not
    /// changed since it was copied.
    PlacementResult PlaceAndCopy(ExifData record, const std::string& resultDirectory);

    /// True when Announce would take another record: never in a dry run, nor once a copy has
    /// failed for want of room (a full disk or quota is then not made fuller by copies made
    /// ahead).
    bool WantsAhead();
    /// Announces the record to be placed after those announced before (in the order of the
    /// PlaceAndCopy calls to come), so that worker threads create its folders and copy its file
    /// ahead. PlaceAndCopy uses that copy only when the record's folder is still the one it was
    /// prepared for; otherwise the copy is dropped, leaving no file, and the record is copied
    /// as if nothing had been announced. A record placed out of the announced order is copied
    /// as usual.
    void Announce(const ExifData& record, const std::string& resultDirectory);

    /// The lock this job holds on its result folder, if any. With it, the temporaries of
    /// interrupted copies in a folder that no other job may be writing into are cleared at once
    /// rather than after a day. Set before the first record; must outlive the placement.
    void SetResultLock(const platform::ResultFolderLock* lock) { m_resultLock = lock; }

private:
    /// A destination folder known to exist in this job.
    struct KnownFolder {
        /// Created by this job: it holds no name that this job did not put there, unless
        /// another program is writing to it at the same time.
        bool Created = false;
        /// Cleared of stale temporaries (or in no need of it).
        bool Swept = false;
        /// Created by the look-ahead, and no record placed in it or below it yet.
        bool Ahead = false;
    };

    struct AheadCopy;
    /// The worker threads' loop: prepares the first announced record not yet taken up.
    void RunAhead();
    void PrepareAhead(AheadCopy& ahead);
    /// The first announced record no thread has taken up; m_aheadMutex held.
    std::shared_ptr<AheadCopy> FirstWaiting() const;
    /// Prepares `ahead`, claimed under `lock`, with the lock released meanwhile.
    void PrepareClaimed(std::unique_lock<std::mutex>& lock, AheadCopy& ahead);
    /// The announced record at the front, if it is `source`, once its preparation is over;
    /// nothing when it is not, or when no worker has taken it up yet (it is then dropped).
    std::shared_ptr<AheadCopy> TakeAhead(const std::string& source);
    /// Stops the look-ahead for good, dropping every copy made ahead. False when it held none.
    bool StopAhead();

    /// The special dates as they stand now (none without a list).
    std::shared_ptr<const std::vector<Event>> SpecialDatesNow() const;
    /// Copies the record to `target` in `folderPath`, or under the first name after it free for
    /// the file and its companion. `prepared`, when ready, is a copy of the record's file in
    /// that folder, made ahead.
    PlacementResult CopyWithCollisions(const ExifData& record, const SettingsValues& options,
                                       const KnownFolder& folder, const std::string& folderPath,
                                       std::string target, platform::PreparedCopy prepared);
    /// PrepareCopy of a record's file for the main thread.
    platform::PreparedCopy PrepareMain(const std::string& source, const std::string& folder,
                                       std::string* error);
    /// When deletion is on, queues `source` for deletion once `written` is known to hold it
    /// (see FinishDeletions). `seen` is the source as it was copied.
    void DeleteOriginal(const std::string& source, const std::string& written,
                        const platform::FileIdentity& seen, const SettingsValues& options,
                        DeletionQueue::Origin origin);
    /// Makes sure that the folder `components` (joined below `resultDirectory`) exists, creating
    /// only what is missing below the deepest folder known to exist, and clears stale
    /// temporaries from it when it existed before. Sets `folder` to its path. Nothing (with
    /// `error` set) when it cannot be created. `ahead`: asked by the look-ahead, whose folders
    /// are removed again if no record is placed in them.
    std::optional<KnownFolder> EnsureFolder(const std::string& resultDirectory,
                                            const std::vector<std::string>& components,
                                            std::string& folder, std::string* error,
                                            bool ahead = false);
    bool NameInUse(const std::string& path) const;

    const Settings& m_settings;
    const EventList* m_specialDates;
    bool m_dryRun;
    const platform::ResultFolderLock* m_resultLock = nullptr;
    /// Folders known to exist, so that each is created (and checked) once per job.
    std::unordered_map<std::string, KnownFolder> m_folders;
    std::mutex m_foldersMutex;
    /// In a dry run, the names that earlier records would take.
    std::unordered_set<std::string> m_planned;

    /// A name taken in a chain of numbered names, and the size of the file that holds it.
    struct TakenName {
        std::string Path;
        std::uint64_t Size = 0;
    };
    /// For each first-choice destination, the names of its chain found taken in this job, in
    /// chain order.
    std::unordered_map<std::string, std::vector<TakenName>> m_chains;

    /// Announced records, in order, and the workers preparing them.
    std::mutex m_aheadMutex;
    /// Workers wait here for records to prepare.
    std::condition_variable m_aheadWork;
    /// The thread taking the records waits here for the copy at the front.
    std::condition_variable m_aheadDone;
    std::deque<std::shared_ptr<AheadCopy>> m_ahead;
    bool m_aheadStopped = false;
    /// Announcing until the depth is reached again (see WantsAhead).
    bool m_aheadRefilling = false;
    int m_idleWorkers = 0;
    bool m_takerWaiting = false;
    std::vector<std::thread> m_aheadWorkers;

    /// Sources waiting for their copies to be flushed before they are deleted.
    DeletionQueue m_deletions;
};

}  // namespace tessavo
