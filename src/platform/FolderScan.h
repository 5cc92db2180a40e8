#pragma once

#include <functional>
#include <string>
#include <string_view>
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
/// Anything that is not a folder (a file, a FIFO, a dangling link) counts as a file. There is no
/// limit on path length or depth, and the scan holds only a few descriptors open at any depth.
///
/// Every folder that cannot be opened or listed (the top one included), or that is replaced
/// while the scan is below it, is appended to `failures` when it is given, with its reason; its
/// contents are left out. A top `folder` that is a file is not a failure: it yields nothing.
void ScanFolder(const std::string& folder, std::vector<std::string>& found,
                std::vector<ScanFailure>* failures = nullptr);

/// Appends to `names` the name of every regular file directly in `folder` (a symbolic link
/// counts as what it points to) whose name `wanted` accepts, in the order the folder lists
/// them. Only the entries whose name is accepted are looked at further, so that a folder of
/// many other files costs one listing. False when the folder cannot be listed.
bool ListFiles(const std::string& folder, const std::function<bool(std::string_view)>& wanted,
               std::vector<std::string>& names);

}  // namespace tessavo::platform
