#pragma once

#include <string>
#include <vector>

namespace tessavo::platform {

/// A folder a scan could not list, and why.
struct ScanFailure {
    std::string Path;
    std::string Reason;
};

/// Appends to `found` the path of every file below `folder`, at any depth: first the files of a
/// folder, then the contents of each of its subfolders in turn (depth first). Within a folder,
/// entries come in byte order of their names, so a scan is repeatable. Hidden entries are
/// included; "." and ".." are not. A symbolic link to a folder is followed, but no folder is
/// scanned twice in one call, so a link back into its own tree cannot make the scan endless.
/// Anything that is not a folder (a file, a FIFO, a dangling link) counts as a file. A folder
/// that cannot be read contributes nothing and is not reported. There is no path length limit.
void ScanFolder(const std::string& folder, std::vector<std::string>& found);

}  // namespace tessavo::platform
