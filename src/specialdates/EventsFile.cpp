#include "specialdates/EventsFile.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/AtomicWrite.h"
#include "platform/FileSystem.h"
#include "platform/StandardPaths.h"

namespace tessavo {
namespace {

/// The whole content of `path`, or nothing with the reason in `error`.
std::optional<std::string> ReadWholeFile(const std::string& path, std::string* error) {
    auto fail = [&](int code) -> std::optional<std::string> {
        if (error) {
            *error = path + ": " + platform::ErrorText(code);
        }
        return std::nullopt;
    };
    platform::ReadOnlyFile file;
    errno = 0;  // a path that opens but is not a regular file leaves errno alone
    if (!file.Open(path)) {
        return fail(errno != 0 ? errno : EINVAL);
    }
    std::string content;
    constexpr std::size_t Chunk = 64 * 1024;
    for (;;) {
        const std::size_t done = content.size();
        content.resize(done + Chunk);
        const std::int64_t n = file.ReadAt(content.data() + done, Chunk, done);
        if (n < 0) {
            return fail(errno);
        }
        content.resize(done + static_cast<std::size_t>(n));
        if (static_cast<std::size_t>(n) < Chunk) {
            return content;
        }
    }
}

}  // namespace

std::string DefaultEventsPath() {
    return platform::StateFilePath("events.list");
}

std::vector<Event> LoadEvents(const std::string& path, std::string* error) {
    std::vector<Event> events;
    if (!platform::Exists(path)) {
        return events;
    }
    const std::optional<std::string> content = ReadWholeFile(path, error);
    if (!content) {
        return events;
    }
    std::string_view rest = *content;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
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
    content.reserve(events.size() * (EventLineLength + 2));
    for (const Event& event : events) {
        content += FormatEventLine(event);
        content += "\r\n";
    }
    return platform::WriteFileAtomically(path, content, error);
}

}  // namespace tessavo
