// tessavo_bench: runs one phase of a sort job on its own over a tree, and prints how long it
// took and the process's peak memory. A tool for bench/run and for profiling; not installed.
//
//   tessavo_bench --phase heads|date|match|dedup|full [--result DIR] [--delete] PATH...
//
// Every phase first lists the files of the PATHs as tessavo-cli does (not part of the phase's
// time, which is reported apart as list_s). The output is one line of key=value pairs.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <boost/regex.hpp>

#include "engine/CaptureDate.h"
#include "engine/ContentOrder.h"
#include "engine/FileCompare.h"
#include "engine/MediaKinds.h"
#include "engine/SourceList.h"
#include "engine/Tessavo.h"
#include "platform/CompanionFinder.h"
#include "platform/FileSystem.h"
#include "settings/Settings.h"

namespace tessavo {
namespace {

constexpr const char* UsageText =
    "Usage: tessavo_bench --phase PHASE [--result DIR] [--delete] PATH...\n"
    "Runs one phase of a sort job over the files of the PATHs and prints its time.\n"
    "\n"
    "  heads  read the head (10000 bytes) of every file dating would read: one open, one read\n"
    "  date   the job's collection: size, kind, companion and capture date of every file\n"
    "  match  the date search over heads already in memory: Boost.Regex over the whole head,\n"
    "         and a shape prefilter whose candidates Boost.Regex confirms\n"
    "  dedup  the duplicate search over records that carry their sizes (sizing reported apart)\n"
    "  full   the whole job (levels $YYYY/$MM/$DD) into --result DIR, --delete removes sources\n";

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long PeakRssKb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct BenchOptions {
    std::string Phase;
    std::string Result;
    bool Delete = false;
    std::vector<std::string> Paths;
};

/// The file whose head dating reads for `path`: the file itself, or a video's companion; empty
/// for a video without one.
std::string DatedFileOf(const std::string& path, platform::CompanionFinder& finder) {
    if (!IsVideoFile(path)) {
        return path;
    }
    return ThumbnailFor(path, &finder);
}

/// Every file dating reads, in list order.
std::vector<std::string> DatedFiles(const std::vector<std::string>& listed) {
    platform::CompanionFinder finder;
    std::vector<std::string> files;
    for (const std::string& path : listed) {
        if (std::string file = DatedFileOf(path, finder); !file.empty()) {
            files.push_back(std::move(file));
        }
    }
    return files;
}

/// The floor that dating cannot go below: open, one read of the head, close.
void PhaseHeads(const std::vector<std::string>& listed) {
    const std::vector<std::string> files = DatedFiles(listed);
    std::vector<char> buffer(HeadLimit);
    std::uint64_t bytes = 0;
    const Clock::time_point start = Clock::now();
    for (const std::string& file : files) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        std::size_t got = 0;
        while (got < HeadLimit) {
            const ssize_t n = ::read(fd, buffer.data() + got, HeadLimit - got);
            if (n <= 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        bytes += got;
        ::close(fd);
    }
    std::printf("phase_s=%.4f heads=%zu head_bytes=%llu", SecondsSince(start), files.size(),
                static_cast<unsigned long long>(bytes));
}

/// The collection loop of a job: what Execute does for every listed item before the duplicate
/// search.
void PhaseDate(const std::vector<std::string>& listed) {
    std::vector<ExifData> records;
    std::unordered_set<std::string> collected;
    platform::CompanionFinder finder;
    const Clock::time_point start = Clock::now();
    for (const std::string& path : listed) {
        if (!collected.contains(path) && platform::IsRegularFile(path)) {
            collected.insert(path);
            records.push_back(CollectFile(path, true, &finder));
        }
    }
    const double seconds = SecondsSince(start);
    std::size_t fromContent = 0;
    for (const ExifData& record : records) {
        fromContent += record.HasDate ? 1 : 0;
    }
    std::printf("phase_s=%.4f records=%zu dated=%zu", seconds, records.size(), fromContent);
}

/// The first 19-byte window of `bytes` at or after `from` that has the shape of a date text
/// (found from its first colon), or npos.
std::size_t NextDateShape(std::string_view bytes, std::size_t from) {
    auto digit = [&](std::size_t i) { return bytes[i] >= '0' && bytes[i] <= '9'; };
    std::size_t colonFrom = from + 4;
    while (colonFrom + 15 <= bytes.size()) {
        const void* hit = std::memchr(bytes.data() + colonFrom, ':', bytes.size() - 14 - colonFrom);
        if (hit == nullptr) {
            return std::string_view::npos;
        }
        const std::size_t colon = static_cast<const char*>(hit) - bytes.data();
        const std::size_t s = colon - 4;
        if (digit(s) && digit(s + 1) && digit(s + 2) && digit(s + 3) && digit(s + 5) &&
            digit(s + 6) && bytes[s + 7] == ':' && digit(s + 8) && digit(s + 9) &&
            bytes[s + 10] == ' ' && digit(s + 11) && digit(s + 12) && bytes[s + 13] == ':' &&
            digit(s + 14) && digit(s + 15) && bytes[s + 16] == ':' && digit(s + 17) &&
            digit(s + 18)) {
            return s;
        }
        colonFrom = colon + 1;
    }
    return std::string_view::npos;
}

/// The earliest date text of `bytes`, from windows that the shape prefilter proposes and
/// Boost.Regex confirms; searched from the end of each match on, as the plain iteration does.
std::string PrefilteredEarliestMatch(std::string_view bytes) {
    std::string_view earliest;
    std::size_t from = 0;
    for (;;) {
        const std::size_t s = NextDateShape(bytes, from);
        if (s == std::string_view::npos) {
            break;
        }
        const char* window = bytes.data() + s;
        if (boost::regex_match(window, window + 19, CaptureDatePattern())) {
            const std::string_view match(window, 19);
            if (earliest.empty() || match < earliest) {
                earliest = match;
            }
            from = s + 19;
        } else {
            from = s + 1;
        }
    }
    return std::string(earliest);
}

/// The date search alone, over heads read beforehand: the plain Boost.Regex iteration against a
/// prefilter that only hands candidate windows to Boost.Regex.
void PhaseMatch(const std::vector<std::string>& listed) {
    std::vector<std::string> heads;
    for (const std::string& file : DatedFiles(listed)) {
        heads.push_back(ReadFileHead(file, HeadLimit));
    }
    std::vector<std::string> plain;
    plain.reserve(heads.size());
    Clock::time_point start = Clock::now();
    for (const std::string& head : heads) {
        plain.push_back(PickEarliestMatch(head));
    }
    const double regexSeconds = SecondsSince(start);
    std::size_t differ = 0;
    start = Clock::now();
    for (std::size_t i = 0; i < heads.size(); ++i) {
        differ += PrefilteredEarliestMatch(heads[i]) != plain[i] ? 1 : 0;
    }
    const double prefilterSeconds = SecondsSince(start);
    std::printf("phase_s=%.4f prefilter_s=%.4f heads=%zu differ=%zu", regexSeconds,
                prefilterSeconds, heads.size(), differ);
}

/// The duplicate search of a job: the records in list order into a set ordered by size, then
/// content, as Execute does it.
void PhaseDedup(const std::vector<std::string>& listed) {
    Clock::time_point start = Clock::now();
    std::vector<ExifData> records;
    records.reserve(listed.size());
    std::unordered_set<std::string> collected;
    for (const std::string& path : listed) {
        if (!collected.contains(path) && platform::IsRegularFile(path)) {
            collected.insert(path);
            ExifData record;
            record.FileName = path;
            record.FileSize = FileSizeOf(path);
            records.push_back(std::move(record));
        }
    }
    const double sizeSeconds = SecondsSince(start);

    start = Clock::now();
    std::uint64_t comparisons = 0;
    ContentOrder contents(records);
    auto less = [&](std::size_t a, std::size_t b) {
        ++comparisons;
        if (records[a].FileSize != records[b].FileSize) {
            return records[a].FileSize < records[b].FileSize;
        }
        return contents.Compare(a, b) < 0;
    };
    std::set<std::size_t, decltype(less)> distinct(less);
    for (std::size_t i = 0; i < records.size(); ++i) {
        distinct.insert(i);
    }
    const double searchSeconds = SecondsSince(start);
    std::printf("phase_s=%.4f size_s=%.4f records=%zu distinct=%zu duplicates=%zu "
                "comparisons=%llu",
                searchSeconds, sizeSeconds, records.size(), distinct.size(),
                records.size() - distinct.size(), static_cast<unsigned long long>(comparisons));
}

/// A front end that keeps nothing but the counts.
class CountingHost : public SortHost {
public:
    CountingHost(std::vector<std::string> sources, std::string result)
        : m_sources(std::move(sources)), m_result(std::move(result)) {}

    std::size_t SourceCount() override { return m_sources.size(); }
    std::optional<std::string> SourceItem(std::size_t index) override {
        return index < m_sources.size() ? std::optional(m_sources[index]) : std::nullopt;
    }
    std::string ResultDirectory() override { return m_result; }
    void ShowProgress(int, int, const std::string&, std::uint64_t, const std::string&) override {}
    void ShowMessage(const std::string& text, MessageKind kind) override {
        if (kind != MessageKind::Summary) {
            std::fprintf(stderr, "tessavo_bench: %s\n", text.c_str());
        }
    }
    void ClearSourceList() override {}
    void OpenResultDirectory(const std::string&) override {}
    void ReportPlacement(const ExifData&, PlacementKind kind, const std::string&,
                         const std::string& error) override {
        ++Counts[static_cast<int>(kind)];
        if (kind == PlacementKind::Failed) {
            std::fprintf(stderr, "tessavo_bench: not copied: %s\n", error.c_str());
        }
    }

    int Counts[5] = {};

private:
    std::vector<std::string> m_sources;
    std::string m_result;
};

/// The whole job, as tessavo-cli runs it, with levels year/month/day.
void PhaseFull(std::vector<std::string> listed, const BenchOptions& options,
               Clock::time_point listStart) {
    SettingsValues values;
    values.Levels = {"$YYYY", "$MM", "$DD"};
    values.UndefFileEdit = "unsorted";
    values.DeleteOriginalFile = options.Delete;
    const Settings settings(values);
    CountingHost host(std::move(listed), options.Result);
    JobState state;
    Tessavo job(state, host, settings, nullptr);
    const Clock::time_point start = Clock::now();
    job.Execute();
    const double seconds = SecondsSince(start);
    std::printf("phase_s=%.4f whole_s=%.4f outcome=%d copied=%d duplicates=%d failed=%d", seconds,
                SecondsSince(listStart), static_cast<int>(job.Result()),
                host.Counts[static_cast<int>(PlacementKind::Copied)],
                host.Counts[static_cast<int>(PlacementKind::Duplicate)] +
                    state.DuplicatesAtTarget.load(),
                job.FailedCopies());
}

int Main(int argc, char** argv) {
    BenchOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if ((arg == "--phase" || arg == "--result") && i + 1 < argc) {
            (arg == "--phase" ? options.Phase : options.Result) = argv[++i];
        } else if (arg == "--delete") {
            options.Delete = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(UsageText, stdout);
            return 0;
        } else if (arg.starts_with("-")) {
            std::fprintf(stderr, "tessavo_bench: unknown option %s\n\n%s", argv[i], UsageText);
            return 2;
        } else {
            options.Paths.emplace_back(arg);
        }
    }
    const std::set<std::string> phases = {"heads", "date", "match", "dedup", "full"};
    if (!phases.contains(options.Phase) || options.Paths.empty() ||
        (options.Phase == "full") == options.Result.empty()) {
        std::fputs(UsageText, stderr);
        return 2;
    }

    const Clock::time_point listStart = Clock::now();
    std::vector<std::string> listed;
    for (const std::string& path : options.Paths) {
        AddArgument(listed, path, AllMediaTypes);
    }
    std::printf("phase=%s files=%zu list_s=%.4f ", options.Phase.c_str(), listed.size(),
                SecondsSince(listStart));
    if (options.Phase == "heads") {
        PhaseHeads(listed);
    } else if (options.Phase == "date") {
        PhaseDate(listed);
    } else if (options.Phase == "match") {
        PhaseMatch(listed);
    } else if (options.Phase == "dedup") {
        PhaseDedup(listed);
    } else {
        PhaseFull(std::move(listed), options, listStart);
    }
    std::printf(" peak_rss_kb=%ld\n", PeakRssKb());
    return 0;
}

}  // namespace
}  // namespace tessavo

int main(int argc, char** argv) {
    return tessavo::Main(argc, argv);
}
