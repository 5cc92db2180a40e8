/*
 * Holds the source list as a shared vector of byte paths guarded by m_mutex, so that a sort job's
 * thread can read while the interface thread edits. Readers lock only long enough to copy an
 * entry, the whole list or the shared pointer itself. Writers bracket each change with Qt's
 * begin/end notifications and go through Writable, which copies the vector first when a Snapshot
 * still shares it, so a held Snapshot never sees a later change. Assign swaps in a whole new
 * vector, and RemoveRows and KeepIf rebuild through it when a change is too scattered to report
 * row by row.
 */
#include "forms/SourceListModel.h"

#include <algorithm>

#include "platform/TextRules.h"

namespace tessavo {

SourceListModel::SourceListModel(QObject* parent)
    : QAbstractListModel(parent), m_items(std::make_shared<std::vector<std::string>>()) {}

std::vector<std::string>& SourceListModel::Writable() {
    // A new holder of the list can only appear through Snapshot, under the same lock: when the
    // model is the only holder here, it stays so while the lock is held.
    if (m_items.use_count() != 1) {
        // Copied while a Snapshot shares the vector: the holder keeps the old list, and the model
        // edits its own copy.
        m_items = std::make_shared<std::vector<std::string>>(*m_items);
    }
    return *m_items;
}

std::size_t SourceListModel::Count() const {
    std::lock_guard lock(m_mutex);
    return m_items->size();
}

std::optional<std::string> SourceListModel::Item(std::size_t index) const {
    std::lock_guard lock(m_mutex);
    // A job thread may ask after the list has shrunk; that index gives nothing rather than a stale
    // or out-of-range read.
    if (index >= m_items->size()) {
        return std::nullopt;
    }
    return (*m_items)[index];
}

std::vector<std::string> SourceListModel::Items() const {
    std::lock_guard lock(m_mutex);
    return *m_items;
}

SourceListModel::Entries SourceListModel::Snapshot() const {
    std::lock_guard lock(m_mutex);
    return m_items;
}

void SourceListModel::Append(std::vector<std::string> paths) {
    if (paths.empty()) {
        return;
    }
    // rowCount takes m_mutex itself, and std::mutex is not recursive, so the row count is read
    // before the lock below is taken.
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(paths.size()) - 1);
    {
        std::lock_guard lock(m_mutex);
        std::vector<std::string>& items = Writable();
        items.insert(items.end(), std::make_move_iterator(paths.begin()),
                     std::make_move_iterator(paths.end()));
    }
    endInsertRows();
}

void SourceListModel::Assign(std::vector<std::string> paths) {
    Assign(std::make_shared<const std::vector<std::string>>(std::move(paths)));
}

void SourceListModel::Assign(Entries entries) {
    // A null pointer becomes an empty list, so m_items is never null and readers need not check
    // it.
    if (!entries) {
        entries = std::make_shared<const std::vector<std::string>>();
    }
    beginResetModel();
    Entries replaced;  // freed after the lock is released
    {
        std::lock_guard lock(m_mutex);
        // The old vector is moved out under the lock, so no reader can see it half replaced.
        replaced = std::move(m_items);
        // Held by the caller too, so Writable copies it before any change.
        m_items = std::const_pointer_cast<std::vector<std::string>>(std::move(entries));
    }
    endResetModel();
}

void SourceListModel::Clear() {
    Assign(std::vector<std::string>());
}

void SourceListModel::RemoveRows(std::vector<int> rows) {
    // Read before any lock, as in Append, because rowCount locks.
    const int count = rowCount();
    // Example: rows {9, 3, 2, 3, 5} with 8 entries drops 9, sorts to {2, 3, 3, 5} and dedupes to
    // {2, 3, 5}, giving runs (2,3) and (5,5).
    std::erase_if(rows, [count](int row) { return row < 0 || row >= count; });
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty()) {
        return;
    }
    // Runs of neighbouring rows, removed from the last, so that the view keeps its place; a
    // scattered selection of many rows is cheaper as one rebuild.
    std::vector<std::pair<int, int>> runs;
    for (const int row : rows) {
        if (!runs.empty() && runs.back().second + 1 == row) {
            runs.back().second = row;
        } else {
            runs.emplace_back(row, row);
        }
    }
    if (runs.size() > 64) {
        std::vector<bool> removed(static_cast<std::size_t>(count), false);
        for (const int row : rows) {
            removed[static_cast<std::size_t>(row)] = true;
        }
        std::vector<std::string> kept;
        {
            std::lock_guard lock(m_mutex);
            // rows is now deduplicated and in range, so this subtraction cannot underflow.
            kept.reserve(m_items->size() - rows.size());
            for (std::size_t i = 0; i < m_items->size(); ++i) {
                if (!removed[i]) {
                    kept.push_back((*m_items)[i]);
                }
            }
        }
        Assign(std::move(kept));
        return;
    }
    // Removing (5,5) before (2,3) keeps the earlier run's row numbers valid, since only later rows
    // shift.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        beginRemoveRows(QModelIndex(), run->first, run->second);
        {
            std::lock_guard lock(m_mutex);
            std::vector<std::string>& items = Writable();
            items.erase(items.begin() + run->first, items.begin() + run->second + 1);
        }
        endRemoveRows();
    }
}

void SourceListModel::KeepIf(const std::function<bool(const std::string&)>& keep) {
    std::vector<std::string> kept;
    {
        std::lock_guard lock(m_mutex);
        // keep runs while m_mutex is held, so it must not call this model's locking members such
        // as Count, Item or rowCount.
        for (const std::string& item : *m_items) {
            if (keep(item)) {
                kept.push_back(item);
            }
        }
        // Nothing was dropped, so the view is not reset.
        if (kept.size() == m_items->size()) {
            return;
        }
    }
    // Assign takes m_mutex itself, so it runs only after the scope above has released the lock.
    Assign(std::move(kept));
}

int SourceListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_items->size());
}

QVariant SourceListModel::data(const QModelIndex& index, int role) const {
    // Only the display role has data; every other role gives an empty QVariant.
    if (role != Qt::DisplayRole || !index.isValid()) {
        return {};
    }
    std::lock_guard lock(m_mutex);
    const auto row = static_cast<std::size_t>(index.row());
    if (row >= m_items->size()) {
        return {};
    }
    // Shown as text; the entry itself keeps its bytes.
    return platform::PathFromBytes((*m_items)[row]);
}

}  // namespace tessavo
