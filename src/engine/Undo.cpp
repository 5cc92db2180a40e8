#include "engine/Undo.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <iterator>
#include <mutex>
#include <set>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include "engine/FileCompare.h"
#include "engine/FlatKeySet.h"
#include "engine/JournalFormat.h"
#include "platform/FileSystem.h"
#include "platform/SafeMove.h"
#include "platform/WorkerThreads.h"

namespace tessavo {

namespace {

// Threads that bring the deleted sources back and remove the job's copies, the undo's own
// among them: as many as the job's deletions use, for the same reason (removals and reads that
// wait on the disk overlap).
constexpr std::size_t UndoThreads = 8;

/// How an item treats the file it relies on.
enum class Reliance {
    /// It only reads it: any number of items may rely on one file side by side.
    Shared,
    /// It takes it away (a rename): of the items that rely on one path, only the first in order
    /// may have it, so they all go one by one.
    Consumed,
};

/// The items from `first` to `last` that `wanted` takes, in their order, split into those that may
/// go side by side and those that must go one by one. An item changes the file at one path
/// (`changed`) and relies on the file at another (`relied`). It may go side by side with the
/// others only if no other item changes or relies on the path it changes, and none changes the
/// path it relies on (nor relies on it too, when the reliance is `Consumed`): a journal written by
/// one job has only such items, but two journals joined into one, or a journal edited by hand,
/// may chain them, where only their order keeps a copy of each file.
template <typename Iterator, typename Wanted, typename Changed, typename Relied>
auto SplitIndependent(Iterator first, Iterator last, const Wanted& wanted, const Changed& changed,
                      const Relied& relied, Reliance reliance) {
    using Item = std::remove_reference_t<typename std::iterator_traits<Iterator>::reference>;
    // Two paths that share a hash are taken for one, which sends their items one by one, as if
    // they were.
    FlatKeySet<1> changes;
    FlatKeySet<1> changedTwice;
    FlatKeySet<1> reliances;
    FlatKeySet<1> reliedTwice;
    for (Iterator at = first; at != last; ++at) {
        if (Item& item = *at; wanted(item)) {
            const std::uint64_t key = TextHash(changed(item));
            if (!changes.Insert({key})) {
                changedTwice.Insert({key});
            }
            const std::uint64_t reliedKey = TextHash(relied(item));
            if (!reliances.Insert({reliedKey}) && reliance == Reliance::Consumed) {
                reliedTwice.Insert({reliedKey});
            }
        }
    }
    std::pair<std::vector<Item*>, std::vector<Item*>> split;
    for (Iterator at = first; at != last; ++at) {
        if (Item& item = *at; wanted(item)) {
            const std::uint64_t key = TextHash(changed(item));
            const std::uint64_t reliedKey = TextHash(relied(item));
            const bool independent = !changedTwice.Contains({key}) && !reliances.Contains({key}) &&
                                     !changes.Contains({reliedKey}) &&
                                     !reliedTwice.Contains({reliedKey});
            (independent ? split.first : split.second).push_back(&item);
        }
    }
    return split;
}

}  // namespace

/// One undo, step by step.
class UndoRun {
public:
    UndoRun(const UndoPlan& plan, JobJournal* journal, platform::ResultFolderLock* lock,
            const UndoProgressFunction& progress)
        : m_plan(plan), m_journal(journal), m_lock(lock), m_progress(progress) {}

