#include "engine/JobJournal.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "engine/JournalFormat.h"
#include "platform/FileSystem.h"

namespace tessavo {
namespace {

/// Gathered lines beyond this are written at once.
constexpr std::size_t CommitSize = 64 * 1024;
constexpr std::string_view JournalExtension = ".tsv";
constexpr std::string_view UndoSuffix = "-undo.tsv";

std::string LocalTime(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

}  // namespace

std::unique_ptr<JobJournal> JobJournal::Create(const std::string& path, std::string_view kind,
                                               std::string* error) {
    const std::string folder(platform::FolderPart(path));
    if (!folder.empty() && !platform::CreateDirectories(folder, error)) {
        return nullptr;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error) {
            *error = path + ": " + platform::ErrorText(errno);
        }
        return nullptr;
    }
    std::unique_ptr<JobJournal> journal(new JobJournal(fd, path));
    journal->Announce("journal", {journal::Signature, journal::Version, kind});
    if (const std::optional<std::string> failure = journal->Failure()) {
        if (error) {
            *error = *failure;
        }
        return nullptr;
    }
    return journal;
}

JobJournal::JobJournal(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}

JobJournal::~JobJournal() {
    Commit();
    ::close(m_fd);
}

void JobJournal::Add(std::string_view kind, std::initializer_list<std::string_view> fields) {
    Append(journal::FormatLine(kind, fields), false);
}

namespace {

std::string LineWithIdentity(std::string_view kind, std::string_view source,
                             std::string_view destination, const platform::FileIdentity& identity) {
    // The identity's fields are plain numbers: joined as they are, not escaped.
    std::string line = journal::FormatLine(kind, {source, destination});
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
    if (commit || m_pending.size() >= CommitSize) {
        CommitLocked();
    }
    return !m_failure;
}

void JobJournal::Commit() {
    const std::lock_guard lock(m_mutex);
    CommitLocked();
}

void JobJournal::Sync() {
    const std::lock_guard lock(m_mutex);
    CommitLocked();
    if (!m_failure && ::fdatasync(m_fd) != 0) {
        m_failure = m_path + ": " + platform::ErrorText(errno);
    }
}

std::optional<std::string> JobJournal::Failure() const {
    const std::lock_guard lock(m_mutex);
    return m_failure;
}

void JobJournal::CommitLocked() {
    std::size_t done = 0;
    while (!m_failure && done < m_pending.size()) {
        const ssize_t written = ::write(m_fd, m_pending.data() + done, m_pending.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            m_failure = m_path + ": " + platform::ErrorText(written < 0 ? errno : ENOSPC);
            break;
        }
        done += static_cast<std::size_t>(written);
    }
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
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return std::nullopt;
    }
    // Names start with the time, so the greatest name is the newest; a number after the
    // seconds (two jobs in one second) is compared by its value.
    auto key = [](const std::string& name) {
        const std::string stem = name.substr(0, name.size() - JournalExtension.size());
        const std::size_t mark = stem.find('_', 11);
        const std::string time = stem.substr(0, mark);
        const int number = mark == std::string::npos ? 1 : std::atoi(stem.c_str() + mark + 1);
        return std::make_pair(time, number);
    };
    std::optional<std::string> newest;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() <= JournalExtension.size() || !name.ends_with(JournalExtension) ||
            name.ends_with(UndoSuffix) || name.front() == '.') {
            continue;
        }
        if (!newest || key(name) > key(*newest)) {
            newest = name;
        }
    }
    ::closedir(dir);
    if (!newest) {
        return std::nullopt;
    }
    return platform::JoinPath(folder, *newest);
}

std::string JournalTime() {
    return LocalTime("%Y-%m-%d %H:%M:%S");
}

}  // namespace tessavo
