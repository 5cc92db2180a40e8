#pragma once

// The undo of a sort job from its journal: the sources it deleted or moved come back, the
// copies it made go, the folders it made and left empty go.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/JobJournal.h"
#include "platform/JobLock.h"
#include "platform/SafeCopy.h"

namespace tessavo {

/// What the undo of one journal has to work on, read from it.
class UndoPlan {
public:
    /// Reads the journal at `path`. Nothing, with `error` set, when it cannot be read or is not
    /// the journal of a sort job (an undo's own journal is not undone).
    static std::optional<UndoPlan> Read(const std::string& path, std::string* error);

    /// The files an undo would put back now: sources to restore and copies to remove, not
    /// counting those already back.
    std::size_t FilesToPutBack() const;
    /// The lines of the journal that were not understood: what they told is not undone.
    const std::vector<std::string>& Problems() const { return m_problems; }
    const std::string& JournalPath() const { return m_path; }
    /// The job's result folder (empty when the journal does not name it): the undo holds its
    /// lock, as a job does, so that no sort writes into it meanwhile.
    const std::string& ResultFolder() const { return m_result; }

private:
    friend class UndoRun;
    friend class UndoPlanReader;
    enum class State { Announced, Copied, Moved, Cancelled };
    /// A file the job announced at a destination, and what became of it.
    struct Placed {
        std::string Source;
        std::string Destination;
        bool MayMove = false;
        State How = State::Announced;
        std::optional<platform::FileIdentity> Identity;
    };
    /// A source the job deleted, relying on the file at Destination.
    struct Deleted {
        std::string Source;
        std::string Destination;
        platform::FileIdentity Identity;
        /// The source's own modification time, where the destination's differed (a file found
        /// in place): the source copied back is given it again.
        std::optional<timespec> SourceTime;
    };
    std::string m_path;
    std::string m_result;
    std::vector<Placed> m_placed;
    std::vector<Deleted> m_deleted;
    std::vector<std::string> m_folders;
    std::vector<std::string> m_problems;
};

/// What an undo did, and what it left alone and why.
struct UndoReport {
    std::size_t Restored = 0;
    std::size_t Removed = 0;
    std::size_t FoldersRemoved = 0;
    std::vector<std::pair<std::string, std::string>> Left;
};

/// Told after each file the undo has dealt with: how many so far, of how many, and the file (its
/// source, or the copy it removed or left). While the deleted sources come back and while the
/// copies go, it is called from several threads, one call at a time, the count going up by one
/// each time.
using UndoProgressFunction =
    std::function<void(std::size_t done, std::size_t total, const std::string& path)>;

/// Carries out `plan`. First each source the job deleted or moved comes back from the file that
/// holds its bytes, if that file is unchanged since the job (moved back by renaming, or copied
/// back without replacing anything and compared, on several threads); then each copy the job
/// made is removed if it is unchanged since the job and the same bytes are at its source (on
/// several threads, as removals wait on the disk); then the folders the job created, when
/// empty. The sources copied back reach the disk before any copy goes: flushed once for each
/// file system, where that covers every file, else each on its own. Whatever is already as it
/// was before the job is passed over, so an undo run again (after being killed) finishes the
/// work and one run after that does nothing. `journal`, when given, hears of each step. `lock`,
/// when given, is the lock held on the job's result folder (see UndoPlan::ResultFolder): it is
/// let go before the folders are removed, as its file would keep the result folder from being
/// empty.
UndoReport CarryOutUndo(const UndoPlan& plan, JobJournal* journal,
                        platform::ResultFolderLock* lock = nullptr,
                        const UndoProgressFunction& progress = {});

}  // namespace tessavo
