#include "engine/GroupPlacement.h"

#include <optional>

#include "engine/FileCompare.h"
#include "engine/TargetPath.h"
#include "platform/FileSystem.h"
#include "platform/SafeMove.h"

namespace tessavo {
namespace {

// Candidate names tried for one group before giving up on it.
constexpr int MaxCandidates = 100000;

/// What holds the name a file of a group would take.
enum class Holder {
    Free,
    /// A file with the same bytes: the file is already there.
    Same,
    /// The file itself (its source lies in the result folder).
    Own,
    /// A different file: the group cannot take this name.
    Different,
};

PlacementKind KindFor(Holder holder) {
    switch (holder) {
        case Holder::Same:
            return PlacementKind::AlreadyThere;
        case Holder::Own:
            return PlacementKind::OwnDestination;
        default:
            return PlacementKind::Copied;
    }
}

std::string CopyFailure(const GroupFile& file, const std::string& reason) {
    switch (file.Role) {
        case GroupRole::Main:
            return reason;
        case GroupRole::Paired:
            return "its paired file " + file.Source + " was not copied: " + reason;
        default:
            return "its companion " + file.Source + " was not copied: " + reason;
    }
}

}  // namespace

/// One group's way through its candidate names: the sources as they stand (each looked up once,
/// when a taken name needs it) and what holds each name of a candidate.
class GroupPlacement::Attempt {
public:
    Attempt(const GroupPlacement& owner, const FileGroup& group, const std::string& folder)
        : m_owner(owner),
          m_group(group),
          m_folder(folder),
          m_sources(group.Size()),
          m_looked(group.Size(), false),
          m_holders(group.Size()),
          m_sizes(group.Size()) {}

    /// The source of file `i` as it stands now; nothing when it cannot be seen.
    const std::optional<platform::FileIdentity>& Source(std::size_t i) {
        if (!m_looked[i]) {
            m_sources[i] = platform::IdentityOf(m_group.Files()[i].Source);
            m_looked[i] = true;
        }
        return m_sources[i];
    }

    std::uint64_t MainSize() { return Source(0) ? Source(0)->Size : m_group.Files()[0].Size; }

    /// Looks at what holds each name of the group when its main file is called `mainName`
    /// (the main file's own name is taken for free when `mainFree`). True when the group fits:
    /// no name holds a different file.
    bool LookAt(const std::string& mainName, bool mainFree) {
        m_names = m_group.NamesFor(mainName);
        bool fits = true;
        for (std::size_t i = 0; i < m_group.Size(); ++i) {
            m_names[i] = platform::JoinPath(m_folder, m_names[i]);
            m_holders[i] =
                i == 0 && mainFree && !m_owner.Pending(m_names[i]) ? Holder::Free : HolderOf(i);
            fits = fits && m_holders[i] != Holder::Different;
        }
        return fits;
    }

    const FileGroup& Group() const { return m_group; }
    const std::string& Folder() const { return m_folder; }
    const std::vector<std::string>& Names() const { return m_names; }
    Holder HolderAt(std::size_t i) const { return m_holders[i]; }
    /// The size of the file found at name `i` (UnknownFileSize when none was looked at).
    std::uint64_t SizeAt(std::size_t i) const { return m_sizes[i]; }

    /// The outcome of a group whose names are as looked at last.
    GroupOutcome Outcome() const {
        GroupOutcome outcome;
        for (std::size_t i = 0; i < m_group.Size(); ++i) {
            outcome.Files.push_back({KindFor(m_holders[i]), m_names[i]});
        }
        return outcome;
    }

    GroupOutcome Failure(std::size_t i, const std::string& reason) const {
        GroupOutcome outcome;
        outcome.Failed = true;
        outcome.Error = CopyFailure(m_group.Files()[i], reason);
        for (std::size_t k = 0; k < m_group.Size(); ++k) {
            outcome.Files.push_back({PlacementKind::Failed, m_names[k]});
        }
        return outcome;
    }

private:
    bool NameInUse(const std::string& path) const {
        return m_owner.Pending(path) || platform::Exists(path) ||
               (m_owner.m_dryRun && m_owner.m_planned.contains(path));
    }

