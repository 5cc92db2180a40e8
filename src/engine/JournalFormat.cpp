#include "engine/JournalFormat.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <utility>

#include "platform/FileSystem.h"

namespace tessavo::journal {
namespace {

// A journal is read a chunk at a time.
constexpr std::size_t ReadChunk = 1 << 20;
// The longest line a job writes: two paths of the longest a system allows, escaped, and a
// file's identity.
constexpr std::size_t MaxLineLength = 1 << 20;

/// Each kind of line and its number of fields. A line of another kind, or with another number
/// of fields, is not understood.
constexpr std::array<std::pair<std::string_view, std::size_t>, 29> Kinds{{
    {"journal", 3},     // signature, version, "job" or "undo"
    {"started", 1},     // local time
    {"working", 1},     // the working folder, against which relative paths are read
    {"settings", 1},    // the settings file the job read
    {"result", 1},      // the result folder
    {"deletion", 1},    // 1 when the sources are to be deleted
    {"source", 1},      // a listed file, as collected
    {"folder", 1},      // a folder the job created
    {"copy", 2},        // source, destination: about to be copied
    {"move", 2},        // source, destination: about to be moved by renaming
    {"copied", 6},      // source, destination, the copy's identity
    {"moved", 6},       // source, destination, the moved file's identity
    {"not-copied", 2},  // source, destination: the announced copy was not made
    {"not-moved", 2},   // source, destination: not moved, or moved back
    {"present", 2},     // source, destination that already held its bytes
    {"own", 1},         // a source that is its own destination
    {"duplicate", 2},   // source, the listed file it duplicates
    {"delete", 6},      // source, destination that holds its bytes, its identity: about to go
    {"mtime", 2},       // source, its modification time, where its destination's differs
    {"kept", 2},        // source, reason: its deletion was refused
    {"failed", 2},      // source, reason: not copied
    {"unreadable", 2},  // path, reason
    {"ended", 2},       // local time, counts
    {"undoes", 1},      // the journal an undo works from
    {"restored", 2},    // source, the destination it was restored from
    {"removed", 1},     // a copy removed by an undo
    {"left", 2},        // path, reason: an undo left it alone
    {"unfolder", 1},    // a folder removed by an undo
    {"stopped", 1},     // local time: the job or undo was stopped
}};

std::optional<std::size_t> FieldCountOf(std::string_view kind) {
    for (const auto& [name, count] : Kinds) {
        if (name == kind) {
            return count;
        }
    }
    return std::nullopt;
}

void AppendEscaped(std::string& out, std::string_view field) {
    for (const char c : field) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
}

std::optional<std::string> Unescape(std::string_view field) {
    if (field.find('\\') == std::string_view::npos) {
        return std::string(field);  // most fields: copied whole
    }
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            const std::size_t next = std::min(field.find('\\', i), field.size());
            out.append(field.substr(i, next - i));
            i = next - 1;
            continue;
        }
        if (++i == field.size()) {
            return std::nullopt;
        }
        switch (field[i]) {
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                return std::nullopt;
        }
    }
    return out;
}