    UndoReport Run() {
        if (m_journal != nullptr) {
            m_journal->Add("undoes", {m_plan.m_path});
            m_journal->Add("started", {JournalTime()});
            m_journal->Commit();
        }
        const auto movesBack = [](const UndoPlan::Placed& placed) {
            return placed.MayMove && placed.How != UndoPlan::State::Cancelled &&
                   placed.How != UndoPlan::State::Copied;
        };
        const auto mayBeACopy = [](const UndoPlan::Placed& placed) {
            return placed.How == UndoPlan::State::Copied ||
                   placed.How == UndoPlan::State::Announced;
        };
        m_total = m_plan.m_deleted.size();
        for (const UndoPlan::Placed& placed : m_plan.m_placed) {
            m_total += static_cast<std::size_t>(movesBack(placed)) +
                       static_cast<std::size_t>(mayBeACopy(placed));
        }
        // The moved files go back, then the deleted sources come back, then the copies go, each
        // pass on several threads: a rename or a removal can wait on the disk, and a copy back
        // is a copy of a file and a comparison. Items that share a path with another go
        // afterwards on this thread alone, in order.
        const auto source = [](const auto& item) -> const std::string& { return item.Source; };
        const auto destination = [](const auto& item) -> const std::string& {
            return item.Destination;
        };
        EachOnThreads(m_plan.m_placed.begin(), m_plan.m_placed.end(), movesBack, source,
                      destination, Reliance::Consumed,
                      [this](const UndoPlan::Placed& placed, bool sideBySide) {
                          return MoveBack(placed, sideBySide);
                      });
        EachOnThreads(
            m_plan.m_deleted.begin(), m_plan.m_deleted.end(),
            [](const UndoPlan::Deleted&) { return true; }, source, destination, Reliance::Shared,
            [this](const UndoPlan::Deleted& deleted, bool) {
                Restore(deleted);
                return true;
            });
        FlushCopiesBack();
        // Newest first: of a destination announced twice, the newest announcement counts.
        EachOnThreads(m_plan.m_placed.rbegin(), m_plan.m_placed.rend(), mayBeACopy, destination,
                      source, Reliance::Shared,
                      [this](const UndoPlan::Placed& placed, bool sideBySide) {
                          return RemoveCopy(placed, sideBySide);
                      });
        if (m_lock != nullptr) {
            m_lock->Release();  // its file would keep the result folder from being empty
        }
        for (auto folder = m_plan.m_folders.rbegin(); folder != m_plan.m_folders.rend(); ++folder) {
            // Only an empty folder goes; one that holds anything stays, silently.
            if (platform::RemoveEmptyFolder(*folder)) {
                ++m_report.FoldersRemoved;
                Note("unfolder", {*folder});
            }
        }
        if (m_journal != nullptr) {
            m_journal->Add("ended",
                           {JournalTime(), "restored=" + std::to_string(m_report.Restored) +
                                               " removed=" + std::to_string(m_report.Removed) +
                                               " left=" + std::to_string(m_report.Left.size())});
            m_journal->Sync();
        }
        // Told in the order of their paths, whichever thread met them first.
        std::ranges::stable_sort(m_report.Left, {}, [](const auto& left) { return left.first; });
        return std::move(m_report);
    }

private:
    /// Runs `step` on the items from `first` to `last` that `wanted` takes, telling the progress
    /// after each with the path it changes: on up to UndoThreads threads, the calling one among
    /// them, for the items that may go side by side, then one by one, in order, for the others (see
    /// SplitIndependent) and for those whose step, told it runs side by side, answers false
    /// (it met a file that another thread works on). What a step throws (out of memory, most
    /// likely) stops the other threads at their next item and is thrown again here once they
    /// have stopped.
    template <typename Iterator, typename Wanted, typename Changed, typename Relied, typename Step>
    void EachOnThreads(Iterator first, Iterator last, const Wanted& wanted, const Changed& changed,
                       const Relied& relied, Reliance reliance, const Step& step) {
        const auto split = SplitIndependent(first, last, wanted, changed, relied, reliance);
        const auto& independent = split.first;
        const auto& chained = split.second;
        std::atomic<std::size_t> next{0};
        std::atomic<bool> failed{false};
        std::exception_ptr failure;
        std::vector<std::size_t> waiting;  // indexes in `independent`
        const auto work = [&] {
            try {
                for (std::size_t i = next++; i < independent.size() && !failed; i = next++) {
                    const bool dealtWith = step(*independent[i], true);
                    const std::lock_guard lock(m_mutex);
                    if (dealtWith) {
                        Done(changed(*independent[i]));
                    } else {
                        waiting.push_back(i);
                    }
                }
            } catch (...) {
                const std::lock_guard lock(m_mutex);
                if (!failure) {
                    failure = std::current_exception();
                }
                failed = true;
            }
        };
        platform::WorkerThreads helpers;
        try {
            // No more threads than items.
            helpers.Start("tessavo-undo",
                          std::max<std::size_t>(std::min(UndoThreads, independent.size()), 1) - 1,
                          work);
        } catch (...) {
            failed = true;  // the threads started stop at their next item
            throw;
        }
        work();
        helpers.Join();
        if (failure) {
            std::rethrow_exception(failure);
        }
        std::ranges::sort(waiting);
        for (const std::size_t i : waiting) {
            step(*independent[i], false);
            Done(changed(*independent[i]));
        }
        for (const auto* item : chained) {
            step(*item, false);
            Done(changed(*item));
        }
    }

    /// Called with m_mutex held while EachOnThreads runs its threads.
    void Done(const std::string& path) {
        ++m_done;
        if (m_progress) {
            m_progress(m_done, m_total, path);
        }
    }

