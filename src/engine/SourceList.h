#pragma once

// The ways into a job's source list shared by the window and the command line.

#include <string>
#include <vector>

#include "engine/MediaKinds.h"
#include "platform/FolderScan.h"

namespace tessavo {

/// Appends `path` to `list` when its kind by `tables` passes `filter` (see
/// PassesFileTypeFilter). Returns whether it was appended.
bool AddIfAccepted(std::vector<std::string>& list, const std::string& path, int filter,
                   MediaTables tables);

/// Scans `folder` (ScanFolder: files before subfolders, depth first) and offers every file found
/// to AddIfAccepted, in order. Folders that cannot be listed go to `failures` when it is given.
void AddFolderContents(std::vector<std::string>& list, const std::string& folder, int filter,
                       MediaTables tables, std::vector<platform::ScanFailure>* failures = nullptr);

/// Takes one command-line argument into `list`: an existing folder is scanned whatever its name
/// (a dot in a folder name does not make it a file); a photo or video is offered to the filter;
/// a name without an extension is scanned as a folder (and yields nothing when it is none);
/// anything else is offered to the filter, which refuses it. A folder that cannot be listed (or a
/// name without an extension that does not exist) goes to `failures` when it is given.
void AddArgument(std::vector<std::string>& list, const std::string& argument, int filter,
                 MediaTables tables, std::vector<platform::ScanFailure>* failures = nullptr);

}  // namespace tessavo
