#pragma once

// Moving the bytes of one open file into another, by the fastest way the file systems allow.

#include <string>

#include "platform/FileSystem.h"

namespace tessavo::platform {

/// Copies the content of `in` (a regular file, `source` its status when opened) to the empty
/// file `out`, both from offset 0: a reflink when the file system can share the blocks, else
/// copy_file_range, else plain reads and writes. A sparse source keeps its holes: only its data
/// is copied and the copy is extended to the full size. The copy stops at the size `source`
/// records: a file that grows meanwhile is copied as it was seen (and no longer matches its
/// identity). False with `error` (when given) set on failure.
bool CopyContent(int in, int out, const FileStatus& source, std::string* error);

}  // namespace tessavo::platform