    /// The sources copied back without a flush of their own reach the disk: one flush for each
    /// file system. Those of a file system that cannot be flushed keep their copies in the
    /// result, which the next pass would otherwise remove.
    void FlushCopiesBack() {
        for (const auto& [device, path] : m_unflushedFileSystems) {
            if (!platform::FlushFileSystem(path)) {
                m_flushFailure = platform::ErrorText(errno);
                return;
            }
        }
        m_unflushed.clear();
    }

    void Note(std::string_view kind, std::initializer_list<std::string_view> fields) {
        if (m_journal != nullptr) {
            m_journal->Add(kind, fields);
        }
    }

    /// Any thread.
    void Leave(const std::string& path, std::string reason) {
        const std::lock_guard lock(m_mutex);
        Note("left", {path, reason});
        m_report.Left.emplace_back(path, std::move(reason));
    }

    /// A file moved by the job goes back by renaming, when it is still at its destination
    /// and its source's name is free. With `sideBySide` (other threads move files back
    /// meanwhile), false when the file went from its destination between the look and the
    /// rename: under another spelling of its path, another item may have taken it, and the
    /// one-by-one pass decides as the journal's order does.
    bool MoveBack(const UndoPlan::Placed& placed, bool sideBySide) {
        if (platform::Exists(placed.Source)) {
            return true;  // never moved, or back already
        }
        const std::optional<platform::FileIdentity> now = platform::IdentityOf(placed.Destination);
        if (!now) {
            return true;  // announced, never moved
        }
        if (placed.Identity && !now->Unchanged(*placed.Identity)) {
            Leave(placed.Source, "not restored: " + placed.Destination + " changed since the sort");
            return true;
        }
        std::string error;
        if (!platform::CreateDirectories(std::string(platform::FolderPart(placed.Source)),
                                         &error)) {
            Leave(placed.Source, "not restored: " + error);
            return true;
        }
        switch (platform::MoveNoReplace(placed.Destination, placed.Source, nullptr, &error)) {
            case platform::MoveStatus::Moved: {
                const std::lock_guard lock(m_mutex);
                ++m_report.Restored;
                Note("restored", {placed.Source, placed.Destination});
                return true;
            }
            case platform::MoveStatus::NameTaken:
                return true;  // something took the source's name meanwhile: nothing to bring back
            case platform::MoveStatus::NotMoved:
                if (sideBySide && !platform::Exists(placed.Destination)) {
                    return false;
                }
                break;
        }
        // Renaming refused: copied back, and the moved file goes once the copy is verified and
        // on disk.
        if (CopyBack(placed.Source, placed.Destination, true)) {
            platform::RemoveFile(placed.Destination);
        }
        return true;
    }

    /// A source the job deleted comes back as a copy of the file that held its bytes. Runs on
    /// several threads at once (EachOnThreads).
    void Restore(const UndoPlan::Deleted& deleted) {
        if (platform::Exists(deleted.Source)) {
            return;  // kept by the job, or restored already
        }
        const std::optional<platform::FileIdentity> now = platform::IdentityOf(deleted.Destination);
        if (!now) {
            Leave(deleted.Source, "not restorable: " + deleted.Destination + " is gone");
            return;
        }
        if (!now->Unchanged(deleted.Identity)) {
            Leave(deleted.Source,
                  "not restorable: " + deleted.Destination + " changed since the sort");
            return;
        }
        if (CopyBack(deleted.Source, deleted.Destination, false) && deleted.SourceTime) {
            // The bytes are back whatever becomes of the time: a time that cannot be set is
            // the destination's, which the copy kept.
            platform::SetModificationTime(deleted.Source, *deleted.SourceTime);
        }
    }

    /// Copies `from` to `source`, never replacing anything, and compares the two (on several
    /// threads at once for the deleted sources). With `flushNow`, or where flushing a file
    /// system does not cover every file, the copy is flushed to disk before this returns; else
    /// FlushCopiesBack does it.
    bool CopyBack(const std::string& source, const std::string& from, bool flushNow) {
        std::string error;
        if (!platform::CreateDirectories(std::string(platform::FolderPart(source)), &error)) {
            Leave(source, "not restored: " + error);
            return false;
        }
        flushNow = flushNow || !platform::FlushFileSystemCoversEveryFile();
        const platform::CopyStatus status =
            platform::CopyNoReplace(from, source, platform::CopyOptions{flushNow}, &error);
        if (status == platform::CopyStatus::NameTaken) {
            return false;
        }
        if (status != platform::CopyStatus::Copied) {
            Leave(source, "not restored from " + from + ": " + error);
            return false;
        }
        if (CompareFileContents(source, from) != 0) {
            platform::RemoveFile(source);
            Leave(source, "not restored: its copy back from " + from + " differs");
            return false;
        }
        const std::optional<platform::FileIdentity> copy =
            flushNow ? std::nullopt : platform::IdentityOf(source);
        const std::lock_guard lock(m_mutex);
        if (copy) {
            m_unflushed.insert(source);
            m_unflushedFileSystems.try_emplace(copy->Device, source);
        }
        ++m_report.Restored;
        Note("restored", {source, from});
        return true;
    }