template <typename Number>
std::optional<Number> ParseNumber(std::string_view text) {
    Number value{};
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (status != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

/// The line, or a reason it is not one.
std::optional<Line> ParseLine(std::string_view text, std::string& problem) {
    Line line;
    std::size_t start = 0;
    bool first = true;
    while (true) {
        const std::size_t tab = text.find('\t', start);
        const std::string_view raw = text.substr(
            start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
        std::optional<std::string> field = Unescape(raw);
        if (!field) {
            problem = "a broken escape";
            return std::nullopt;
        }
        if (first) {
            line.Kind = std::move(*field);
            first = false;
        } else {
            line.Fields.push_back(std::move(*field));
        }
        if (tab == std::string_view::npos) {
            break;
        }
        start = tab + 1;
    }
    const std::optional<std::size_t> count = FieldCountOf(line.Kind);
    if (!count) {
        problem = "an unknown kind of line";
        return std::nullopt;
    }
    if (*count != line.Fields.size()) {
        problem = "a line of " + line.Kind + " with " + std::to_string(line.Fields.size()) +
                  " fields instead of " + std::to_string(*count);
        return std::nullopt;
    }
    return line;
}

}  // namespace

std::string FormatLine(std::string_view kind, std::initializer_list<std::string_view> fields) {
    std::string out(kind);
    for (const std::string_view field : fields) {
        out += '\t';
        AppendEscaped(out, field);
    }
    out += '\n';
    return out;
}

std::string TimeText(const timespec& time) {
    char nanoseconds[16];
    std::snprintf(nanoseconds, sizeof nanoseconds, "%09ld", static_cast<long>(time.tv_nsec));
    return std::to_string(static_cast<long long>(time.tv_sec)) + '.' + nanoseconds;
}

std::optional<timespec> ParseTime(std::string_view text) {
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos || text.size() - dot - 1 != 9) {
        return std::nullopt;
    }
    const auto seconds = ParseNumber<long long>(text.substr(0, dot));
    const auto nanoseconds = ParseNumber<long>(text.substr(dot + 1));
    if (!seconds || !nanoseconds) {
        return std::nullopt;
    }
    timespec time{};
    time.tv_sec = static_cast<time_t>(*seconds);
    time.tv_nsec = *nanoseconds;
    return time;
}

std::string IdentityText(const platform::FileIdentity& identity) {
    return std::to_string(identity.Size) + '\t' + TimeText(identity.Modification) + '\t' +
           std::to_string(static_cast<unsigned long long>(identity.Device)) + '\t' +
           std::to_string(static_cast<unsigned long long>(identity.Inode));
}

std::optional<platform::FileIdentity> ParseIdentity(const std::vector<std::string>& fields,
                                                    std::size_t at) {
    if (fields.size() < at + 4) {
        return std::nullopt;
    }
    const auto size = ParseNumber<std::uint64_t>(fields[at]);
    const std::optional<timespec> time = ParseTime(fields[at + 1]);
    const auto device = ParseNumber<unsigned long long>(fields[at + 2]);
    const auto inode = ParseNumber<unsigned long long>(fields[at + 3]);
    if (!size || !time || !device || !inode) {
        return std::nullopt;
    }
    platform::FileIdentity identity;
    identity.Size = *size;
    identity.Modification = *time;
    identity.Device = *device;
    identity.Inode = *inode;
    return identity;
}

bool ReadJournalLines(const std::string& path,
                      const std::function<bool(Line&, std::string_view kind)>& line,
                      const std::function<void(std::string)>& problem, std::string* error) {
    // Through the platform's own file access, which reads any path the journal was written
    // under (a Windows profile folder with letters beyond the system's code page included).
    errno = 0;
    const platform::ReadOnlyFile file(path);
    if (!file.IsOpen()) {
        if (error) {
            *error = path + ": " + platform::ErrorText(errno != 0 ? errno : EINVAL);
        }
        return false;
    }
    std::string text;  // the lines not handed over yet, the last one perhaps incomplete
    std::string kind;
    std::size_t number = 0;
    std::uint64_t offset = 0;
    // A line longer than any a job writes is passed over up to its end, so that a file that
    // is no journal (a video named by mistake) is not taken into memory whole.
    bool overlong = false;
    // A small journal is read in one go, without a megabyte made ready for it.
    const std::size_t chunk = static_cast<std::size_t>(
        std::min<std::uint64_t>(file.Size().value_or(ReadChunk), ReadChunk - 1) + 1);
    for (bool more = true; more;) {
        const std::size_t kept = text.size();
        text.resize(kept + chunk);
        const std::int64_t got = file.ReadAt(text.data() + kept, chunk, offset);
        if (got < 0) {
            if (error) {
                *error = path + ": " + platform::ErrorText(errno);
            }
            return false;
        }
        text.resize(kept + static_cast<std::size_t>(got));
        offset += static_cast<std::uint64_t>(got);
        more = got > 0;
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = text.find('\n', start);
            if (end == std::string::npos && more) {
                if (text.size() - start > MaxLineLength) {
                    overlong = true;
                    start = text.size();
                }
                break;  // the rest of this line comes with the next chunk
            }
            if (start == text.size() && !overlong) {
                break;
            }
            ++number;
            const auto tell = [&](const std::string& what) {
                problem(path + ", line " + std::to_string(number) + ": " + what);
            };
            if (end == std::string::npos) {
                tell(overlong ? "too long" : "cut short");  // a job killed while writing it
                return true;
            }
            if (overlong || end - start > MaxLineLength) {
                overlong = false;
                start = end + 1;
                tell("too long");
                continue;
            }
            std::string reason;
            std::optional<Line> parsed =
                ParseLine(std::string_view(text).substr(start, end - start), reason);
            start = end + 1;
            if (!parsed) {
                tell(reason);
                continue;
            }
            parsed->Number = number;
            if (number == 1) {
                if (parsed->Kind == "journal" && parsed->Fields[0] == Signature) {
                    kind = parsed->Fields[2];
                } else {
                    tell("not the first line of a journal");
                }
            }
            if (!line(*parsed, kind)) {
                return true;
            }
        }
        text.erase(0, start);
    }
    return true;
}

std::optional<Contents> ReadJournal(const std::string& path, std::string* error) {
    Contents contents;
    const bool read = ReadJournalLines(
        path,
        [&](Line& line, std::string_view kind) {
            contents.Kind = kind;
            contents.Lines.push_back(std::move(line));
            return true;
        },
        [&](std::string problem) { contents.Problems.push_back(std::move(problem)); }, error);
    if (!read) {
        return std::nullopt;
    }
    return contents;
}

}  // namespace tessavo::journal