    Holder HolderOf(std::size_t i) {
        const std::string& name = m_names[i];
        m_sizes[i] = UnknownFileSize;
        if (!NameInUse(name)) {
            return Holder::Free;
        }
        const std::optional<platform::FileIdentity> there = platform::IdentityOf(name);
        if (!there) {
            // A name only planned in a dry run, or waiting for a move of the batch, is as good as
            // taken, unless a companion of the same bytes is planned there.
            return PlannedHolder(i);
        }
        m_sizes[i] = there->Size;
        const std::optional<platform::FileIdentity>& source = Source(i);
        if (source && there->SameFileAs(*source)) {
            return Holder::Own;
        }
        // A file of another size is different without reading it.
        if ((source && there->Size != source->Size) ||
            CompareFileContents(m_group.Files()[i].Source, name) != 0) {
            return Holder::Different;
        }
        return Holder::Same;
    }

    /// What the dry run plans at name `i`, which no file holds yet.
    Holder PlannedHolder(std::size_t i) const {
        if (!m_owner.m_dryRun) {
            return Holder::Different;
        }
        const auto planned = m_owner.m_plannedCompanions.find(m_names[i]);
        if (planned == m_owner.m_plannedCompanions.end()) {
            return Holder::Different;
        }
        const std::string& source = m_group.Files()[i].Source;
        return planned->second == source || CompareFileContents(planned->second, source) == 0
                   ? Holder::Same
                   : Holder::Different;
    }

