#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "forms/PreviewHost.h"

namespace tessavo {

/// The tree a preview shows, built from a finished plan on the job's thread so that the
/// dialog only reads it: folders below the result folder (each with its file count), the files
/// under their folder, companions under their file, then a group of the duplicates and a group
/// of the unreadable paths. Folders and files share their parent's children and are sorted by
/// name (byte order; equal names keep the order told); companions are sorted by name under
/// their file; the groups keep the order told. The tree holds the plan itself and, besides it,
/// only indexes: a node costs a few integers, and no text is made before it is shown.
class PreviewTree {
public:
    /// A node's place: a folder (groups included), a file of the plan, a companion of a file,
    /// or a path that could not be read.
    enum class NodeKind : std::uint8_t { Folder, File, Companion, Unreadable };
    /// What a folder node stands for.
    enum class FolderKind : std::uint8_t { Root, Folder, Duplicates, Unreadable };

    struct Folder {
        FolderKind Kind = FolderKind::Folder;
        /// The folder's own part of the path, or the whole path of a folder outside the result
        /// folder; empty for the root and the groups.
        std::string Name;
        std::uint32_t Parent = 0;
        /// Its row under its parent.
        std::uint32_t Row = 0;
        /// The files at any depth below it (companions not counted).
        std::uint32_t Files = 0;
        /// Its children: folder numbers, or file numbers with FileBit set. Empty for the group
        /// of unreadable paths, whose rows are the paths' numbers.
        std::vector<std::uint32_t> Children;
    };
    static constexpr std::uint32_t FileBit = 0x80000000u;
    /// The invisible root, parent of the top rows.
    static constexpr std::uint32_t Root = 0;

    PreviewTree() = default;
    /// Builds the tree of `files` (as told, taken over), `unreadable` (path and reason) and the
    /// result folder as typed (blanks and trailing slashes are ignored).
    PreviewTree(std::vector<PreviewHost::File> files,
                std::vector<std::pair<std::string, std::string>> unreadable,
                std::string_view resultDirectory);

    const std::vector<PreviewHost::File>& Files() const { return m_files; }
    const std::vector<std::pair<std::string, std::string>>& Unreadable() const {
        return m_unreadable;
    }
    const Folder& FolderAt(std::uint32_t folder) const { return m_folders[folder]; }
    /// The folder a file is shown under, and its row there.
    std::uint32_t FileParent(std::uint32_t file) const { return m_fileParent[file]; }
    std::uint32_t FileRow(std::uint32_t file) const { return m_fileRow[file]; }
    /// The group of unreadable paths, or Root when every path could be read.
    std::uint32_t UnreadableGroup() const { return m_unreadableGroup; }
    /// Rows under a folder node.
    std::size_t RowCount(std::uint32_t folder) const;

    /// One line per file and per companion, in the words of PlanLine and CompanionLine, in the
    /// tree's order (depth first, as a fully opened tree lists them).
    std::vector<std::string> PlanLines() const;
    /// The same lines, each given to `line` in turn and not kept.
    void ForEachPlanLine(const std::function<void(const std::string&)>& line) const;

private:
    std::uint32_t FolderOfFile(std::string_view folder, std::string_view result);
    std::uint32_t AddFolder(std::uint32_t parent, FolderKind kind, std::string name);
    void SortAndNumber(std::uint32_t folder);
    std::uint32_t CountFiles(std::uint32_t folder);

    std::vector<PreviewHost::File> m_files;
    std::vector<std::pair<std::string, std::string>> m_unreadable;
    std::vector<Folder> m_folders;
    std::vector<std::uint32_t> m_fileParent;
    std::vector<std::uint32_t> m_fileRow;
    std::uint32_t m_unreadableGroup = Root;
};

/// The part of `path` after its last '/' (all of it without one).
std::string_view NameOfPath(std::string_view path);

}  // namespace tessavo
