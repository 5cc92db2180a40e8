#pragma once

// The placement of one group of files in its destination folder: the first name free for the
// whole group, what already holds each name, and the copies.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/DeletionQueue.h"
#include "engine/FileGroup.h"
#include "engine/FlatKeySet.h"
#include "engine/JobJournal.h"
#include "engine/MoveBatch.h"
#include "engine/SharedCompanions.h"
#include "engine/SortHost.h"
#include "platform/SafeCopy.h"

namespace tessavo {

/// Where a group goes: its folder, and the name its main file takes when it is free.
struct GroupDestination {
    std::string Folder;
    std::string FirstName;
    /// The folder was created by this job: a name not met before in it is almost surely free.
    bool FolderCreated = false;
};

/// Where one file of a group went.
struct PlacedFile {
    /// Copied, AlreadyThere or OwnDestination; Failed for every file of a failed group.
    PlacementKind Kind = PlacementKind::Failed;
    /// Its destination path (for a failed group, the one attempted).
    std::string Destination;
};

/// What became of a group: the place of each of its files, in the group's order.
struct GroupOutcome {
    std::vector<PlacedFile> Files;
    bool Failed = false;
    /// Why the group failed, naming the file that could not be copied.
    std::string Error;
    /// The group's move waits in the batch: Files say where it is to go, and CarryOutMoves
    /// gives its outcome.
    bool Deferred = false;
};

/// Places the groups of one job, one at a time, on the job's thread. A group goes under the
/// first name at which no file of it would meet a different file: each of its names is free or
/// already holds that file's bytes (or the file itself). Nothing is ever replaced. When the
/// sources are to be deleted, a file on its destination's file system is moved by renaming it
/// instead of copied. When a copy fails, the group fails whole: what was moved goes back to its
/// source, the other sources stay, and no deletion is queued for any of them.
class GroupPlacement {
public:
    /// Prepares the main file's copy in a folder, for a group that comes without one.
    using PrepareFunction = std::function<platform::PreparedCopy(
        const std::string& source, const std::string& folder, std::string* error)>;

    /// In a dry run nothing is copied; the names earlier groups would take count as taken.
    GroupPlacement(bool dryRun, PrepareFunction prepareMain)
        : m_dryRun(dryRun), m_prepareMain(std::move(prepareMain)) {}

    /// Places `group` at `where`. `prepared`, when ready, is a copy of the main file made ahead
    /// in that folder. With `deletions` (the sources are to go), each file is moved where the
    /// file system allows, and the source of every other file whose bytes are at its
    /// destination is queued for deletion once the whole group is in place. With `mayDefer`, a
    /// group of one file that is to be moved under a free name is only announced to the journal
    /// and put in a batch of moves (its outcome is Deferred); its name counts as taken from then
    /// on, and CarryOutMoves moves it.
    GroupOutcome Place(const FileGroup& group, const GroupDestination& where,
                       platform::PreparedCopy prepared, DeletionQueue* deletions,
                       bool mayDefer = false);

    /// The journal that hears of every copy and move, announced before it is made. Must
    /// outlive the placements; none by default.
    void SetJournal(JobJournal* journal) { m_journal = journal; }
    /// The companions that groups placed later take too: with deletion on, such a companion is
    /// copied and its source left for them. Must outlive the placements; none by default.
    void SetSharedCompanions(const SharedCompanions* shared) { m_shared = shared; }

    /// Moves waiting in the batch being filled.
    std::size_t DeferredMoves() const { return m_filling.Groups.size(); }
    /// Finishes the batch being renamed, if any: each of its groups in the order it was placed,
    /// as if it had been moved at once (a file that could not be renamed is copied to the same
    /// name, and one whose name another file took meanwhile is placed again). Then commits the
    /// announcements of the batch being filled and has the workers rename its files while the
    /// caller goes on; with `all`, waits for them and finishes that batch too. The outcomes of
    /// the groups finished, in the order they were placed.
    std::vector<GroupOutcome> CarryOutMoves(bool all);

private:
    /// A name taken in a chain of numbered names, and the size of the file that holds it.
    struct TakenName {
        /// The name in its folder (the chain's folder).
        std::string Name;
        std::uint64_t Size = 0;
        /// Holds the file of an earlier record of this job (copied, moved or found there): the
        /// duplicate search has told the records apart, so it never holds a later record's
        /// bytes and is not read again.
        bool Settled = false;
    };
    /// What this job knows of the names of one destination folder: the first choices whose
    /// chain of numbered names it has met, each chain in order; and, by a 64-bit key of the
    /// name alone, the first choices that only ever held a group of this job (most of them,
    /// and a million of them cost 16 MiB this way).
    struct FolderNames {
        std::unordered_map<std::string, std::vector<TakenName>> Chains;
        FlatKeySet<1> Placed;
    };
    /// Place, along the chain of the group's first choice.
    GroupOutcome PlaceAlong(std::vector<TakenName>& chain, const FileGroup& group,
                            const GroupDestination& where, platform::PreparedCopy prepared,
                            DeletionQueue* deletions, bool mayDefer);
    class Attempt;

