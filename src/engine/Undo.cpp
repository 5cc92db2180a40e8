#include "engine/Undo.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "engine/FileCompare.h"
#include "engine/FlatKeySet.h"
#include "engine/JournalFormat.h"
#include "platform/FileSystem.h"
#include "platform/SafeMove.h"
#include "platform/WorkerThreads.h"

namespace tessavo {

/// Builds an undo plan from a journal's lines, one at a time.
class UndoPlanReader {
public:
    explicit UndoPlanReader(UndoPlan& plan) : m_plan(plan) {}

    void Take(journal::Line& line) {
        std::vector<std::string>& fields = line.Fields;
        const std::string& kind = line.Kind;
        if (kind == "working") {
            m_working = fields[0];
            return;
        }
        // Paths were written as listed: a relative one is read against the job's working folder.
        const bool paths = kind == "result" || kind == "folder" || kind == "copy" ||
                           kind == "move" || kind == "copied" || kind == "moved" ||
                           kind == "not-copied" || kind == "not-moved" || kind == "delete";
        for (std::size_t i = 0; paths && i < fields.size() && i < 2; ++i) {
            if (!fields[i].empty() && !m_working.empty() && !platform::IsAbsolutePath(fields[i])) {
                fields[i] = platform::ResolvePath(m_working, fields[i]);
            }
        }
        if (kind == "result") {
            m_plan.m_result = std::move(fields[0]);
        } else if (kind == "folder") {
            m_plan.m_folders.push_back(std::move(fields[0]));
        } else if (kind == "copy" || kind == "move") {
            Announce(std::move(fields[0]), std::move(fields[1]), kind == "move");
        } else if (kind == "copied" || kind == "moved" || kind == "not-copied" ||
                   kind == "not-moved") {
            UndoPlan::Placed* placed = Announced(fields[1]);
            if (placed == nullptr || placed->Source != fields[0]) {
                Problem(line, kind + " without its announcement");
                return;
            }
            if (kind == "not-copied" || kind == "not-moved") {
                placed->How = UndoPlan::State::Cancelled;
                return;
            }
            placed->Identity = journal::ParseIdentity(fields, 2);
            if (!placed->Identity) {
                Problem(line, "a file's identity is damaged");
            }
            placed->How = kind == "moved" ? UndoPlan::State::Moved : UndoPlan::State::Copied;
        } else if (kind == "delete") {
            if (std::optional<platform::FileIdentity> identity =
                    journal::ParseIdentity(fields, 2)) {
                m_plan.m_deleted.push_back({std::move(fields[0]), std::move(fields[1]), *identity});
            } else {
                Problem(line, "a file's identity is damaged");
            }
        }
    }

private:
    void Problem(const journal::Line& line, const std::string& what) {
        m_plan.m_problems.push_back(m_plan.m_path + ", line " + std::to_string(line.Number) + ": " +
                                    what);
    }

    static std::uint64_t KeyOf(std::string_view destination) {
        return std::hash<std::string_view>{}(destination);
    }

    /// The latest announcement at `destination`, which is the one that counts.
    UndoPlan::Placed* Announced(const std::string& destination) {
        // What a file became is written soon after it was announced: the latest announcements
        // are looked through first, from the newest.
        std::vector<UndoPlan::Placed>& placed = m_plan.m_placed;
        for (std::size_t i = placed.size(), seen = 0; i-- > 0 && seen < RecentAnnouncements;
             ++seen) {
            if (placed[i].Destination == destination) {
                return &placed[i];
            }
        }
        // The index is only made when an older announcement is wanted, which in a journal that
        // is whole may never happen.
        for (; m_indexed < placed.size(); ++m_indexed) {
            m_at.emplace(KeyOf(placed[m_indexed].Destination), m_indexed);
        }
        std::optional<std::size_t> latest;
        for (auto [at, end] = m_at.equal_range(KeyOf(destination)); at != end; ++at) {
            if (placed[at->second].Destination == destination &&
                (!latest || at->second > *latest)) {
                latest = at->second;
            }
        }
        return latest ? &placed[*latest] : nullptr;
    }

    void Announce(std::string source, std::string destination, bool move) {
        m_plan.m_placed.push_back(
            {std::move(source), std::move(destination), move, UndoPlan::State::Announced, {}});
    }

    /// The announcements looked through before the index: more than a batch of moves.
    static constexpr std::size_t RecentAnnouncements = 256;

