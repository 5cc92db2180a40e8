#pragma once

// Where each distinct file of a job goes below the result directory, and its safe copy there.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/CopyAhead.h"
#include "engine/DeletionQueue.h"
#include "engine/ExifData.h"
#include "engine/GroupPlacement.h"
#include "engine/ResultFolders.h"
#include "engine/SortHost.h"
#include "platform/JobLock.h"
#include "settings/Settings.h"
#include "specialdates/Event.h"
#include "specialdates/EventList.h"

namespace tessavo {

/// A companion file (a ".THM", an edit file) that went with its media file.
struct CompanionPlacement {
    std::string Source;
    std::string Destination;
};

struct PlacementResult {
    PlacementKind Kind = PlacementKind::Failed;
    /// The destination path (for Failed, the one attempted).
    std::string Destination;
    /// Why it failed.
    std::string Error;
    /// The companions that went with the file (or, in a dry run, would go), in its group's
    /// order; none when it failed.
    std::vector<CompanionPlacement> Companions;
};

/// Places and copies the records of one job. Reads its options from the settings object and the
/// special dates for every record, so changes made while the job runs apply to the next file.
///
/// A record goes down one way: its destination (BuildDestination), its folder (ResultFolders),
/// its group with its companions and paired files (FileGroup), then the group's names and
/// copies (GroupPlacement), which queue the deletions (DeletionQueue). The copies of the
/// records to come are made ahead on other threads (CopyAhead).
class Placement {
public:
    /// In a dry run nothing is created, copied or deleted; the results say what would happen.
    Placement(const Settings& settings, const EventList* specialDates, bool dryRun);
    Placement(const Placement&) = delete;
    Placement& operator=(const Placement&) = delete;
    /// Drops the copies made ahead, then carries out the deletions still waiting. Moves still
    /// waiting in the batch (a job ended by an error before FlushMoves) are not made: their
    /// sources stay.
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
    /// the folders, copies the file and its companions under the first name free for all of
    /// them (or recognises an identical file already there), and deletes the sources when
    /// asked, only after the copies are verified byte-identical and flushed, and only when the
    /// sources have not changed since they were copied.
    PlacementResult PlaceAndCopy(ExifData record, const std::string& resultDirectory);

    /// PlaceAndCopy for files that travel together: the first record's destination is the
    /// group's; the others (a Live Photo's video, the other file of a raw+JPEG pair) go into its
    /// folder under its new name stem with their own extensions. One result per record, in
    /// order; when one file of the group cannot be copied, every source of the group is kept
    /// and every record fails with the reason.
    std::vector<PlacementResult> PlaceGroup(std::span<const ExifData* const> records,
                                            const std::string& resultDirectory);

    /// Receives the results of a group placed by PlaceGroupThen: its records and one result
    /// for each.
    using PlacedFunction = std::function<void(std::span<const ExifData* const> records,
                                              std::vector<PlacementResult> results)>;
    /// PlaceGroup, with the results handed to `placed` in the order of the calls: at once, or,
    /// while the sources are moved by renaming, once a batch of such moves has been carried
    /// out on several threads (by FlushMoves at the latest). The names of a group waiting in
    /// the batch count as taken. A batch is renamed by workers while the next one is filled.
    void PlaceGroupThen(std::span<const ExifData* const> records,
                        const std::string& resultDirectory, const PlacedFunction& placed);
    /// Carries out the moves waiting in the batch and hands over every result still held.
    void FlushMoves();

    /// True when Announce would take another record: never in a dry run, nor once a copy has
    /// failed for want of room (a full disk or quota is then not made fuller by copies made
    /// ahead).
    bool WantsAhead();
    /// Announces the record to be placed after those announced before (in the order of the
    /// placements to come), so that worker threads create its folders and copy its file ahead.
    /// The placement uses that copy only when the record's folder is still the one it was
    /// prepared for; otherwise the copy is dropped, leaving no file, and the record is copied
    /// as if nothing had been announced. A record placed out of the announced order is copied
    /// as usual.
    void Announce(const ExifData& record, const std::string& resultDirectory);

    /// The lock this job holds on its result folder, if any (see ResultFolders::SetResultLock).
    /// Set before the first record; must outlive the placement.
    void SetResultLock(const platform::ResultFolderLock* lock) { m_folders.SetResultLock(lock); }
    /// The journal that hears of every folder created, file copied or moved and source
    /// deleted. Set before the first placement; must outlive this object.
    void SetJournal(JobJournal* journal) {
        m_folders.SetJournal(journal);
        m_deletions.SetJournal(journal);
        m_groups.SetJournal(journal);
    }
    /// The companions that several of the groups to be placed take along (see
    /// SharedCompanions), counted down as each group's placement begins. Set before the first
    /// placement; must outlive this object. None by default: each group moves its companions.
    void SetSharedCompanions(SharedCompanions* shared) {
        m_shared = shared;
        m_groups.SetSharedCompanions(shared);
    }

private:
    /// A group placed, or waiting in the batch of moves.
    struct Placed {
        FileGroup Group;
        GroupOutcome Outcome;
        /// Set at once for a group that failed before its names were looked at.
        std::optional<std::vector<PlacementResult>> Early;
    };
    /// A group whose results are not handed over yet.
    struct Waiting {
        std::vector<const ExifData*> Records;
        Placed Group;
        PlacedFunction Then;
    };
    /// Places the group; `defer` lets its move wait in the batch.
    Placed Place(std::span<const ExifData* const> records, const std::string& resultDirectory,
                 bool defer);
    /// The results of a group placed.
    static std::vector<PlacementResult> ResultsOf(const Placed& placed, std::size_t records);
    /// Gives the groups waiting for their moves the `outcomes` of those finished, then hands
    /// over the results of the groups at the front that no longer wait.
    void HandOver(std::vector<GroupOutcome> outcomes);

    /// The special dates as they stand now (none without a list).
    std::shared_ptr<const std::vector<Event>> SpecialDatesNow() const;
    /// The copy of `record` made ahead by a worker: its folder, then its copy.
    AheadCopy PrepareAhead(const ExifData& record, const std::string& resultDirectory);
    /// PrepareCopy of a main file for the job's thread; a full disk first drops the copies
    /// made ahead and tries again.
    platform::PreparedCopy PrepareMain(const std::string& source, const std::string& folder,
                                       std::string* error);
    /// True when the files of the folder of `source` lie on the file system of `folder`, each
    /// folder looked at once: the copies made ahead ask it for every file.
    bool SameFileSystem(const std::string& source, const std::string& folder);
    /// Stops the copies made ahead for good and removes the folders made for them alone.
    /// False when it held no copy.
    bool StopAhead();

    const Settings& m_settings;
    const EventList* m_specialDates;
    bool m_dryRun;
    ResultFolders m_folders;
    /// Sources waiting for their copies to be flushed before they are deleted.
    DeletionQueue m_deletions;
    GroupPlacement m_groups;
    SharedCompanions* m_shared = nullptr;
    /// The folders SameFileSystem looked at and their file systems (none when unseen).
    std::mutex m_deviceMutex;
    std::unordered_map<std::string, std::optional<std::uint64_t>> m_folderDevices;
    /// Groups placed by PlaceGroupThen whose results wait for a move of the batch, in order.
    std::deque<Waiting> m_waiting;
    /// Declared last, so that its workers (which use the members above) end first.
    CopyAhead m_ahead;
};

}  // namespace tessavo