    /// How a file of a group reached its name.
    struct Arrival {
        /// Renamed from its source rather than copied.
        bool Moved = false;
        /// The source as it was copied, or the file moved.
        platform::FileIdentity Identity;
    };
    enum class Step { Done, NameTaken, Failed };
    /// True when file `file` of a group is a companion that a group placed later takes too
    /// (SharedCompanions::TakenLater): it is then copied, and its source stays.
    bool LeavesSource(const GroupFile& file) const;

    /// Moves (when `deleting` the source, where the file system allows and the journal can
    /// tell) or copies file `i` of the group to its name as looked at last by `attempt`;
    /// `error` says why it failed.
    Step PutInPlace(Attempt& attempt, std::size_t i, platform::PreparedCopy& prepared,
                    bool deleting, Arrival& arrival, std::string& error,
                    const BatchedMove* moved = nullptr);
    /// Moves back to their sources the files of a failed group that were moved; the text names
    /// those that could not go back (their bytes stay at their new names).
    std::string MoveBack(const Attempt& attempt, const std::vector<Arrival>& arrivals);
    /// Tells the journal where file `source` arrived: the identity of what holds it now.
    void JournalArrival(const std::string& source, const std::string& name, const Arrival& arrival);
    /// Tells the journal that the free files of the group from `from` on were not put in place
    /// after all.
    void JournalNotDone(const Attempt& attempt, std::size_t from);

    /// Copies the free names of the group as looked at last by `attempt`, then queues the
    /// deletions. Nothing when the main file's name was taken meanwhile (look again). For a
    /// group whose move was deferred, `moved` is the main file's rename as carried out (none
    /// when it was not tried) and the group is already announced.
    std::optional<GroupOutcome> Act(Attempt& attempt, const FileGroup& group,
                                    platform::PreparedCopy& prepared, DeletionQueue* deletions,
                                    bool deferred = false, const BatchedMove* moved = nullptr);

    /// A group waiting in the batch of moves.
    struct DeferredGroup {
        FileGroup Group;
        GroupDestination Where;
        DeletionQueue* Deletions = nullptr;
    };
    /// A batch of moves: its groups, their renames and their destinations, in the order placed.
    struct MoveRound {
        std::vector<DeferredGroup> Groups;
        std::vector<BatchedMove> Moves;
        /// The destinations and the sources, taken for every other group until the batch is
        /// finished: another chain may lead to a destination (IMG_1.JPG numbered from IMG.JPG,
        /// and a file named IMG_1.JPG), and a source in the result folder leaves its name while
        /// the workers rename, so whether a group saw it there would depend on the moment.
        std::unordered_set<std::string> Taken;
        /// Handed to the workers (not when the journal had failed: the files are copied).
        bool Renaming = false;
    };
    /// True when `path` is the destination or the source of a move not finished yet.
    bool Pending(const std::string& path) const {
        return (!m_filling.Taken.empty() && m_filling.Taken.contains(path)) ||
               (!m_renaming.Taken.empty() && m_renaming.Taken.contains(path));
    }
    /// Waits for the batch being renamed and finishes its groups into `outcomes`.
    void FinishRound(std::vector<GroupOutcome>& outcomes);
    /// True when the group as looked at last by `attempt`, placed by a caller that lets it
    /// wait, may wait in the batch.
    bool MayDefer(const Attempt& attempt, const platform::PreparedCopy& prepared,
                  const DeletionQueue* deletions) const;
    /// Announces the group's move and puts it in the batch.
    void Defer(const Attempt& attempt, const GroupDestination& where, DeletionQueue* deletions);
    /// Finishes a group of the batch once its rename was carried out (`attempted`) or not.
    GroupOutcome FinishDeferred(const DeferredGroup& deferred, const BatchedMove& move,
                                bool attempted);

    bool m_dryRun;
    PrepareFunction m_prepareMain;
    JobJournal* m_journal = nullptr;
    const SharedCompanions* m_shared = nullptr;
    /// In a dry run, the names that earlier groups would take.
    std::unordered_set<std::string> m_planned;
    /// In a dry run, the companions among them, with the source each would be copied from: a
    /// later group's companion of the same bytes (the same file, taken by two groups) would
    /// find its name holding them. Main files need no such record: the duplicate search has
    /// told them apart.
    std::unordered_map<std::string, std::string> m_plannedCompanions;
    /// For each destination folder, and each first choice of a main file's name in it, the
    /// names of its chain found taken in this job: only those whose file has the main file's
    /// size are looked at again, so a folder where many files share a name costs one look per
    /// file, not one per earlier file of that name. The folder is held once for all its names.
    std::unordered_map<std::string, FolderNames> m_names;

    /// The batch being filled, and the one the workers are renaming meanwhile.
    MoveRound m_filling;
    MoveRound m_renaming;
    /// Declared last, so that its workers end before the batches they rename go.
    MoveBatch m_mover;
};

}  // namespace tessavo
