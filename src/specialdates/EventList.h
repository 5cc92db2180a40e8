#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "specialdates/Event.h"

namespace tessavo {

/// The main window's ordered list of special dates, shared by the interface, which edits it, and
/// a running sort job, which looks dates up in it file by file. Reads return an immutable
/// snapshot, so a record the job reads is never changed under it; an edit replaces the snapshot
/// and takes effect for the next one. The order is the user's and is never sorted.
class EventList {
public:
    EventList();
    explicit EventList(std::vector<Event> events);

    /// The current records. Cheap: no copy of the records is made.
    std::shared_ptr<const std::vector<Event>> Snapshot() const;

    /// Changes the records through `edit`, which gets a private copy of the current ones.
    void Update(const std::function<void(std::vector<Event>&)>& edit);

    /// Replaces all records.
    void Assign(std::vector<Event> events);

    /// Appends `event` at the end.
    void Append(Event event);
    /// Replaces record `index` by `event`; nothing when there is no such record any more.
    void Replace(std::size_t index, Event event);
    /// Removes record `index`; nothing when there is no such record any more.
    void Remove(std::size_t index);

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const std::vector<Event>> m_events;
};

/// FindSpecialDate over one snapshot of `events`.
std::optional<std::string> FindSpecialDate(const EventList& events, int day, int month, int year);

}  // namespace tessavo
