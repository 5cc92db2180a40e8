#pragma once

#include <QAbstractItemModel>
#include <QString>

#include <cstdint>
#include <memory>

#include "forms/PreviewTree.h"

namespace tessavo {

/// The preview's tree for a view, made lazily: a row's index and texts are made when the view
/// asks for them, each in constant time, so that showing a plan of any size costs the interface
/// thread only its visible rows. Columns: the name (a folder's with its file count), the date
/// (or the mark of an undated file), a note (duplicate, already in place, left alone, error),
/// the source. The tooltip of a file or companion is its source.
class PlanModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Column { NameColumn, DateColumn, NoteColumn, SourceColumn, ColumnCount };

    /// The model's words, in the window's language.
    struct Texts {
        QString File, Date, Note, Source;  // the headers
        QString Duplicates, DuplicateOf, Undated, AlreadyThere, OwnDestination, Failed;
        QString Unreadable;
    };

    explicit PlanModel(Texts texts, QObject* parent = nullptr);

    /// Shows `tree` in place of what was shown (a reset of the model: no row is made here).
    void SetTree(std::unique_ptr<const PreviewTree> tree);
    /// The tree shown; null before SetTree.
    const PreviewTree* Tree() const { return m_tree.get(); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QVariant FolderData(std::uint32_t folder, int column) const;
    QVariant FileData(std::uint32_t file, int column, int role) const;
    QVariant CompanionData(std::uint32_t file, std::uint32_t companion, int column, int role) const;
    QVariant UnreadableData(std::uint32_t path, int column) const;

    Texts m_texts;
    std::unique_ptr<const PreviewTree> m_tree;
};

}  // namespace tessavo
