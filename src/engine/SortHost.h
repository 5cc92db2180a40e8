#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/ExifData.h"
#include "platform/FolderScan.h"

namespace tessavo {

/// What a sort job shows the user, so that a front end can show each kind its own way.
enum class MessageKind {
    /// The job could not start (no files, no result folder).
    StartCheck,
    /// The job's final summary.
    Summary,
    /// The job ended on an unexpected error.
    Error,
    /// A note while the job goes on (it waits for another job): nothing is awaited.
    Notice,
};

/// What happened to one distinct file of a job.
enum class PlacementKind {
    /// Copied (in a dry run: would be copied) to its destination.
    Copied,
    /// A byte-identical file is already at the destination: nothing copied.
    AlreadyThere,
    /// The source is its own destination (the result directory holds it): left alone.
    OwnDestination,
    /// The copy, or its companion's, failed; the source was kept.
    Failed,
    /// Byte-identical to a file listed before it, which is copied instead: nothing done.
    Duplicate,
};

/// What went wrong with a listed file or folder besides its copy (see ReportPlacement).
enum class FailureKind {
    /// It could not be read: it does not exist, it cannot be seen, a folder cannot be listed.
    Read,
    /// The source was kept although its deletion was asked for.
    Delete,
};

/// The front end of a sort job: the main window or the command line. A job reaches the user and
/// the source list only through this interface. Every call comes from the job's thread; the
/// implementation makes it safe against its own thread.
class SortHost {
public:
    virtual ~SortHost() = default;

    /// The number of items in the source list now.
    virtual std::size_t SourceCount() = 0;
    /// Item `index` of the source list, or nothing when the list has become shorter.
    virtual std::optional<std::string> SourceItem(std::size_t index) = 0;
    /// The result directory as the user typed it (blanks kept).
    virtual std::string ResultDirectory() = 0;
    /// The folders that could not be listed while the source list was filled; the job reports
    /// and counts them with the files it cannot read.
    virtual std::vector<platform::ScanFailure> SourceFailures() { return {}; }

    /// Reports progress. Must not wait for the interface: the job calls it once per file.
    /// During collection: item count, item number, the listed path, size 0 and the "processed"
    /// label; during the duplicate search: estimate, count, empty path, 0, empty label; during
    /// copying: number of distinct files, record number, the record's path and size, and the
    /// "copied" label.
    virtual void ShowProgress(int maximum, int position, const std::string& path,
                              std::uint64_t size, const std::string& label) = 0;

    /// Shows a message (already translated, UTF-8) and returns when the user has seen it.
    virtual void ShowMessage(const std::string& text, MessageKind kind) = 0;

    /// Removes every item of the source list.
    virtual void ClearSourceList() = 0;

    /// Opens the result directory (as typed) in the desktop's file browser.
    virtual void OpenResultDirectory(const std::string& directory) = 0;

    /// Tells where one distinct file went (or, in a dry run, would go), or why it could not be
    /// copied. `destination` is the full path (for a Duplicate, the path of the listed file it
    /// duplicates); `error` is empty unless the copy failed.
    virtual void ReportPlacement(const ExifData& record, PlacementKind kind,
                                 const std::string& destination, const std::string& error) {
        (void)record, (void)kind, (void)destination, (void)error;
    }

    /// Tells that the companion `source` (a ".THM", an edit file) went with `record`, which was
    /// reported just before, to `destination` (in a dry run: would go).
    virtual void ReportCompanion(const ExifData& record, const std::string& source,
                                 const std::string& destination) {
        (void)record, (void)source, (void)destination;
    }

    /// Tells that `path` could not be read, or that the source `path` was kept, and why. Each
    /// is counted in the job's final message.
    virtual void ReportFailure(FailureKind kind, const std::string& path,
                               const std::string& reason) {
        (void)kind, (void)path, (void)reason;
    }
};

}  // namespace tessavo
