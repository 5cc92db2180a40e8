#pragma once

// The journal a job keeps of what it changes, so that an undo can put it back.

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AppendFile.h"
#include "platform/SafeCopy.h"

namespace tessavo {

/// A journal being written. Lines are gathered in memory and written to the file in batches:
/// Commit writes what is gathered, so that a job killed at any point leaves the lines committed
/// before (and at worst one line cut short, which a reader passes over). A step that changes
/// files announces itself with a line committed before it (see Announce), so that nothing the
/// job did is missing from what it leaves. Any thread.
class JobJournal {
public:
    /// Creates the file `path` (never replacing one) and its missing folders, with the journal's
    /// first line; `kind` is "job" or "undo". Nothing, with `error` set, when it cannot.
    static std::unique_ptr<JobJournal> Create(const std::string& path, std::string_view kind,
                                              std::string* error);
    ~JobJournal();
    JobJournal(const JobJournal&) = delete;
    JobJournal& operator=(const JobJournal&) = delete;

    const std::string& Path() const { return m_path; }

    /// Gathers a line; written with the next commit, or sooner when many are gathered.
    void Add(std::string_view kind, std::initializer_list<std::string_view> fields);
    /// A line with a file's identity after its other fields.
    void AddWithIdentity(std::string_view kind, std::string_view source,
                         std::string_view destination, const platform::FileIdentity& identity);
    /// Adds a line and commits: for a step about to change files.
    void Announce(std::string_view kind, std::initializer_list<std::string_view> fields);
    /// AddWithIdentity, then commits. False when the journal cannot be written: the step must
    /// not be taken.
    bool AnnounceWithIdentity(std::string_view kind, std::string_view source,
                              std::string_view destination, const platform::FileIdentity& identity);
    /// Writes the gathered lines to the file.
    void Commit();
    /// Commits, then has the file's data on disk.
    void Sync();
    /// Why writing failed, when it did (the job goes on without its journal).
    std::optional<std::string> Failure() const;
    /// Nothing has failed to be written so far.
    bool Healthy() const { return !Failure(); }

private:
    JobJournal(platform::AppendFile file, std::string path);
    /// Gathers `line`, and writes what is gathered when `commit` or when much is gathered.
    /// False when the journal cannot be written.
    bool Append(const std::string& line, bool commit);
    void CommitLocked();

    platform::AppendFile m_file;
    std::string m_path;
    mutable std::mutex m_mutex;
    std::string m_pending;
    std::optional<std::string> m_failure;
};

/// The journal folder beside the settings file `settingsPath`.
std::string JournalFolderFor(const std::string& settingsPath);

/// A new journal's path in `folder`, named after the local time: 2024-05-04_21-49-19.tsv for a
/// job, 2024-05-04_21-49-19-undo.tsv for an undo.
std::string NewJournalPath(const std::string& folder, std::string_view kind);

/// The newest job journal in `folder` (undo journals passed over), or nothing.
std::optional<std::string> LastJobJournal(const std::string& folder);

/// The local time as the journal writes it: 2024-05-04 21:49:19.
std::string JournalTime();

}  // namespace tessavo
