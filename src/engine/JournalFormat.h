#pragma once

// The text form of a job's journal: one line per event, its kind first, then its fields, all
// separated by tabs. Backslash, tab, carriage return and newline inside a field are written
// as \\, \t, \r and \n, so every path, whatever its bytes, stays on its line. docs/journal.md
// describes every kind of line.

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SafeCopy.h"

namespace tessavo::journal {

/// The first field of the first line of every journal.
inline constexpr std::string_view Signature = "tessavo-journal";
/// The format's version, the second field of the first line.
inline constexpr std::string_view Version = "1";

/// One line of a journal, unescaped.
struct Line {
    std::string Kind;
    std::vector<std::string> Fields;
    /// Its number in the file, from 1.
    std::size_t Number = 0;
};

/// `kind` and `fields`, escaped and joined, with the newline.
std::string FormatLine(std::string_view kind, std::initializer_list<std::string_view> fields);

/// A time as seconds.nanoseconds since 1970 (nine digits of nanoseconds), and back.
std::string TimeText(const timespec& time);
std::optional<timespec> ParseTime(std::string_view text);

/// The four fields that tell a file again: size, modification time (seconds.nanoseconds),
/// device and inode, tab-separated.
std::string IdentityText(const platform::FileIdentity& identity);
/// The identity in fields[at, at + 4), or nothing when they are not one.
std::optional<platform::FileIdentity> ParseIdentity(const std::vector<std::string>& fields,
                                                    std::size_t at);

/// A journal as read back: the lines understood, and a sentence for each one that was not (a
/// damaged line, an unknown kind, a last line cut short by a killed job).
struct Contents {
    std::vector<Line> Lines;
    std::vector<std::string> Problems;
    /// The kind of journal from its first line: "job" or "undo"; empty when that line is not
    /// a journal's.
    std::string Kind;
};

/// Reads the journal at `path`. Nothing, with `error` set, when it cannot be read at all.
std::optional<Contents> ReadJournal(const std::string& path, std::string* error);

/// Reads the journal at `path` line by line, holding no more of it than a megabyte at a time (a
/// million-file job's journal is hundreds of megabytes): each line understood goes to `line`,
/// with the journal's kind (as Contents::Kind, known from the first line on), and returns false
/// to stop the reading there; each sentence about a line that was not understood goes to
/// `problem`; both in the order of the lines. A line longer than any a job writes is passed
/// over as not understood. False, with `error` set, when the file cannot be read (reading stops
/// at a read error; what came before it was handed over).
bool ReadJournalLines(const std::string& path,
                      const std::function<bool(Line&, std::string_view kind)>& line,
                      const std::function<void(std::string)>& problem, std::string* error);

}  // namespace tessavo::journal
