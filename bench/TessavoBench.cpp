// tessavo_bench: runs one phase of a sort job on its own over a tree, and prints how long it
// took and the process's peak memory. A tool for bench/run and for profiling; not installed.
//
//   tessavo_bench --phase heads|date|match|dedup|full [--result DIR] [--delete] [--threads N]
//                 PATH...
//
// Every phase first lists the files of the PATHs as tessavo-cli does (not part of the phase's
// time, which is reported apart as list_s). The output is one line of key=value pairs.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <boost/regex.hpp>

#include "engine/CaptureDate.h"
#include "engine/Collector.h"
#include "engine/ContentOrder.h"
#include "engine/FileCompare.h"
#include "engine/MediaKinds.h"
#include "engine/SourceList.h"
#include "engine/Tessavo.h"
#include "metadata/PhotoDates.h"
#include "platform/CompanionFinder.h"
#include "platform/FileSystem.h"
#include "settings/Settings.h"

namespace tessavo {
namespace {

constexpr const char* UsageText =
    "Usage: tessavo_bench --phase PHASE [--result DIR] [--delete] [--threads N] PATH...\n"
    "Runs one phase of a sort job over the files of the PATHs and prints its time.\n"
    "\n"
    "  heads  read the head (10000 bytes) of every file dating would read: one open, one read\n"
    "  date   the job's collection: size, kind, companion and capture date of every file, on\n"
    "         the job's worker threads (--threads N: starting with N of them; more start\n"
    "         while the reads wait on the disk, and workers= tells how many ran)\n"
    "  match  the date search over heads already in memory, against plain Boost.Regex\n"
    "         iteration over the same heads (the answers must not differ)\n"
    "  dedup  the duplicate search over records that carry their sizes (sizing reported apart),\n"
    "         groups of equal size read on N threads as the job does (--threads N)\n"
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
    unsigned Threads = Collector::DefaultThreads();
    std::vector<std::string> Paths;
};

/// The file whose head dating reads for `path`: the file itself, or a video's companion; empty
/// for a video without one.
std::string DatedFileOf(const std::string& path, platform::CompanionFinder& finder) {
    if (!IsVideoFile(path, MediaTablesFor(SettingsValues().ExtendedFormats))) {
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
/// search, with its worker threads and its look-ahead.
void PhaseDate(const std::vector<std::string>& listed, unsigned threads) {
    constexpr std::size_t LookAhead = 256;
    const Settings settings;
    std::vector<ExifData> records;
    std::unordered_set<std::string> seen;
    const Clock::time_point start = Clock::now();
    records.reserve(listed.size());
    seen.reserve(listed.size());
    Collector collector(settings, threads);
    std::size_t submitted = 0;
    while (submitted < listed.size() || collector.Pending() > 0) {
        for (; submitted < listed.size() && collector.Pending() < LookAhead; ++submitted) {
            collector.Submit(listed[submitted], seen.insert(listed[submitted]).second);
        }
        if (std::optional<ExifData> record = collector.Next()) {
            records.push_back(std::move(*record));
        }
    }
    const double seconds = SecondsSince(start);
    std::size_t dated = 0;
    std::map<std::string, std::size_t> bySource;
    for (const ExifData& record : records) {
        dated += record.HasDate ? 1 : 0;
        if (record.HasDate) {
            std::string name(metadata::DateSourceName(record.DateFrom));
            std::replace(name.begin(), name.end(), ' ', '_');
            ++bySource[name.empty() ? "unknown" : name];
        }
    }
    std::printf("phase_s=%.4f threads=%u workers=%u records=%zu dated=%zu", seconds, threads,
                collector.Threads(), records.size(), dated);
    // How many files each source dated (from_exif=..., from_head=...): what the time paid for.
    for (const auto& [name, count] : bySource) {
        std::printf(" from_%s=%zu", name.c_str(), count);
    }
}

/// The earliest date text of `bytes` by plain Boost.Regex iteration over all of them: the
/// reference the program's date search must agree with.
std::string RegexEarliestMatch(std::string_view bytes) {
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    std::string_view earliest;
    for (boost::cregex_iterator it(begin, end, CaptureDatePattern()), last; it != last; ++it) {
        const std::string_view match(begin + it->position(),
                                     static_cast<std::size_t>(it->length()));
        if (earliest.empty() || match < earliest) {
            earliest = match;
        }
    }
    return std::string(earliest);
}

/// The date search alone, over heads read beforehand: the program's search against plain
/// Boost.Regex iteration.
void PhaseMatch(const std::vector<std::string>& listed) {
    std::vector<std::string> heads;
    for (const std::string& file : DatedFiles(listed)) {
        heads.push_back(ReadFileHead(file, HeadLimit));
    }
    std::vector<std::string> found;
    found.reserve(heads.size());
    Clock::time_point start = Clock::now();
    for (const std::string& head : heads) {
        found.push_back(PickEarliestMatch(head));
    }
    const double searchSeconds = SecondsSince(start);
    std::size_t differ = 0;
    start = Clock::now();
    for (std::size_t i = 0; i < heads.size(); ++i) {
        differ += RegexEarliestMatch(heads[i]) != found[i] ? 1 : 0;
    }
    const double regexSeconds = SecondsSince(start);
    std::printf("phase_s=%.4f regex_s=%.4f heads=%zu differ=%zu", searchSeconds, regexSeconds,
                heads.size(), differ);
}

/// The duplicate search of a job: the records in list order into a set ordered by size, then
/// content, as Execute does it.
void PhaseDedup(const std::vector<std::string>& listed, unsigned threads) {
    Clock::time_point start = Clock::now();
    std::vector<ExifData> records;
    records.reserve(listed.size());
    std::unordered_set<std::string> collected;
    for (const std::string& path : listed) {
        if (!collected.insert(path).second) {
            continue;
        }
        // Sized as the job's collection sizes a file: by the one open that also reads its
        // head; a stat only when the open fails.
        const platform::ReadOnlyFile file(path);
        if (!file.IsOpen() && !platform::IsRegularFile(path)) {
            continue;
        }
        ExifData record;
        record.FileName = path;
        record.FileSize = file.IsOpen() ? file.Size().value_or(UnknownFileSize) : 0;
        records.push_back(std::move(record));
    }
    const double sizeSeconds = SecondsSince(start);

    start = Clock::now();
    std::uint64_t comparisons = 0;
    ContentOrder contents(records, {}, {}, threads - 1);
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
    std::printf(
        "phase_s=%.4f size_s=%.4f threads=%u records=%zu distinct=%zu duplicates=%zu "
        "comparisons=%llu",
        searchSeconds, sizeSeconds, threads, records.size(), distinct.size(),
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
    std::printf(
        "phase_s=%.4f whole_s=%.4f outcome=%d copied=%d duplicates=%d failed=%d", seconds,
        SecondsSince(listStart), static_cast<int>(job.Result()),
        host.Counts[static_cast<int>(PlacementKind::Copied)],
        host.Counts[static_cast<int>(PlacementKind::Duplicate)] + state.DuplicatesAtTarget.load(),
        job.FailedCopies());
}

int Main(int argc, char** argv) {
    BenchOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if ((arg == "--phase" || arg == "--result") && i + 1 < argc) {
            (arg == "--phase" ? options.Phase : options.Result) = argv[++i];
        } else if (arg == "--threads" && i + 1 < argc) {
            options.Threads = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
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
        AddArgument(listed, path, AllMediaTypes, MediaTablesFor(SettingsValues().ExtendedFormats));
    }
    std::printf("phase=%s files=%zu list_s=%.4f ", options.Phase.c_str(), listed.size(),
                SecondsSince(listStart));
    if (options.Phase == "heads") {
        PhaseHeads(listed);
    } else if (options.Phase == "date") {
        PhaseDate(listed, options.Threads);
    } else if (options.Phase == "match") {
        PhaseMatch(listed);
    } else if (options.Phase == "dedup") {
        PhaseDedup(listed, options.Threads);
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
