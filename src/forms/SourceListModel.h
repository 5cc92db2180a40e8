#pragma once

#include <QAbstractListModel>

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tessavo {

/// The entries of the source list: paths as bytes, exactly as they were added, shown through a
/// list view. Changed only on the interface thread; Count and Item may be called from a sort
/// job's thread at any time and see the list as it stands at that moment.
class SourceListModel : public QAbstractListModel {
    Q_OBJECT

public:
    /// All entries, in order, as a value that never changes: the model copies its list before
    /// changing it while such a value is held elsewhere.
    using Entries = std::shared_ptr<const std::vector<std::string>>;

    explicit SourceListModel(QObject* parent = nullptr);

    /// The number of entries. Any thread.
    std::size_t Count() const;
    /// Entry `index`, or nothing when the list has become shorter. Any thread.
    std::optional<std::string> Item(std::size_t index) const;
    /// A copy of all entries, in order. Any thread.
    std::vector<std::string> Items() const;
    /// All entries as they stand, without copying them. Any thread.
    Entries Snapshot() const;

    /// Appends `paths` in order, as one change of the view.
    void Append(std::vector<std::string> paths);
    /// Replaces every entry with `paths`.
    void Assign(std::vector<std::string> paths);
    /// Replaces every entry with `entries` (shared, not copied; nothing stands for no entry).
    void Assign(Entries entries);
    /// Removes every entry.
    void Clear();
    /// Removes the entries at `rows` (any order, repeats allowed; rows out of range are ignored).
    void RemoveRows(std::vector<int> rows);
    /// Keeps the entries for which `keep` holds, in their order.
    void KeepIf(const std::function<bool(const std::string&)>& keep);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    /// The list, ready to be changed in place: copied first when a Snapshot still holds it.
    /// m_mutex must be held.
    std::vector<std::string>& Writable();

    mutable std::mutex m_mutex;
    /// Never null. Shared with the Snapshots taken of it; changed in place only when it is not.
    std::shared_ptr<std::vector<std::string>> m_items;
};

}  // namespace tessavo
