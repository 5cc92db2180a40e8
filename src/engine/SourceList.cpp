/*
 * Fills a job's source list from paths. AddArgument decides between scanning a folder and offering
 * a single file. AddFolderContents scans a folder and offers each file found. AddIfAccepted
 * applies the type filter before it appends, so the list keeps the order of the scan.
 */
#include "engine/SourceList.h"

#include "engine/MediaKinds.h"
#include "platform/FileSystem.h"
#include "platform/FolderScan.h"

namespace tessavo {

bool AddIfAccepted(std::vector<std::string>& list, const std::string& path, int filter,
                   MediaTables tables) {
    if (!PassesFileTypeFilter(path, filter, tables)) {
        return false;
    }
    list.push_back(path);
    return true;
}

void AddFolderContents(std::vector<std::string>& list, const std::string& folder, int filter,
                       MediaTables tables, std::vector<platform::ScanFailure>* failures) {
    std::vector<std::string> found;
    platform::ScanFolder(folder, found, failures);
    for (const std::string& path : found) {
        AddIfAccepted(list, path, filter, tables);
    }
}

void AddArgument(std::vector<std::string>& list, const std::string& argument, int filter,
                 MediaTables tables, std::vector<platform::ScanFailure>* failures) {
    // A name without an extension goes to the scan even when nothing by that name exists, so the
    // scan reports it to failures instead of the filter quietly refusing it.
    if (platform::IsDirectory(argument) || FileExtension(argument).empty()) {
        AddFolderContents(list, argument, filter, tables, failures);
    } else {
        AddIfAccepted(list, argument, filter, tables);
    }
}

}  // namespace tessavo
