/*
 * Presents a PreviewTree to Qt views without building rows up front. Each QModelIndex packs its
 * node's kind and number into its internal id. index, parent, rowCount and data decode that id and
 * read the tree directly. The model handles four kinds of node: folders, files, companions under a
 * file, and entries of the unreadable group. Every query answers empty until SetTree supplies a
 * tree.
 */
#include "forms/PlanModel.h"

#include <string>

#include "platform/TextRules.h"

namespace tessavo {
namespace {

using NodeKind = PreviewTree::NodeKind;

// An index's internal id: its kind in the top two bits, then its number; a companion's number
// is its file's shifted up by 16 bits, with its own below.
static_assert(sizeof(quintptr) == 8, "the ids of the preview's rows need 64 bits");
// Two kind bits leave 62 bits for the number, and NumberMask keeps those low 62 bits.
constexpr int KindShift = 62;
// Companion 3 of file 5 gets the number (5 << 16) | 3 = 327683. CompanionFileOf reads that back as
// 5, and CompanionOf reads it as 3.
constexpr int CompanionBits = 16;
constexpr quintptr NumberMask = (quintptr(1) << KindShift) - 1;

quintptr Id(NodeKind kind, quintptr number) {
    return (quintptr(kind) << KindShift) | number;
}
NodeKind KindOf(const QModelIndex& index) {
    return static_cast<NodeKind>(index.internalId() >> KindShift);
}
// The value is truncated to 32 bits, and for a companion it is the packed pair, so companions are
// read with the two functions below instead.
std::uint32_t NumberOf(const QModelIndex& index) {
    return static_cast<std::uint32_t>(index.internalId() & NumberMask);
}
std::uint32_t CompanionFileOf(const QModelIndex& index) {
    return static_cast<std::uint32_t>((index.internalId() & NumberMask) >> CompanionBits);
}
std::uint32_t CompanionOf(const QModelIndex& index) {
    return static_cast<std::uint32_t>(index.internalId() & ((quintptr(1) << CompanionBits) - 1));
}

QString Bytes(std::string_view bytes) {
    return platform::PathFromBytes(std::string(bytes));
}

}  // namespace

PlanModel::PlanModel(Texts texts, QObject* parent)
    : QAbstractItemModel(parent), m_texts(std::move(texts)) {}

// The old tree is freed inside the reset, after views were told to drop their indexes, so no index
// outlives the data its id points into.
void PlanModel::SetTree(std::unique_ptr<const PreviewTree> tree) {
    beginResetModel();
    m_tree = std::move(tree);
    endResetModel();
}

QModelIndex PlanModel::index(int row, int column, const QModelIndex& parent) const {
    // Checking row against rowCount(parent) keeps the Children and unreadable lookups below in
    // range.
    if (m_tree == nullptr || row < 0 || column < 0 || column >= ColumnCount ||
        row >= rowCount(parent)) {
        return {};
    }
    const auto at = static_cast<std::uint32_t>(row);
    // A file's children are its companions, and the row is the companion's index under the
    // parent's file number.
    if (parent.isValid() && KindOf(parent) == NodeKind::File) {
        return createIndex(
            row, column,
            Id(NodeKind::Companion, (quintptr(NumberOf(parent)) << CompanionBits) | at));
    }
    // An invalid parent stands for the top level. Under the unreadable group, row indexes the
    // unreadable list. The Root test keeps top-level rows on the folder path even when
    // UnreadableGroup() returns Root.
    const std::uint32_t folder = parent.isValid() ? NumberOf(parent) : PreviewTree::Root;
    if (folder == m_tree->UnreadableGroup() && folder != PreviewTree::Root) {
        return createIndex(row, column, Id(NodeKind::Unreadable, at));
    }
    // A child entry with FileBit set names a file, otherwise a folder. The bit is cleared so the
    // id holds the plain file number.
    const std::uint32_t child = m_tree->FolderAt(folder).Children[at];
    return (child & PreviewTree::FileBit) != 0
               ? createIndex(row, column, Id(NodeKind::File, child & ~PreviewTree::FileBit))
               : createIndex(row, column, Id(NodeKind::Folder, child));
}

QModelIndex PlanModel::parent(const QModelIndex& child) const {
    if (m_tree == nullptr || !child.isValid()) {
        return {};
    }
    // A node whose container is Root gets the invalid index Qt uses for the top level.
    std::uint32_t folder = PreviewTree::Root;
    switch (KindOf(child)) {
        case NodeKind::Folder:
            folder = m_tree->FolderAt(NumberOf(child)).Parent;
            break;
        case NodeKind::File:
            folder = m_tree->FileParent(NumberOf(child));
            break;
        // A companion's parent is its file, rebuilt from the high bits of the id together with the
        // file's row under its folder.
        case NodeKind::Companion: {
            const std::uint32_t file = CompanionFileOf(child);
            return createIndex(static_cast<int>(m_tree->FileRow(file)), 0,
                               Id(NodeKind::File, file));
        }
        case NodeKind::Unreadable:
            folder = m_tree->UnreadableGroup();
            break;
    }
    if (folder == PreviewTree::Root) {
        return {};
    }
    return createIndex(static_cast<int>(m_tree->FolderAt(folder).Row), 0,
                       Id(NodeKind::Folder, folder));
}

int PlanModel::rowCount(const QModelIndex& parent) const {
    if (m_tree == nullptr) {
        return 0;
    }
    if (!parent.isValid()) {
        return static_cast<int>(m_tree->RowCount(PreviewTree::Root));
    }
    // Only column 0 carries children, so the other cells of a folder or file report none.
    if (parent.column() != 0) {
        return 0;
    }
    switch (KindOf(parent)) {
        case NodeKind::Folder:
            return static_cast<int>(m_tree->RowCount(NumberOf(parent)));
        case NodeKind::File:
            // A file's rows are its companions, while companions and unreadable entries are
            // leaves.
            return static_cast<int>(m_tree->Files()[NumberOf(parent)].Companions.size());
        default:
            return 0;
    }
}

int PlanModel::columnCount(const QModelIndex&) const {
    return ColumnCount;
}

bool PlanModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant PlanModel::data(const QModelIndex& index, int role) const {
    // Only display text and tooltips are served, and folders and unreadable entries answer no
    // tooltip.
    if (m_tree == nullptr || !index.isValid() ||
        (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
        return {};
    }
    const int column = index.column();
    switch (KindOf(index)) {
        case NodeKind::Folder:
            return role == Qt::DisplayRole ? FolderData(NumberOf(index), column) : QVariant();
        case NodeKind::File:
            return FileData(NumberOf(index), column, role);
        case NodeKind::Companion:
            return CompanionData(CompanionFileOf(index), CompanionOf(index), column, role);
        case NodeKind::Unreadable:
            return role == Qt::DisplayRole ? UnreadableData(NumberOf(index), column) : QVariant();
    }
    return {};
}

QVariant PlanModel::FolderData(std::uint32_t folder, int column) const {
    if (column != NameColumn) {
        return {};
    }
    const PreviewTree::Folder& node = m_tree->FolderAt(folder);
    switch (node.Kind) {
        case PreviewTree::FolderKind::Unreadable:
            // The unreadable group puts its entry count after a space, while other groups use
            // parentheses. A folder holding 14 files reads as its name followed by " (14)".
            return m_texts.Unreadable + QStringLiteral(" %1").arg(m_tree->Unreadable().size());
        case PreviewTree::FolderKind::Duplicates:
            return m_texts.Duplicates + QStringLiteral(" (%1)").arg(node.Files);
        default:
            return Bytes(node.Name) + QStringLiteral(" (%1)").arg(node.Files);
    }
}

QVariant PlanModel::FileData(std::uint32_t file, int column, int role) const {
    const PreviewHost::File& planned = m_tree->Files()[file];
    const PlannedFile& plan = planned.Plan;
    const bool duplicate = plan.Kind == PlacementKind::Duplicate;
    // The tooltip appears only on the name column and shows the full source path.
    if (role == Qt::ToolTipRole) {
        return column == NameColumn ? Bytes(plan.Source) : QVariant();
    }
    switch (column) {
        case NameColumn:
            // A duplicate's Destination is the file it duplicates, shown in the note column, so
            // its row is named after its own source.
            return Bytes(NameOfPath(duplicate ? plan.Source : plan.Destination));
        // The note's first and last byte are dropped, so a 12-byte note shows its 10 inner bytes.
        case DateColumn:
            // The date and its origin as the plan's note has them, without the brackets.
            return planned.Undated ? m_texts.Undated
                                   : Bytes(std::string_view(plan.Note).substr(
                                         1, plan.Note.size() >= 2 ? plan.Note.size() - 2 : 0));
        // Placement kinds not listed here leave the note empty.
        case NoteColumn:
            switch (plan.Kind) {
                case PlacementKind::Duplicate:
                    return m_texts.DuplicateOf + Bytes(plan.Destination);
                case PlacementKind::AlreadyThere:
                    return m_texts.AlreadyThere;
                case PlacementKind::OwnDestination:
                    return m_texts.OwnDestination;
                case PlacementKind::Failed:
                    return m_texts.Failed + Bytes(plan.Error);
                default:
                    return {};
            }
        case SourceColumn:
            return Bytes(plan.Source);
        default:
            return {};
    }
}

QVariant PlanModel::CompanionData(std::uint32_t file, std::uint32_t companion, int column,
                                  int role) const {
    const auto& [source, destination] = m_tree->Files()[file].Companions[companion];
    if (role == Qt::ToolTipRole) {
        return column == NameColumn ? Bytes(source) : QVariant();
    }
    switch (column) {
        case NameColumn:
            // The "+ " marks a companion, which is named after its destination.
            return QStringLiteral("+ ") + Bytes(NameOfPath(destination));
        case SourceColumn:
            return Bytes(source);
        default:
            return {};
    }
}

// An unreadable entry has no date, and its note is the reason it could not be read.
QVariant PlanModel::UnreadableData(std::uint32_t path, int column) const {
    const auto& [source, reason] = m_tree->Unreadable()[path];
    switch (column) {
        case NameColumn:
            return Bytes(NameOfPath(source));
        case NoteColumn:
            return Bytes(reason);
        case SourceColumn:
            return Bytes(source);
        default:
            return {};
    }
}

// Only horizontal display headers exist.
QVariant PlanModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
        case NameColumn:
            return m_texts.File;
        case DateColumn:
            return m_texts.Date;
        case NoteColumn:
            return m_texts.Note;
        case SourceColumn:
            return m_texts.Source;
        default:
            return {};
    }
}

}  // namespace tessavo