    /// A copy the job made goes, when it is the job's copy still and its bytes are at its
    /// source. With `sideBySide` (other threads remove copies meanwhile), false when the copy
    /// is a file another thread relies on or its source a file another removes: the item is
    /// then dealt with later, one by one.
    bool RemoveCopy(const UndoPlan::Placed& placed, bool sideBySide) {
        const std::optional<platform::FileIdentity> now = platform::IdentityOf(placed.Destination);
        if (!now) {
            return true;  // never made, or removed already
        }
        if (placed.Identity && !now->Unchanged(*placed.Identity)) {
            Leave(placed.Destination, "kept: changed since the sort");
            return true;
        }
        const std::optional<platform::FileIdentity> source = platform::IdentityOf(placed.Source);
        if (!source) {
            Leave(placed.Destination, "kept: its source " + placed.Source + " is gone");
            return true;
        }
        if (source->SameFileAs(*now)) {
            return true;  // the source itself, back at its place
        }
        // Written before the copies are removed, read-only since.
        if (m_unflushed.contains(placed.Source)) {
            Leave(placed.Destination,
                  "kept: its source's copy back could not be flushed to disk: " + m_flushFailure);
            return true;
        }
        const FileKey copyKey{now->Device, now->Inode};
        const FileKey sourceKey{source->Device, source->Inode};
        if (sideBySide && !Claim(copyKey, sourceKey)) {
            return false;
        }
        RemoveVerified(placed);
        if (sideBySide) {
            Unclaim(copyKey, sourceKey);
        }
        return true;
    }

    /// The end of RemoveCopy, once the copy is known to be the job's and its source there.
    void RemoveVerified(const UndoPlan::Placed& placed) {
        if (CompareFileContents(placed.Source, placed.Destination) != 0) {
            Leave(placed.Destination, "kept: it differs from its source " + placed.Source);
            return;
        }
        if (!platform::RemoveFile(placed.Destination)) {
            // Gone meanwhile, removed by someone else: nothing is kept. (Two names of one file
            // are never removed side by side: see Claim.)
            if (errno != ENOENT) {
                Leave(placed.Destination, "kept: " + platform::ErrorText(errno));
            }
            return;
        }
        const std::lock_guard lock(m_mutex);
        ++m_report.Removed;
        Note("removed", {placed.Destination});
    }

    /// A file by device and inode, whatever the path that names it.
    using FileKey = std::pair<std::uint64_t, std::uint64_t>;

    /// Takes `copy` for removal, relying on `source`, unless another thread relies on `copy`,
    /// or removes `copy` or `source`. Paths told apart by their text may still name one file
    /// (through a linked folder, or spelt otherwise on a disk that ignores case): side by side,
    /// two copies that each rely on the other could both go.
    bool Claim(const FileKey& copy, const FileKey& source) {
        const std::lock_guard lock(m_mutex);
        if (m_relied.contains(copy) || m_removing.contains(copy) || m_removing.contains(source)) {
            return false;
        }
        m_relied.insert(source);
        m_removing.insert(copy);
        return true;
    }

    void Unclaim(const FileKey& copy, const FileKey& source) {
        const std::lock_guard lock(m_mutex);
        m_relied.erase(m_relied.find(source));
        m_removing.erase(copy);
    }

    const UndoPlan& m_plan;
    JobJournal* m_journal;
    platform::ResultFolderLock* m_lock;
    const UndoProgressFunction& m_progress;
    UndoReport m_report;
    /// Guards the report, the sources copied back and the progress while EachOnThreads runs its
    /// threads.
    std::mutex m_mutex;
    /// The sources that copies being removed side by side rely on now, and those copies.
    std::multiset<FileKey> m_relied;
    std::set<FileKey> m_removing;
    std::size_t m_done = 0;
    std::size_t m_total = 0;
    /// The sources copied back and not yet flushed, and one of them on each file system.
    std::unordered_set<std::string> m_unflushed;
    std::unordered_map<std::uint64_t, std::string> m_unflushedFileSystems;
    std::string m_flushFailure;
};

UndoReport CarryOutUndo(const UndoPlan& plan, JobJournal* journal, platform::ResultFolderLock* lock,
                        const UndoProgressFunction& progress) {
    return UndoRun(plan, journal, lock, progress).Run();
}

}  // namespace tessavo