    const GroupPlacement& m_owner;
    const FileGroup& m_group;
    const std::string& m_folder;
    std::vector<std::optional<platform::FileIdentity>> m_sources;
    std::vector<bool> m_looked;
    std::vector<std::string> m_names;
    std::vector<Holder> m_holders;
    std::vector<std::uint64_t> m_sizes;
};

GroupOutcome GroupPlacement::Place(const FileGroup& group, const GroupDestination& where,
                                   platform::PreparedCopy prepared, DeletionQueue* deletions,
                                   bool mayDefer) {
    // The chain of names met before for this first choice; a first choice that only ever held
    // a group of this job is remembered by its key alone, and its chain made again here.
    FolderNames& names = m_names[where.Folder];
    const auto stored = names.Chains.find(where.FirstName);
    std::vector<TakenName> fresh;
    if (stored == names.Chains.end() && names.Placed.Contains({TextHash(where.FirstName)})) {
        fresh.push_back({where.FirstName, UnknownFileSize, true});
    }
    std::vector<TakenName>& chain = stored != names.Chains.end() ? stored->second : fresh;
    GroupOutcome outcome =
        PlaceAlong(chain, group, where, std::move(prepared), deletions, mayDefer);
    if (stored == names.Chains.end()) {
        if (fresh.size() == 1 && fresh.front().Settled && fresh.front().Name == where.FirstName) {
            names.Placed.Insert({TextHash(where.FirstName)});
        } else if (!fresh.empty()) {
            names.Chains.emplace(where.FirstName, std::move(fresh));
        }
    }
    // A paired file's name (the JPEG of a raw file) may be a later main file's first choice:
    // it holds a record of this job, as a main file's first choice would, so that a later
    // group does not take it for free unseen and then lose it to the rename.
    if (!outcome.Failed && !outcome.Deferred) {
        for (std::size_t i = 1; i < group.Size(); ++i) {
            const std::string_view name = platform::FileNamePart(outcome.Files[i].Destination);
            if (group.Files()[i].Role == GroupRole::Paired &&
                !names.Chains.contains(std::string(name))) {
                names.Placed.Insert({TextHash(name)});
            }
        }
    }
    return outcome;
}

GroupOutcome GroupPlacement::PlaceAlong(std::vector<TakenName>& chain, const FileGroup& group,
                                        const GroupDestination& where,
                                        platform::PreparedCopy prepared, DeletionQueue* deletions,
                                        bool mayDefer) {
    Attempt attempt(*this, group, where.Folder);
    const std::string first = platform::JoinPath(where.Folder, where.FirstName);
    // A name of the chain met before may hold this very group already.
    for (std::size_t k = 0; k < chain.size(); ++k) {
        if (!chain[k].Settled && chain[k].Size == attempt.MainSize() &&
            attempt.LookAt(chain[k].Name, false) && attempt.HolderAt(0) != Holder::Free) {
            std::optional<GroupOutcome> outcome = Act(attempt, group, prepared, deletions);
            if (!outcome) {
                return attempt.Failure(0, "the name was taken meanwhile");
            }
            chain[k].Settled = !outcome->Failed;
            return std::move(*outcome);
        }
    }
    std::string target =
        chain.empty() ? first : NextFreeName(platform::JoinPath(where.Folder, chain.back().Name));
    // In a folder this job created, a first choice not met before is almost always free, so it
    // is not looked at before the copy: should another file have taken it, the no-replace
    // publication finds it taken all the same, and it is then looked at as any taken name.
    const bool unseen = !m_dryRun && where.FolderCreated && chain.empty();
    for (int tried = 0; tried < MaxCandidates; ++tried) {
        if (!attempt.LookAt(std::string(platform::FileNamePart(target)), unseen && tried == 0)) {
            const Holder main = attempt.HolderAt(0);
            chain.push_back({std::string(platform::FileNamePart(target)),
                             main == Holder::Different ? attempt.SizeAt(0)
                             : main == Holder::Free    ? UnknownFileSize
                                                       : attempt.MainSize()});
            target = NextFreeName(target);
            continue;
        }
        if (mayDefer && MayDefer(attempt, prepared, deletions)) {
            Defer(attempt, where, deletions);
            chain.push_back(
                {std::string(platform::FileNamePart(target)), group.Files()[0].Size, true});
            GroupOutcome outcome = attempt.Outcome();
            outcome.Deferred = true;
            return outcome;
        }
        std::optional<GroupOutcome> outcome = Act(attempt, group, prepared, deletions);
        if (!outcome) {
            continue;  // something took the main file's name meanwhile: look at it again
        }
        if (!outcome->Failed) {
            // A settled name is never matched by size again; the recorded size spares a look
            // at a source that a move has taken away.
            chain.push_back({std::string(platform::FileNamePart(target)),
                             attempt.Group().Files()[0].Size, true});
        }
        return std::move(*outcome);
    }
    return attempt.Failure(0, target + ": no free name");
}

GroupPlacement::Step GroupPlacement::PutInPlace(Attempt& attempt, std::size_t i,
                                                platform::PreparedCopy& prepared, bool deleting,
                                                Arrival& arrival, std::string& error,
                                                const BatchedMove* moved) {
    const std::string& source = attempt.Group().Files()[i].Source;
    const std::string& name = attempt.Names()[i];
    // A move is made only while the journal, if any, can tell where the file went. One made
    // in a batch has happened, whatever became of the journal since.
    const bool move =
        moved != nullptr || (deleting && (m_journal == nullptr || m_journal->Healthy()));
    // With the source to go anyway, a file on the destination's file system is renamed: one
    // atomic step that never replaces a file and never leaves the bytes in two places or none.
    if (move) {
        const platform::MoveStatus status =
            moved != nullptr ? moved->Status
                             : platform::MoveNoReplace(source, name, &arrival.Identity);
        if (moved != nullptr) {
            arrival.Identity = moved->Moved;
        }
        switch (status) {
            case platform::MoveStatus::Moved:
                arrival.Moved = true;
                return Step::Done;
            case platform::MoveStatus::NameTaken:
                return Step::NameTaken;
            case platform::MoveStatus::NotMoved:
                break;  // another file system, or a rename refused: copied, as without deletion
        }
    }
    // Copies that precede a deletion are flushed together before the deletions, not one by
    // one (see DeletionQueue), where one flush covers them all.
    const platform::CopyOptions options{deleting && !platform::FlushFileSystemCoversEveryFile()};
    platform::CopyStatus status = platform::CopyStatus::Failed;
    if (i == 0) {
        // The main file is copied once; a name found taken when it is published costs another
        // name, not another copy.
        if (!prepared.IsReady()) {
            prepared = m_prepareMain(source, attempt.Folder(), &error);
        }
        if (prepared.IsReady()) {
            status = platform::Publish(prepared, std::string(platform::FileNamePart(name)), options,
                                       &error, &arrival.Identity);
        }
    } else {
        status = platform::CopyNoReplace(source, name, options, &error, &arrival.Identity);
    }
    switch (status) {
        case platform::CopyStatus::Copied:
            return Step::Done;
        case platform::CopyStatus::NameTaken:
            return Step::NameTaken;
        default:
            return Step::Failed;
    }
}

bool GroupPlacement::LeavesSource(const GroupFile& file) const {
    return m_shared != nullptr &&
           (file.Role == GroupRole::Thumb || file.Role == GroupRole::Sidecar) &&
           m_shared->TakenLater(file.Source);
}

std::string GroupPlacement::MoveBack(const Attempt& attempt, const std::vector<Arrival>& arrivals) {
    std::string left;
    for (std::size_t i = arrivals.size(); i-- > 0;) {
        if (!arrivals[i].Moved) {
            continue;
        }
        const std::string& source = attempt.Group().Files()[i].Source;
        const std::string& name = attempt.Names()[i];
        if (platform::MoveNoReplace(name, source) != platform::MoveStatus::Moved) {
            left += "; " + source + " stays moved to " + name;
        } else if (m_journal != nullptr) {
            m_journal->Add("not-moved", {source, name});
        }
    }
    return left;
}

void GroupPlacement::JournalArrival(const std::string& source, const std::string& name,
                                    const Arrival& arrival) {
    if (arrival.Moved) {
        m_journal->AddWithIdentity("moved", source, name, arrival.Identity);
    } else if (const std::optional<platform::FileIdentity> copy = platform::IdentityOf(name)) {
        m_journal->AddWithIdentity("copied", source, name, *copy);
    }
}

void GroupPlacement::JournalNotDone(const Attempt& attempt, std::size_t from) {
    for (std::size_t i = from; i < attempt.Group().Size(); ++i) {
        if (attempt.HolderAt(i) == Holder::Free) {
            m_journal->Add("not-copied", {attempt.Group().Files()[i].Source, attempt.Names()[i]});
        }
    }
}

std::optional<GroupOutcome> GroupPlacement::Act(Attempt& attempt, const FileGroup& group,
                                                platform::PreparedCopy& prepared,
                                                DeletionQueue* deletions, bool deferred,
                                                const BatchedMove* moved) {
    const std::vector<std::string>& names = attempt.Names();
    if (m_dryRun) {
        for (std::size_t i = 0; i < group.Size(); ++i) {
            if (attempt.HolderAt(i) == Holder::Free) {
                m_planned.insert(names[i]);
                if (group.Files()[i].Role == GroupRole::Thumb ||
                    group.Files()[i].Role == GroupRole::Sidecar) {
                    m_plannedCompanions.emplace(names[i], group.Files()[i].Source);
                }
            }
        }
        return attempt.Outcome();
    }
    // The sources that go once the group is in place: with deletion on, all but companions
    // that later groups take too.
    const auto sourceGoes = [&](std::size_t i) {
        return deletions != nullptr && !LeavesSource(group.Files()[i]);
    };
    if (m_journal != nullptr && !deferred) {
        // Announced before any of it happens, so that a job killed halfway leaves every file
        // it put in place named in its journal.
        for (std::size_t i = 0; i < group.Size(); ++i) {
            if (attempt.HolderAt(i) == Holder::Free) {
                m_journal->Add(sourceGoes(i) ? "move" : "copy",
                               {group.Files()[i].Source, names[i]});
            }
        }
        m_journal->Commit();
    }
    std::vector<Arrival> arrivals(group.Size());
    for (std::size_t i = 0; i < group.Size(); ++i) {
        if (attempt.HolderAt(i) != Holder::Free) {
            continue;
        }
        std::string error;
        const Step step = PutInPlace(attempt, i, prepared, sourceGoes(i), arrivals[i], error,
                                     i == 0 ? moved : nullptr);
        if (step == Step::Done) {
            if (m_journal != nullptr) {
                JournalArrival(group.Files()[i].Source, names[i], arrivals[i]);
            }
            continue;
        }
        if (m_journal != nullptr) {
            JournalNotDone(attempt, i);
        }
        if (step == Step::NameTaken && i == 0) {
            return std::nullopt;  // the main file comes first: nothing was moved yet
        }
        if (step == Step::NameTaken) {
            error = names[i] + ": the name was taken meanwhile";
        }
        // The group stays together at its source: what was moved goes back.
        GroupOutcome failure = attempt.Failure(i, error);
        failure.Error += MoveBack(attempt, arrivals);
        return failure;
    }
    // Every file of the group is in place: now, and only now, may the sources of the copies
    // go. The companions are queued before the files they belong to.
    for (std::size_t i = group.Size(); deletions != nullptr && i-- > 0;) {
        const std::string& source = group.Files()[i].Source;
        if (!sourceGoes(i)) {
            continue;
        }
        if (attempt.HolderAt(i) == Holder::Free && !arrivals[i].Moved) {
            deletions->Add(source, names[i], arrivals[i].Identity, DeletionQueue::Origin::Copied);
        } else if (attempt.HolderAt(i) == Holder::Same && attempt.Source(i)) {
            deletions->Add(source, names[i], *attempt.Source(i),
                           DeletionQueue::Origin::FoundInPlace);
        }
    }
    return attempt.Outcome();
}

bool GroupPlacement::MayDefer(const Attempt& attempt, const platform::PreparedCopy& prepared,
                              const DeletionQueue* deletions) const {
    // A group of one file, moved under a free name: nothing about it depends on the moves
    // before it but its name, which the chains already count as taken.
    return !m_dryRun && deletions != nullptr && (m_journal == nullptr || m_journal->Healthy()) &&
           attempt.Group().Size() == 1 && attempt.HolderAt(0) == Holder::Free &&
           !prepared.IsReady();
}

void GroupPlacement::Defer(const Attempt& attempt, const GroupDestination& where,
                           DeletionQueue* deletions) {
    const std::string& source = attempt.Group().Files()[0].Source;
    const std::string& name = attempt.Names()[0];
    if (m_journal != nullptr) {
        m_journal->Add("move", {source, name});  // committed before the batch is renamed
    }
    m_filling.Groups.push_back({attempt.Group(), where, deletions});
    BatchedMove& move = m_filling.Moves.emplace_back();
    move.Source = source;
    move.Destination = name;
    m_filling.Taken.insert(name);
    m_filling.Taken.insert(source);
}

std::vector<GroupOutcome> GroupPlacement::CarryOutMoves(bool all) {
    std::vector<GroupOutcome> outcomes;
    if (!m_renaming.Groups.empty()) {
        FinishRound(outcomes);
    }
    if (m_filling.Groups.empty()) {
        return outcomes;
    }
    m_renaming = std::move(m_filling);
    m_filling = MoveRound();
    // Every move of the batch is announced before any of them is made; with the journal
    // failed, none is made and the files are copied, as a group placed now would be.
    if (m_journal != nullptr) {
        m_journal->Commit();
    }
    m_renaming.Renaming = m_journal == nullptr || m_journal->Healthy();
    if (m_renaming.Renaming) {
        m_mover.Start(m_renaming.Moves);
    }
    if (all) {
        FinishRound(outcomes);
    }
    return outcomes;
}

void GroupPlacement::FinishRound(std::vector<GroupOutcome>& outcomes) {
    if (m_renaming.Renaming) {
        m_mover.Finish();
    }
    // Its names are on the disk now, or free again: no longer pending.
    const MoveRound round = std::move(m_renaming);
    m_renaming = MoveRound();
    for (std::size_t i = 0; i < round.Groups.size(); ++i) {
        outcomes.push_back(FinishDeferred(round.Groups[i], round.Moves[i], round.Renaming));
    }
}

GroupOutcome GroupPlacement::FinishDeferred(const DeferredGroup& deferred, const BatchedMove& move,
                                            bool attempted) {
    // The group as it was when deferred: its one name free.
    Attempt attempt(*this, deferred.Group, deferred.Where.Folder);
    const std::string name(platform::FileNamePart(move.Destination));
    attempt.LookAt(name, true);
    platform::PreparedCopy none;
    std::optional<GroupOutcome> outcome =
        Act(attempt, deferred.Group, none, deferred.Deletions, true, attempted ? &move : nullptr);
    if (outcome) {
        return std::move(*outcome);
    }
    // Another file took the name after it was chosen. The chain counted it as this group's:
    // it now holds a file of its own, looked at again as any name found taken (it may even
    // hold these very bytes), and the group goes on along the chain.
    FolderNames& names = m_names[deferred.Where.Folder];
    const TakenName taken{name, deferred.Group.Files()[0].Size, false};
    if (const auto stored = names.Chains.find(deferred.Where.FirstName);
        stored != names.Chains.end()) {
        for (TakenName& entry : stored->second) {
            if (entry.Name == name) {
                entry = taken;
            }
        }
    } else {
        names.Chains.emplace(deferred.Where.FirstName, std::vector<TakenName>{taken});
    }
    return Place(deferred.Group, deferred.Where, {}, deferred.Deletions);  // at once, this time
}

}  // namespace tessavo
