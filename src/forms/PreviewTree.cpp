/*
 * Builds the preview tree once from a finished plan; afterwards it is only read. The constructor
 * puts each file under a folder node made from its destination, sorts every folder's children by
 * name, and appends the duplicate and unreadable groups. It then numbers rows and sums file counts
 * from the deepest folders up. Folders live in one vector, and each parent is made before its
 * children. Files are referred to by index with FileBit set, and ForEachPlanLine walks that vector
 * depth first.
 */
#include "forms/PreviewTree.h"

#include <algorithm>
#include <unordered_map>

#include "engine/PlanText.h"
#include "platform/TextRules.h"

namespace tessavo {
namespace {

// Empty when the path has no '/', and also for "/a", whose only slash is at index 0.
std::string_view FolderOfPath(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// True only when result is a proper prefix ending at a '/' of folder: "/r/2020" is inside "/r",
// but "/r2020" and "/r" itself are not.
bool Inside(std::string_view folder, std::string_view result) {
    return folder.size() > result.size() && folder.starts_with(result) &&
           folder[result.size()] == '/';
}

}  // namespace

std::string_view NameOfPath(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

PreviewTree::PreviewTree(std::vector<PreviewHost::File> files,
                         std::vector<std::pair<std::string, std::string>> unreadable,
                         std::string_view resultDirectory)
    : m_files(std::move(files)), m_unreadable(std::move(unreadable)) {
    // Trailing slashes go so that a folder can be compared with the result folder as text; a lone
    // "/" is kept.
    std::string result(platform::TrimSpaces(resultDirectory));
    while (result.size() > 1 && result.back() == '/') {
        result.pop_back();
    }
    // Folder 0 is the root, so Root and every parent number index m_folders from the start.
    m_folders.push_back({FolderKind::Root, {}, Root, 0, 0, {}});
    m_fileParent.assign(m_files.size(), Root);
    m_fileRow.assign(m_files.size(), 0);

    // The folders met so far, by their path (views into the files' destinations, which stay).
    std::unordered_map<std::string_view, std::uint32_t> inResult;
    std::unordered_map<std::string_view, std::uint32_t> outside;
    std::vector<std::uint32_t> duplicates;
    for (std::uint32_t i = 0; i < m_files.size(); ++i) {
        PreviewHost::File& file = m_files[i];
        if (file.Plan.Kind == PlacementKind::Duplicate) {
            // Duplicates skip placement and wait, tagged as files, for their group, which is added
            // after the sort.
            duplicates.push_back(i | FileBit);
            continue;
        }
        std::stable_sort(file.Companions.begin(), file.Companions.end(),
                         [](const auto& a, const auto& b) {
                             return NameOfPath(a.second) < NameOfPath(b.second);
                         });
        const std::string_view folder = FolderOfPath(file.Plan.Destination);
        std::uint32_t parent = Root;
        if (Inside(folder, result)) {
            // Each level below the result folder is a folder of its own, made with its parents.
            std::vector<std::string_view> missing;
            std::string_view path = folder;
            // For result "/r" and folder "/r/2020/07" with nothing made yet, missing becomes
            // "/r/2020/07" then "/r/2020", and parent stays Root.
            while (path != result) {
                const auto found = inResult.find(path);
                if (found != inResult.end()) {
                    parent = found->second;
                    break;
                }
                missing.push_back(path);
                path = FolderOfPath(path);
            }
            // Made shallowest first, so "2020" goes under Root and "07" under it; a later
            // "/r/2020/08" finds "/r/2020" and makes only "08".
            for (auto made = missing.rbegin(); made != missing.rend(); ++made) {
                parent = AddFolder(parent, FolderKind::Folder, std::string(NameOfPath(*made)));
                inResult.emplace(*made, parent);
            }
        } else if (folder != result && !folder.empty()) {
            // Outside the result folder, the whole folder stands as one node.
            auto found = outside.find(folder);
            if (found == outside.end()) {
                found =
                    outside
                        .emplace(folder, AddFolder(Root, FolderKind::Folder, std::string(folder)))
                        .first;
            }
            parent = found->second;
        }
        // A folder equal to the result folder, or an empty one, leaves parent at Root, so the file
        // is a top row.
        m_folders[parent].Children.push_back(i | FileBit);
    }

    const auto name = [this](std::uint32_t child) -> std::string_view {
        return (child & FileBit) != 0 ? NameOfPath(m_files[child & ~FileBit].Plan.Destination)
                                      : std::string_view(m_folders[child].Name);
    };
    // The groups do not exist yet, so they stay last after this sort.
    for (Folder& folder : m_folders) {
        std::stable_sort(folder.Children.begin(), folder.Children.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return name(a) < name(b); });
    }
    // The groups come after the folders, in the order told.
    if (!duplicates.empty()) {
        const std::uint32_t group = AddFolder(Root, FolderKind::Duplicates, {});
        m_folders[group].Children = std::move(duplicates);
    }
    if (!m_unreadable.empty()) {
        m_unreadableGroup = AddFolder(Root, FolderKind::Unreadable, {});
    }

    // Each folder counts only its direct files here; the unreadable group has no children and
    // counts none.
    for (std::uint32_t f = 0; f < m_folders.size(); ++f) {
        const std::vector<std::uint32_t>& children = m_folders[f].Children;
        for (std::uint32_t row = 0; row < children.size(); ++row) {
            const std::uint32_t child = children[row];
            if ((child & FileBit) != 0) {
                m_fileParent[child & ~FileBit] = f;
                m_fileRow[child & ~FileBit] = row;
                ++m_folders[f].Files;
            } else {
                m_folders[child].Row = row;
            }
        }
    }
    // A folder is made after its parent: adding from the last up counts every depth.
    for (std::uint32_t f = static_cast<std::uint32_t>(m_folders.size()) - 1; f > Root; --f) {
        m_folders[m_folders[f].Parent].Files += m_folders[f].Files;
    }
}

// The new number is the vector's size, so a parent always has a lower number than its folders.
std::uint32_t PreviewTree::AddFolder(std::uint32_t parent, FolderKind kind, std::string name) {
    const auto made = static_cast<std::uint32_t>(m_folders.size());
    m_folders.push_back({kind, std::move(name), parent, 0, 0, {}});
    m_folders[parent].Children.push_back(made);
    return made;
}

// The Root check is needed because m_unreadableGroup stays Root when every path was read; the root
// must then report its own children.
std::size_t PreviewTree::RowCount(std::uint32_t folder) const {
    return folder == m_unreadableGroup && folder != Root ? m_unreadable.size()
                                                         : m_folders[folder].Children.size();
}

std::vector<std::string> PreviewTree::PlanLines() const {
    std::vector<std::string> lines;
    lines.reserve(m_files.size());
    ForEachPlanLine([&](const std::string& line) { lines.push_back(line); });
    return lines;
}

void PreviewTree::ForEachPlanLine(const std::function<void(const std::string&)>& line) const {
    // Folders and the next child to visit in each, from the root down.
    std::vector<std::pair<std::uint32_t, std::size_t>> stack{{Root, 0}};
    while (!stack.empty()) {
        // folder and next refer into the stack's last entry; next is advanced before emplace_back
        // can move the entries, and the loop then rebinds them.
        auto& [folder, next] = stack.back();
        const std::vector<std::uint32_t>& children = m_folders[folder].Children;
        if (next == children.size()) {
            stack.pop_back();
            continue;
        }
        const std::uint32_t child = children[next++];
        if ((child & FileBit) == 0) {
            stack.emplace_back(child, 0);
            continue;
        }
        // Duplicates are reached through their group and get lines too; unreadable paths give
        // none.
        const PreviewHost::File& file = m_files[child & ~FileBit];
        line(PlanLine(file.Plan));
        for (const auto& [source, destination] : file.Companions) {
            line(CompanionLine(source, destination));
        }
    }
}

}  // namespace tessavo
