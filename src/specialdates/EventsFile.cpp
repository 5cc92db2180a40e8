/*
 * Loads and saves events.list. LoadEvents reads the whole file, splits it at LF, drops a CR before
 * each LF and keeps each line that ParseEventLine accepts. SaveEvents writes one FormatEventLine
 * plus CR LF per record and hands the text to ReplaceWholeFile.
 */
#include "specialdates/EventsFile.h"

#include <string_view>

#include "platform/StandardPaths.h"
#include "platform/WholeFile.h"

namespace tessavo {
std::string DefaultEventsPath() {
    return platform::StateFilePath("events.list");
}

std::vector<Event> LoadEvents(const std::string& path, std::string* error) {
    std::vector<Event> events;
    std::string content;
    std::string reason;
    switch (platform::ReadWholeFile(path, content, &reason)) {
        case platform::ReadResult::Read:
            break;
        case platform::ReadResult::Missing:
            return events;
        case platform::ReadResult::Failed:
            if (error) {
                *error = path + ": " + reason;
            }
            return events;
    }
    std::string_view rest = content;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // For a last line without LF, end is npos and the rest is taken whole: "A\r\nB" yields "A"
        // and then "B".
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        // A CR is dropped only before an LF, so an unterminated last line keeps a trailing CR.
        if (end != std::string_view::npos && line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        Event event;
        if (ParseEventLine(line, event)) {
            events.push_back(std::move(event));
        }
    }
    return events;
}

bool SaveEvents(const std::string& path, const std::vector<Event>& events, std::string* error) {
    std::string content;
    // Each line is 213 bytes plus 2 for CR LF, so the whole text fits in one allocation.
    content.reserve(events.size() * (EventLineLength + 2));
    for (const Event& event : events) {
        content += FormatEventLine(event);
        content += "\r\n";
    }
    if (!platform::ReplaceWholeFile(path, content, error)) {
        if (error) {
            *error = path + ": " + *error;
        }
        return false;
    }
    return true;
}

}  // namespace tessavo
