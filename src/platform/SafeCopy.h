#pragma once

// Copying a file without ever replacing or half-writing another one.

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace tessavo::platform {

/// What identifies a file and its content's version: the file it is (device and inode) and its
/// size and modification time.
struct FileIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;
    std::uint64_t Size = 0;
    timespec Modification{};

    bool SameFileAs(const FileIdentity& other) const {
        return Device == other.Device && Inode == other.Inode;
    }
    bool Unchanged(const FileIdentity& other) const {
        return SameFileAs(other) && Size == other.Size &&
               Modification.tv_sec == other.Modification.tv_sec &&
               Modification.tv_nsec == other.Modification.tv_nsec;
    }
};

/// The identity of the file `path` names, following symbolic links; nothing when it cannot be
/// seen.
std::optional<FileIdentity> IdentityOf(const std::string& path);

enum class CopyStatus {
    /// The copy is complete under the destination name.
    Copied,
    /// Something already has the destination name; nothing was written.
    NameTaken,
    /// The copy failed (the source could not be read, the disk is full, the folder cannot be
    /// written, ...); nothing is left under the destination name.
    Failed,
};

struct CopyOptions {
    /// Flush the copy's data and its folder entry to disk before returning.
    bool FlushToDisk = false;
};

/// Copies the regular file `source` to `destination`, whose folder must exist. The content is
/// written to a file without a name (or a hidden temporary name where the file system cannot
/// create unnamed files) in the destination folder, using the kernel's fast paths (a reflink
/// where the file system shares blocks, else copy_file_range), given the source's modification
/// time and permission bits, and only then given the destination name, atomically and without
/// replacing anything that has the name by then. A failed or interrupted copy therefore never
/// leaves a file under the destination name. The name is looked at only when the copy is
/// complete (NameTaken then costs a whole copy): a caller that expects it may be taken checks
/// first. The source is copied up to the size it had when opened. On success `copied` (when
/// given) receives the identity of the source as it was opened.
CopyStatus CopyNoReplace(const std::string& source, const std::string& destination,
                         const CopyOptions& options, std::string* error = nullptr,
                         FileIdentity* copied = nullptr);

/// Prefix of the hidden temporary names used where unnamed files are not available. Such a file
/// left by a killed run is never taken for a photo: its name has no media extension.
inline constexpr const char* TemporaryPrefix = ".tessavo-partial-";

/// Removes from `folder` the temporary files of interrupted copies that are older than a day
/// by their last status change (a younger one may belong to a copy still running in another
/// process; the modification time cannot tell, since a copy takes its source's).
void RemoveStaleTemporaries(const std::string& folder, time_t now = ::time(nullptr));

}  // namespace tessavo::platform
