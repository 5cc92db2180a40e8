/*
 * Writes a job's journal to an append-only file. Formatted lines gather in a pending buffer under
 * a mutex, and are written when a caller commits or when 64 KiB have gathered. Create makes the
 * folders and the file, commits the header line, and returns nothing if that first write failed.
 * After any write fails, its message is kept and later commits discard their lines without
 * writing. Free functions name new journal files after the local time and pick the newest job
 * journal in a folder.
 */
#include "engine/JobJournal.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "engine/JournalFormat.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/FolderScan.h"

namespace tessavo {
namespace {

/// Gathered lines beyond this are written at once.
constexpr std::size_t CommitSize = 64 * 1024;
constexpr std::string_view JournalExtension = ".tsv";
constexpr std::string_view UndoSuffix = "-undo.tsv";

// Both formats used here give 19 characters for a four-digit year, well within the 32-byte buffer.
std::string LocalTime(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    platform::LocalTime(now, local);
    char text[32];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

}  // namespace

std::unique_ptr<JobJournal> JobJournal::Create(const std::string& path, std::string_view kind,
                                               std::string* error) {
    const std::string folder(platform::FolderPart(path));
    // An empty folder part means a bare file name, so there are no directories to create.
    if (!folder.empty() && !platform::CreateDirectories(folder, error)) {
        return nullptr;
    }
    platform::AppendFile file;
    if (const int code = file.Create(path); code != 0) {
        if (error) {
            *error = path + ": " + platform::ErrorText(code);
        }
        return nullptr;
    }
    std::unique_ptr<JobJournal> journal(new JobJournal(std::move(file), path));
    // Announce commits the header at once, so a file that cannot be written is found here and the
    // journal is dropped.
    journal->Announce("journal", {journal::Signature, journal::Version, kind});
    if (const std::optional<std::string> failure = journal->Failure()) {
        if (error) {
            *error = *failure;
        }
        return nullptr;
    }
    return journal;
}

JobJournal::JobJournal(platform::AppendFile file, std::string path)
    : m_file(std::move(file)), m_path(std::move(path)) {}

JobJournal::~JobJournal() {
    // Whatever was gathered since the last commit is written now, or discarded if a write has
    // already failed.
    Commit();
}

void JobJournal::Add(std::string_view kind, std::initializer_list<std::string_view> fields) {
    Append(journal::FormatLine(kind, fields), false);
}

namespace {

std::string LineWithIdentity(std::string_view kind, std::string_view source,
                             std::string_view destination, const platform::FileIdentity& identity) {
    // The identity's fields are plain numbers: joined as they are, not escaped.
    std::string line = journal::FormatLine(kind, {source, destination});
    // FormatLine ends the line with '\n'; that newline becomes a tab so the four identity fields
    // follow. For example, "copied\tA\tB\n" becomes "copied\tA\tB\t" plus the identity and a
    // newline, six fields after the kind.
    line.back() = '\t';
    line += journal::IdentityText(identity);
    line += '\n';
    return line;
}

}  // namespace

void JobJournal::AddWithIdentity(std::string_view kind, std::string_view source,
                                 std::string_view destination,
                                 const platform::FileIdentity& identity) {
    Append(LineWithIdentity(kind, source, destination, identity), false);
}

bool JobJournal::AnnounceWithIdentity(std::string_view kind, std::string_view source,
                                      std::string_view destination,
                                      const platform::FileIdentity& identity) {
    return Append(LineWithIdentity(kind, source, destination, identity), true);
}

void JobJournal::Announce(std::string_view kind, std::initializer_list<std::string_view> fields) {
    Append(journal::FormatLine(kind, fields), true);
}

bool JobJournal::Append(const std::string& line, bool commit) {
    const std::lock_guard lock(m_mutex);
    m_pending += line;
    // With 60 KiB pending, adding a 5 KiB line crosses the limit and writes all 65 KiB in one
    // append.
    if (commit || m_pending.size() >= CommitSize) {
        CommitLocked();
    }
    // This reflects every write so far, so it is false after an earlier failure even when nothing
    // was written in this call.
    return !m_failure;
}

void JobJournal::Commit() {
    const std::lock_guard lock(m_mutex);
    CommitLocked();
}

void JobJournal::Sync() {
    const std::lock_guard lock(m_mutex);
    CommitLocked();
    // Flush is skipped once a failure is recorded, so the first failure's message is the one kept.
    if (const int code = m_failure ? 0 : m_file.Flush(); code != 0) {
        m_failure = m_path + ": " + platform::ErrorText(code);
    }
}

std::optional<std::string> JobJournal::Failure() const {
    const std::lock_guard lock(m_mutex);
    return m_failure;
}

void JobJournal::CommitLocked() {
    if (!m_failure && !m_pending.empty()) {
        if (const int code = m_file.Append(m_pending); code != 0) {
            m_failure = m_path + ": " + platform::ErrorText(code);
        }
    }
    // The buffer is cleared even when nothing was written, so a failed journal does not keep
    // growing in memory.
    m_pending.clear();
}

std::string JournalFolderFor(const std::string& settingsPath) {
    return platform::JoinPath(platform::FolderPart(settingsPath), "journals");
}

std::string NewJournalPath(const std::string& folder, std::string_view kind) {
    const std::string stem = platform::JoinPath(folder, LocalTime("%Y-%m-%d_%H-%M-%S"));
    const std::string_view ending = kind == "undo" ? UndoSuffix : JournalExtension;
    std::string path = stem + std::string(ending);
    // Two jobs in one second get a number each.
    for (int n = 2; platform::Exists(path); ++n) {
        path = stem + "_" + std::to_string(n) + std::string(ending);
    }
    return path;
}

std::optional<std::string> LastJobJournal(const std::string& folder) {
    std::vector<std::string> found;
    platform::ScanFolder(folder, found);
    // Names start with the time, so the greatest name is the newest; a number after the
    // seconds (two jobs in one second) is compared by its value.
    auto key = [](const std::string& name) {
        const std::string stem = name.substr(0, name.size() - JournalExtension.size());
        // The search starts at index 11, past the underscore between date and time, so it finds
        // only a counter after the seconds.
        const std::size_t mark = stem.find('_', 11);
        const std::string time = stem.substr(0, mark);
        // A name without a counter counts as 1, so it sorts before its "_2" sibling. "<time>_10"
        // beats "<time>_9" by value, although it is smaller as text.
        const int number = mark == std::string::npos ? 1 : std::atoi(stem.c_str() + mark + 1);
        return std::make_pair(time, number);
    };
    const std::string inFolder = platform::JoinPath(folder, "");
    std::optional<std::string> newest;
    for (const std::string& path : found) {
        // Only the folder's own files: the scan went into its subfolders too.
        if (platform::FolderPart(path) != inFolder) {
            continue;
        }
        const std::string name(platform::FileNamePart(path));
        // This skips undo journals and names starting with a dot. Names no longer than ".tsv" are
        // skipped too, so the key never works on an empty stem.
        if (name.size() <= JournalExtension.size() || !name.ends_with(JournalExtension) ||
            name.ends_with(UndoSuffix) || name.front() == '.') {
            continue;
        }
        if (!newest || key(name) > key(*newest)) {
            newest = name;
        }
    }
    if (!newest) {
        return std::nullopt;
    }
    return platform::JoinPath(folder, *newest);
}

// Unlike file names, this uses a space and colons, because it is written inside journal lines.
std::string JournalTime() {
    return LocalTime("%Y-%m-%d %H:%M:%S");
}

}  // namespace tessavo
