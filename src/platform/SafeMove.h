#pragma once

// Moving a file to its destination by renaming it, when source and destination share a file
// system: one atomic step, no byte copied, nothing replaced.

#include <string>

#include "platform/SafeCopy.h"

namespace tessavo::platform {

enum class MoveStatus {
    /// The file now has the destination name and no longer the source name.
    Moved,
    /// Something has the destination name: nothing changed.
    NameTaken,
    /// Not moved, nothing changed: the two names lie on different file systems, the file system
    /// cannot rename without replacing, the source is not a regular file (a symbolic link would
    /// move, not its file), or the rename was refused (a folder that cannot be written). The
    /// caller copies instead.
    NotMoved,
};

/// Renames the regular file `source` to `destination` (whose folder must exist) with the
/// system's rename that never replaces an existing name (renameat2 with RENAME_NOREPLACE,
/// MoveFileExW without MOVEFILE_REPLACE_EXISTING). On Moved, `moved` (when
/// given) receives the identity of the file at its new name; on NotMoved, `error` (when given)
/// says why.
MoveStatus MoveNoReplace(const std::string& source, const std::string& destination,
                         FileIdentity* moved = nullptr, std::string* error = nullptr);

}  // namespace tessavo::platform