    UndoPlan& m_plan;
    std::string m_working;
    /// The announcements by a hash of their destination, told apart by the destination the
    /// plan holds: a million-file journal does not have its paths held twice.
    std::unordered_multimap<std::uint64_t, std::size_t> m_at;
    /// The announcements m_at holds: m_plan.m_placed up to this one.
    std::size_t m_indexed = 0;
};

std::optional<UndoPlan> UndoPlan::Read(const std::string& path, std::string* error) {
    UndoPlan plan;
    plan.m_path = path;
    UndoPlanReader reader(plan);
    // Read a line at a time, so that only the plan is held, never the whole journal.
    std::string kind;
    const bool read = journal::ReadJournalLines(
        path,
        [&](journal::Line& line, std::string_view journalKind) {
            kind = journalKind;
            if (kind != "job") {
                return false;
            }
            reader.Take(line);
            return true;
        },
        [&](std::string problem) { plan.m_problems.push_back(std::move(problem)); }, error);
    if (!read) {
        return std::nullopt;
    }
    if (kind != "job") {
        if (error) {
            *error = path + (kind == "undo" ? ": the journal of an undo, not of a sort"
                                            : ": not a journal");
        }
        return std::nullopt;
    }
    return plan;
}

std::size_t UndoPlan::FilesToPutBack() const {
    std::size_t count = 0;
    for (const Placed& placed : m_placed) {
        if (placed.How == State::Cancelled) {
            continue;
        }
        if (platform::Exists(placed.Destination)) {
            ++count;
        }
    }
    for (const Deleted& deleted : m_deleted) {
        if (!platform::Exists(deleted.Source)) {
            ++count;
        }
    }
    return count;
}

// Threads that look at and remove the job's copies, the undo's own among them: as many as the
// job's deletions use, for the same reason (removals that wait on the disk overlap).
constexpr std::size_t RemovingThreads = 8;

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
        for (const UndoPlan::Placed& placed : m_plan.m_placed) {
            if (movesBack(placed)) {
                MoveBack(placed);
                Done(placed.Source);
            }
        }
        for (const UndoPlan::Deleted& deleted : m_plan.m_deleted) {
            Restore(deleted);
            Done(deleted.Source);
        }
        FlushCopiesBack();
        // Newest first. The older announcements of a destination announced again wait until all
        // the others are dealt with, then go on this thread alone: each still comes after the
        // newest, and no thread compares a copy that another is removing.
        std::vector<const UndoPlan::Placed*> copies;
        std::vector<const UndoPlan::Placed*> again;
        FlatKeySet<1> destinations;
        for (auto placed = m_plan.m_placed.rbegin(); placed != m_plan.m_placed.rend(); ++placed) {
            if (mayBeACopy(*placed)) {
                const bool first = destinations.Insert(
                    {std::hash<std::string_view>{}(std::string_view(placed->Destination))});
                (first ? copies : again).push_back(&*placed);
            }
        }
        destinations = {};
        RemoveCopies(copies);
        for (const UndoPlan::Placed* placed : again) {
            RemoveCopy(*placed);
            Done(placed->Destination);
        }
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
        return std::move(m_report);
    }

