/*
 * Keeps the special dates as a mutex-guarded pointer to an immutable vector. Snapshot shares that
 * pointer; every change copies the vector, edits the copy and swaps the pointer. Append, Replace
 * and Remove are all built on Update.
 */
#include "specialdates/EventList.h"

namespace tessavo {

EventList::EventList() : m_events(std::make_shared<const std::vector<Event>>()) {}

EventList::EventList(std::vector<Event> events)
    : m_events(std::make_shared<const std::vector<Event>>(std::move(events))) {}

std::shared_ptr<const std::vector<Event>> EventList::Snapshot() const {
    std::lock_guard lock(m_mutex);
    return m_events;
}

void EventList::Update(const std::function<void(std::vector<Event>&)>& edit) {
    std::lock_guard lock(m_mutex);
    auto changed = std::make_shared<std::vector<Event>>(*m_events);
    edit(*changed);
    m_events = std::move(changed);
}

void EventList::Assign(std::vector<Event> events) {
    auto replaced = std::make_shared<const std::vector<Event>>(std::move(events));
    std::lock_guard lock(m_mutex);
    m_events = std::move(replaced);
}

void EventList::Append(Event event) {
    Update([&event](std::vector<Event>& events) { events.push_back(std::move(event)); });
}

void EventList::Replace(std::size_t index, Event event) {
    Update([&](std::vector<Event>& events) {
        // An index past the end changes nothing; for example, index 5 on a list of 3 leaves it
        // whole.
        if (index < events.size()) {
            events[index] = std::move(event);
        }
    });
}

void EventList::Remove(std::size_t index) {
    Update([index](std::vector<Event>& events) {
        if (index < events.size()) {
            events.erase(events.begin() + static_cast<std::ptrdiff_t>(index));
        }
    });
}

std::optional<std::string> FindSpecialDate(const EventList& events, int day, int month, int year) {
    // The snapshot stays alive for the whole search, so a concurrent edit cannot change the vector
    // while it is walked.
    return FindSpecialDate(*events.Snapshot(), day, month, year);
}

}  // namespace tessavo
