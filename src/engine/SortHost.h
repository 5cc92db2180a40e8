#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tessavo {

/// What a sort job shows the user, so that a front end can show each kind its own way.
enum class MessageKind {
    /// The job could not start (no files, no result folder).
    StartCheck,
    /// The job's final summary.
    Summary,
    /// The job ended on an unexpected error.
    Error,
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
};

}  // namespace tessavo
