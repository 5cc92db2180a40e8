#pragma once

// The destination folders of one job: each created (or found) once, cleared of the temporaries
// of interrupted copies once, and those the copies made ahead created in vain removed again.

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/JobJournal.h"
#include "platform/JobLock.h"

namespace tessavo {

/// A destination folder known to exist in this job.
struct KnownFolder {
    /// Created by this job: it holds no name that this job did not put there, unless another
    /// program is writing to it at the same time.
    bool Created = false;
    /// Cleared of stale temporaries (or in no need of it).
    bool Swept = false;
    /// Created by the look-ahead, and no record placed in it or below it yet.
    bool Ahead = false;
};

/// The folders a job has made or found below its result folder. Thread-safe: the job's thread
/// and the threads copying ahead share it.
class ResultFolders {
public:
    /// In a dry run nothing is created; every folder is reported as found.
    explicit ResultFolders(bool dryRun) : m_dryRun(dryRun) {}

    /// The lock the job holds on its result folder, if any: with it, temporaries of interrupted
    /// copies in a folder no other job may be writing into are cleared at once rather than after
    /// a day. Must outlive this object.
    void SetResultLock(const platform::ResultFolderLock* lock) { m_resultLock = lock; }
    /// The journal that hears of each folder created. Must outlive this object.
    void SetJournal(JobJournal* journal) { m_journal = journal; }

    /// Makes sure that the folder `components` (joined below `resultDirectory`) exists, creating
    /// only what is missing below the deepest folder known to exist, and clears stale
    /// temporaries from it when it existed before. Sets `folder` to its path. Nothing (with
    /// `error` set, when given) when it cannot be created. `ahead`: asked for a copy made ahead,
    /// whose folders RemoveUnusedAhead removes again if no record is placed in them.
    std::optional<KnownFolder> Ensure(const std::string& resultDirectory,
                                      const std::vector<std::string>& components,
                                      std::string& folder, std::string* error, bool ahead = false);

    /// Removes the folders made ahead in which no record was placed, when they are empty,
    /// deepest first, as a job without copies made ahead would not have made them.
    void RemoveUnusedAhead();

private:
    const bool m_dryRun;
    const platform::ResultFolderLock* m_resultLock = nullptr;
    JobJournal* m_journal = nullptr;
    /// The making of missing folders and this map belong to one thread at a time, so that
    /// whoever creates a folder knows it did.
    std::mutex m_mutex;
    std::unordered_map<std::string, KnownFolder> m_folders;
};

}  // namespace tessavo