private:
    /// Removes the copies, each at a destination of its own, on several threads, the calling
    /// one among them: a removal can wait for the disk (some file systems discard the freed
    /// blocks before it returns), and those waits overlap. Each copy is still compared with its
    /// source before it goes, and no copy depends on another: a source is never a file the job
    /// made.
    void RemoveCopies(const std::vector<const UndoPlan::Placed*>& copies) {
        std::atomic<std::size_t> next{0};
        std::atomic<bool> failed{false};
        std::exception_ptr failure;
        const auto work = [&] {
            try {
                for (std::size_t i = next++; i < copies.size() && !failed; i = next++) {
                    RemoveCopy(*copies[i]);
                    const std::lock_guard lock(m_mutex);
                    Done(copies[i]->Destination);
                }
            } catch (...) {
                // Out of memory, most likely: the other threads stop at their next copy, and
                // the caller hears of it once they have.
                const std::lock_guard lock(m_mutex);
                if (!failure) {
                    failure = std::current_exception();
                }
                failed = true;
            }
        };
        platform::WorkerThreads helpers;
        // No more threads than copies: the undo's own thread is one of them.
        helpers.Start("tessavo-undo",
                      std::max<std::size_t>(std::min(RemovingThreads, copies.size()), 1) - 1, work);
        work();
        helpers.Join();
        if (failure) {
            std::rethrow_exception(failure);
        }
    }

    /// Called with m_mutex held while RemoveCopies' threads run.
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

    void Leave(const std::string& path, std::string reason) {
        Note("left", {path, reason});
        m_report.Left.emplace_back(path, std::move(reason));
    }

    /// Leave, from RemoveCopy's threads.
    void LeaveCopy(const std::string& path, std::string reason) {
        const std::lock_guard lock(m_mutex);
        Leave(path, std::move(reason));
    }

    /// A file moved by the job goes back by renaming, when it is still at its destination
    /// and its source's name is free.
    void MoveBack(const UndoPlan::Placed& placed) {
        if (platform::Exists(placed.Source)) {
            return;  // never moved, or back already
        }
        const std::optional<platform::FileIdentity> now = platform::IdentityOf(placed.Destination);
        if (!now) {
            return;  // announced, never moved
        }
        if (placed.Identity && !now->Unchanged(*placed.Identity)) {
            Leave(placed.Source, "not restored: " + placed.Destination + " changed since the sort");
            return;
        }
        std::string error;
        if (!platform::CreateDirectories(std::string(platform::FolderPart(placed.Source)),
                                         &error)) {
            Leave(placed.Source, "not restored: " + error);
            return;
        }
        switch (platform::MoveNoReplace(placed.Destination, placed.Source, nullptr, &error)) {
            case platform::MoveStatus::Moved:
                ++m_report.Restored;
                Note("restored", {placed.Source, placed.Destination});
                return;
            case platform::MoveStatus::NameTaken:
                return;  // something took the source's name meanwhile: nothing to bring back
            case platform::MoveStatus::NotMoved:
                break;
        }
        // Renaming refused: copied back, and the moved file goes once the copy is verified and
        // on disk.
        if (CopyBack(placed.Source, placed.Destination, true)) {
            platform::RemoveFile(placed.Destination);
        }
    }

    /// A source the job deleted comes back as a copy of the file that held its bytes.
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
        CopyBack(deleted.Source, deleted.Destination, false);
    }

    /// Copies `from` to `source`, never replacing anything, and compares the two. With
    /// `flushNow`, or where flushing a file system does not cover every file, the copy is
    /// flushed to disk before this returns; else FlushCopiesBack does it.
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
        if (!flushNow) {
            if (const std::optional<platform::FileIdentity> copy = platform::IdentityOf(source)) {
                m_unflushed.insert(source);
                m_unflushedFileSystems.try_emplace(copy->Device, source);
            }
        }
        ++m_report.Restored;
        Note("restored", {source, from});
        return true;
    }

    /// A copy the job made goes, when it is the job's copy still and its bytes are at its
    /// source. Runs on several threads at once (RemoveCopies).
    void RemoveCopy(const UndoPlan::Placed& placed) {
        const std::optional<platform::FileIdentity> now = platform::IdentityOf(placed.Destination);
        if (!now) {
            return;  // never made, or removed already
        }
        if (placed.Identity && !now->Unchanged(*placed.Identity)) {
            LeaveCopy(placed.Destination, "kept: changed since the sort");
            return;
        }
        const std::optional<platform::FileIdentity> source = platform::IdentityOf(placed.Source);
        if (!source) {
            LeaveCopy(placed.Destination, "kept: its source " + placed.Source + " is gone");
            return;
        }
        if (source->SameFileAs(*now)) {
            return;  // the source itself, back at its place
        }
        // Written before the copies are removed, read-only since.
        if (m_unflushed.contains(placed.Source)) {
            LeaveCopy(
                placed.Destination,
                "kept: its source's copy back could not be flushed to disk: " + m_flushFailure);
            return;
        }
        if (CompareFileContents(placed.Source, placed.Destination) != 0) {
            LeaveCopy(placed.Destination, "kept: it differs from its source " + placed.Source);
            return;
        }
        if (!platform::RemoveFile(placed.Destination)) {
            LeaveCopy(placed.Destination, "kept: " + platform::ErrorText(errno));
            return;
        }
        const std::lock_guard lock(m_mutex);
        ++m_report.Removed;
        Note("removed", {placed.Destination});
    }

    const UndoPlan& m_plan;
    JobJournal* m_journal;
    platform::ResultFolderLock* m_lock;
    const UndoProgressFunction& m_progress;
    UndoReport m_report;
    /// Guards the report, the journal's order of lines and the progress while the copies are
    /// removed on several threads.
    std::mutex m_mutex;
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
