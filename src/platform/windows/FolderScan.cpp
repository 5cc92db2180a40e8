#include "platform/FolderScan.h"

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>

#include "platform/FileSystem.h"
#include "platform/windows/WinFiles.h"

namespace tessavo::platform {
namespace {

using FolderId = std::pair<std::uint64_t, std::uint64_t>;  // volume serial number, file index

/// A folder on the way down from the top, with its subfolders still to visit.
struct Frame {
    std::string Path;
    std::vector<std::string> Subfolders;
    std::size_t Next = 0;
};

/// True when the entry `name` of `folder` is a folder to scan: a folder, or a symbolic link or
/// junction whose target is one. A link that leads nowhere is a file, as a dangling link is.
bool IsFolderEntry(const std::string& folder, const windows::FolderEntry& entry) {
    if (windows::IsLinkTag(entry.Attributes, entry.ReparseTag)) {
        FileStatus target;
        return StatPath(JoinPath(folder, entry.Name), target) && target.IsFolder();
    }
    return (entry.Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

class Scanner {
public:
    Scanner(std::vector<std::string>& found, std::vector<ScanFailure>* failures)
        : m_found(found), m_failures(failures) {}

    void Run(const std::string& top) {
        Frame frame{top, {}, 0};
        if (!Enter(frame, true)) {
            return;
        }
        m_stack.push_back(std::move(frame));
        while (!m_stack.empty()) {
            Frame& current = m_stack.back();
            if (current.Next == current.Subfolders.size()) {
                m_stack.pop_back();
                continue;
            }
            Frame child{JoinPath(current.Path, current.Subfolders[current.Next++]), {}, 0};
            if (Enter(child, false)) {
                m_stack.push_back(std::move(child));
            }
        }
    }

private:
    void Fail(const std::string& path, std::string reason) {
        if (m_failures != nullptr) {
            m_failures->push_back({path, std::move(reason)});
        }
    }

    /// Lists the folder of `frame`: hands its files to `found` and keeps its subfolders for
    /// later. False when it was already scanned (through a link), is not a folder or cannot be
    /// listed. The folder stays open while it is listed, so that it is the one identified.
    bool Enter(Frame& frame, bool top) {
        const windows::UniqueHandle folder(windows::OpenForStatus(frame.Path, true));
        FileStatus status;
        if (!folder.IsValid() || !windows::StatusOfHandle(folder.Get(), status)) {
            Fail(frame.Path, ErrorText(errno));
            return false;
        }
        if (!status.IsFolder()) {
            // A file named where a folder may be is simply not a folder; a subfolder replaced
            // by a file since its folder was listed is a failure.
            if (!top) {
                Fail(frame.Path, ErrorText(ENOTDIR));
            }
            return false;
        }
        if (!m_visited.insert({status.Device, status.Inode}).second) {
            return false;
        }
        std::vector<windows::FolderEntry> listed;
        if (!windows::ListFolder(frame.Path, listed)) {
            // What was listed before the error is still scanned.
            Fail(frame.Path, ErrorText(errno));
            if (listed.empty()) {
                return false;
            }
        }
        std::vector<std::pair<std::string, bool>> entries;  // name, is a folder
        entries.reserve(listed.size());
        for (windows::FolderEntry& entry : listed) {
            const bool isFolder = IsFolderEntry(frame.Path, entry);
            entries.emplace_back(std::move(entry.Name), isFolder);
        }
        std::sort(entries.begin(), entries.end());
        for (auto& [name, isFolder] : entries) {
            if (isFolder) {
                frame.Subfolders.push_back(std::move(name));
            } else {
                m_found.push_back(JoinPath(frame.Path, name));
            }
        }
        return true;
    }

    std::vector<std::string>& m_found;
    std::vector<ScanFailure>* m_failures;
    std::vector<Frame> m_stack;
    std::set<FolderId> m_visited;
};

}  // namespace

void ScanFolder(const std::string& folder, std::vector<std::string>& found,
                std::vector<ScanFailure>* failures) {
    if (folder.empty()) {
        return;
    }
    Scanner(found, failures).Run(folder);
}

bool ListFiles(const std::string& folder, const std::function<bool(std::string_view)>& wanted,
               std::vector<std::string>& names) {
    std::vector<windows::FolderEntry> listed;
    const bool complete = windows::ListFolder(folder, listed);
    if (!complete && listed.empty()) {
        return false;
    }
    for (windows::FolderEntry& entry : listed) {
        if (!wanted(entry.Name)) {
            continue;
        }
        bool regular = (entry.Attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        if (windows::IsLinkTag(entry.Attributes, entry.ReparseTag)) {
            regular = IsRegularFile(JoinPath(folder, entry.Name));
        }
        if (regular) {
            names.push_back(std::move(entry.Name));
        }
    }
    return true;
}

}  // namespace tessavo::platform
