/*
 * Walks a folder tree depth first through descriptors. Each folder's entries are listed, sorted by
 * name, and its non-folders are appended to the result; then each subfolder, opened relative to
 * its parent, is walked in turn. A set of device and inode pairs, shared by the whole walk, keeps
 * a folder reached again through a symbolic link from being listed twice. A folder that cannot be
 * opened or listed is skipped.
 */
#include "platform/FolderScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <utility>

#include "platform/FileSystem.h"

namespace tessavo::platform {
namespace {

using FolderId = std::pair<dev_t, ino_t>;

struct Entry {
    std::string Name;
    bool IsFolder = false;
};

/// Scans the open folder `fd` (owned) whose path is `path`.
void ScanOpenFolder(int fd, const std::string& path, std::vector<std::string>& found,
                    std::set<FolderId>& visited) {
    struct stat st {};
    // The pair is recorded before listing, so a link back to an ancestor finds it visited and ends
    // that branch.
    if (::fstat(fd, &st) != 0 || !visited.insert({st.st_dev, st.st_ino}).second) {
        ::close(fd);
        return;
    }
    // On success the DIR owns fd and closedir releases it, so only the failure paths call close.
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return;
    }
    std::vector<Entry> entries;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        Entry entry{std::string(name), e->d_type == DT_DIR};
        // These types say nothing of the target, so fstatat, which follows links, decides; a
        // dangling link counts as a file.
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat target {};
            entry.IsFolder =
                ::fstatat(::dirfd(dir), e->d_name, &target, 0) == 0 && S_ISDIR(target.st_mode);
        }
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.Name < b.Name; });

    // Files come before any subfolder's contents, each group in byte order of names.
    for (const Entry& entry : entries) {
        if (!entry.IsFolder) {
            found.push_back(JoinPath(path, entry.Name));
        }
    }
    for (const Entry& entry : entries) {
        if (entry.IsFolder) {
            // openat relative to this folder's descriptor keeps the full path length irrelevant.
            const int child =
                ::openat(::dirfd(dir), entry.Name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (child >= 0) {
                ScanOpenFolder(child, JoinPath(path, entry.Name), found, visited);
            }
        }
    }
    ::closedir(dir);
}

}  // namespace

void ScanFolder(const std::string& folder, std::vector<std::string>& found) {
    if (folder.empty()) {
        return;
    }
    const int fd = OpenPath(folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        return;
    }
    // One set per call, so separate calls may list the same folders again.
    std::set<FolderId> visited;
    ScanOpenFolder(fd, folder, found, visited);
}

}  // namespace tessavo::platform
