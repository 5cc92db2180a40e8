#include "engine/Undo.h"

#include <unordered_map>

#include "engine/FlatKeySet.h"
#include "engine/JournalFormat.h"
#include "platform/FileSystem.h"

namespace tessavo {

/// Builds an undo plan from a journal's lines, one at a time.
class UndoPlanReader {
public:
    explicit UndoPlanReader(UndoPlan& plan) : m_plan(plan) {}

    void Take(journal::Line& line) {
        std::vector<std::string>& fields = line.Fields;
        const std::string& kind = line.Kind;
        if (kind == "working") {
            m_working = fields[0];
            return;
        }
        // Paths were written as listed: a relative one is read against the job's working folder.
        // Most kinds hold one path or two first; a time follows the path of "mtime".
        const bool paths = kind == "result" || kind == "folder" || kind == "copy" ||
                           kind == "move" || kind == "copied" || kind == "moved" ||
                           kind == "not-copied" || kind == "not-moved" || kind == "delete" ||
                           kind == "mtime";
        const std::size_t pathFields = !paths ? 0 : kind == "mtime" ? 1 : 2;
        for (std::size_t i = 0; i < fields.size() && i < pathFields; ++i) {
            if (!fields[i].empty() && !m_working.empty() && !platform::IsAbsolutePath(fields[i])) {
                fields[i] = platform::ResolvePath(m_working, fields[i]);
            }
        }
        if (kind == "result") {
            m_plan.m_result = std::move(fields[0]);
        } else if (kind == "folder") {
            m_plan.m_folders.push_back(std::move(fields[0]));
        } else if (kind == "copy" || kind == "move") {
            Announce(std::move(fields[0]), std::move(fields[1]), kind == "move");
        } else if (kind == "copied" || kind == "moved" || kind == "not-copied" ||
                   kind == "not-moved") {
            UndoPlan::Placed* placed = Announced(fields[1]);
            if (placed == nullptr || placed->Source != fields[0]) {
                Problem(line, kind + " without its announcement");
                return;
            }
            if (kind == "not-copied" || kind == "not-moved") {
                placed->How = UndoPlan::State::Cancelled;
                return;
            }
            placed->Identity = journal::ParseIdentity(fields, 2);
            if (!placed->Identity) {
                Problem(line, "a file's identity is damaged");
            }
            placed->How = kind == "moved" ? UndoPlan::State::Moved : UndoPlan::State::Copied;
        } else if (kind == "mtime") {
            if (const std::optional<timespec> time = journal::ParseTime(fields[1])) {
                m_times[std::move(fields[0])] = *time;
            } else {
                Problem(line, "a time is damaged");
            }
        } else if (kind == "delete") {
            if (std::optional<platform::FileIdentity> identity =
                    journal::ParseIdentity(fields, 2)) {
                std::optional<timespec> time;
                if (const auto found = m_times.find(fields[0]); found != m_times.end()) {
                    time = found->second;
                    m_times.erase(found);
                }
                m_plan.m_deleted.push_back(
                    {std::move(fields[0]), std::move(fields[1]), *identity, time});
            } else {
                Problem(line, "a file's identity is damaged");
            }
        }
    }

private:
    void Problem(const journal::Line& line, const std::string& what) {
        m_plan.m_problems.push_back(m_plan.m_path + ", line " + std::to_string(line.Number) + ": " +
                                    what);
    }

    /// The latest announcement at `destination`, which is the one that counts.
    UndoPlan::Placed* Announced(const std::string& destination) {
        // What a file became is written soon after it was announced: the latest announcements
        // are looked through first, from the newest.
        std::vector<UndoPlan::Placed>& placed = m_plan.m_placed;
        for (std::size_t i = placed.size(), seen = 0; i-- > 0 && seen < RecentAnnouncements;
             ++seen) {
            if (placed[i].Destination == destination) {
                return &placed[i];
            }
        }
        // The index is only made when an older announcement is wanted, which in a journal that
        // is whole may never happen.
        for (; m_indexed < placed.size(); ++m_indexed) {
            m_at.emplace(TextHash(placed[m_indexed].Destination), m_indexed);
        }
        std::optional<std::size_t> latest;
        for (auto [at, end] = m_at.equal_range(TextHash(destination)); at != end; ++at) {
            if (placed[at->second].Destination == destination &&
                (!latest || at->second > *latest)) {
                latest = at->second;
            }
        }
        return latest ? &placed[*latest] : nullptr;
    }

    void Announce(std::string source, std::string destination, bool move) {
        m_plan.m_placed.push_back(
            {std::move(source), std::move(destination), move, UndoPlan::State::Announced, {}});
    }

    /// The announcements looked through before the index: more than a batch of moves.
    static constexpr std::size_t RecentAnnouncements = 256;

    UndoPlan& m_plan;
    std::string m_working;
    /// The announcements by a hash of their destination, told apart by the destination the
    /// plan holds: a million-file journal does not have its paths held twice.
    std::unordered_multimap<std::uint64_t, std::size_t> m_at;
    /// The announcements m_at holds: m_plan.m_placed up to this one.
    std::size_t m_indexed = 0;
    /// Sources' own times told before their deletion, until the deletion's line is read.
    std::unordered_map<std::string, timespec> m_times;
};

std::optional<UndoPlan> UndoPlan::Read(const std::string& path, std::string* error) {
    UndoPlan plan;
    plan.m_path = path;
    UndoPlanReader reader(plan);
    // Read a line at a time, so that only the plan is held, never the whole journal.
    std::string kind;
    const bool read = journal::ReadJournalLines(
        path,
        [&](journal::Line& line, std::string_view journalKind) {
            kind = journalKind;
            if (kind != "job") {
                return false;
            }
            reader.Take(line);
            return true;
        },
        [&](std::string problem) { plan.m_problems.push_back(std::move(problem)); }, error);
    if (!read) {
        return std::nullopt;
    }
    if (kind != "job") {
        if (error) {
            *error = path + (kind == "undo" ? ": the journal of an undo, not of a sort"
                                            : ": not a journal");
        }
        return std::nullopt;
    }
    return plan;
}

std::size_t UndoPlan::FilesToPutBack() const {
    std::size_t count = 0;
    for (const Placed& placed : m_placed) {
        if (placed.How == State::Cancelled) {
            continue;
        }
        if (platform::Exists(placed.Destination)) {
            ++count;
        }
    }
    for (const Deleted& deleted : m_deleted) {
        if (!platform::Exists(deleted.Source)) {
            ++count;
        }
    }
    return count;
}

}  // namespace tessavo
