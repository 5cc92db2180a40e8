// tessavo-cli: one sort job over the files and folders named on the command line, for scripts,
// servers and benchmarks.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/JobJournal.h"
#include "engine/MediaKinds.h"
#include "engine/PlanText.h"
#include "engine/SourceList.h"
#include "engine/Tessavo.h"
#include "engine/Undo.h"
#include "language/Translate.h"
#include "platform/CommandLine.h"
#include "platform/FileSystem.h"
#include "platform/JobLock.h"
#include "platform/Memory.h"
#include "platform/StandardPaths.h"
#include "platform/Terminal.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "specialdates/EventList.h"
#include "specialdates/EventsFile.h"

namespace tessavo {
namespace {

// The exit statuses that UsageText promises: Main and Undo return them, and main falls back to
// ExitCopyFailed when an exception escapes.
constexpr int ExitDone = 0;
constexpr int ExitNotStarted = 1;
constexpr int ExitUsage = 2;
constexpr int ExitCopyFailed = 3;

// Printed to standard output for --help, and to standard error after each usage error, following
// the error's own line.
constexpr const char* UsageText =
    "Usage: tessavo-cli [OPTION]... PATH...\n"
    "Sort photos and videos into a folder tree by the day they were taken.\n"
    "Each PATH is a photo, a video or a folder (scanned with all its subfolders).\n"
    "\n"
    "  --result DIR       result folder for this run, not saved (default: the PATH of\n"
    "                     settings.ini, else the documents folder)\n"
    "  --type TYPE        file types to take: all (default), photos or videos\n"
    "  --settings FILE    read the options from FILE instead of settings.ini\n"
    "  --events FILE      read the special dates from FILE instead of events.list\n"
    "  --langs FILE       read the translations from FILE instead of langs.ini\n"
    "  --dry-run          print SOURCE -> DESTINATION  [DATE ORIGIN] for every file and\n"
    "                     change nothing (ORIGIN: exif, xmp, iptc, head, name, video,\n"
    "                     companion or file times; [no date] for an undated file),\n"
    "                     with each companion that goes with it (.THM, edit files)\n"
    "                     on a line of its own: \"  + SOURCE -> DESTINATION\"\n"
    "  --no-wait          when another job works on the result folder, exit at once\n"
    "                     instead of waiting for it (also for --undo)\n"
    "  --journal FILE     write the job's journal to FILE (default: a new file named\n"
    "                     after the time in the folder journals beside settings.ini)\n"
    "  --undo [JOURNAL]   put back what the job of JOURNAL did (default: the newest\n"
    "                     journal): the sources it deleted or moved come back, the\n"
    "                     copies it made go, if unchanged since; nothing is sorted\n"
    "  --quiet            no progress line\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "The options, the result folder (PATH) and the language of the messages (LangBox) come\n"
    "from settings.ini, the special dates from events.list: both beside the program, or in\n"
    "~/.config/tessavo when the program is installed (its langs.ini in share/tessavo) or its\n"
    "folder cannot be written. The translations come from langs.ini beside the program, in\n"
    "~/.config/tessavo or in share/tessavo. tessavo-cli only reads these files.\n"
    "\n"
    "The final message goes to standard output; progress, start-check messages and every file\n"
    "that could not be read, copied or deleted go to standard error. Exit status: 0 done, 1 the\n"
    "job could not start (another job works on the result folder and --no-wait was given, or\n"
    "nothing to do), 2 bad usage, 3 some files could not be read, copied or deleted.\n"
    "\n"
    "Every job that changes files keeps a journal (docs/journal.md describes it), so that\n"
    "--undo can put things back. An undo keeps a journal of its own; run again, it finishes\n"
    "what a stopped undo left and otherwise does nothing. Exit status of an undo: 0 all put\n"
    "back, 1 no journal to undo, 3 some files were left alone (each named on standard error).\n";

// Filled by ParseArguments and read by ChooseStateFiles, Undo and Main; the defaults stand for a
// run that names nothing but paths.
struct CliOptions {
    std::string Result;
    // Set together with Result, so that a --result given on the command line wins over the saved
    // PATH in Main even when Result is an empty path.
    bool HasResult = false;
    // One of AllMediaTypes, PhotosOnly or VideosOnly, passed to AddArgument for every path.
    int Filter = AllMediaTypes;
    bool Quiet = false;
    bool DryRun = false;
    bool NoWait = false;
    bool Undo = false;
    std::string JournalFile;
    std::string SettingsFile;
    std::string EventsFile;
    std::string LangsFile;
    // The sort's sources; with --undo the same list holds the journal to undo, which is why Undo
    // refuses more than one entry.
    std::vector<std::string> Paths;
};

/// Parses the arguments; returns an exit status when the program should end at once.
std::optional<int> ParseArguments(int argc, char** argv, CliOptions& options) {
    // After "--" every argument is a path, even one that starts with '-', so a file named "-n" can
    // be given as "-- -n".
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An empty argument, one not starting with '-' or a lone "-" is a path, not an option; a
        // plain "--undo FILE" reaches Undo this way, its FILE landing here.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            options.Paths.push_back(platform::ProgramPath(arg));
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Returns at once, so arguments after it are never checked; ones before it are: "--bogus
        // --help" ends as a usage error.
        if (arg == "--help" || arg == "-h") {
            std::fputs(UsageText, stdout);
            return ExitDone;
        }
        if (arg == "--version") {
            std::printf("tessavo-cli %s\n", TESSAVO_VERSION);
            return ExitDone;
        }
        if (arg == "--quiet" || arg == "-q") {
            options.Quiet = true;
            continue;
        }
        if (arg == "--dry-run" || arg == "-n") {
            options.DryRun = true;
            continue;
        }
        if (arg == "--no-wait") {
            options.NoWait = true;
            continue;
        }
        // Only the exact "--undo" stops here and takes no value; "--undo=FILE" falls through to
        // the value options below.
        if (arg == "--undo") {
            options.Undo = true;
            continue;
        }
        // Options with a value, as "--name VALUE" or "--name=VALUE".
        std::string name = arg;
        std::optional<std::string> value;
        // Splits at the first '=': "--result=a=b" gives the name "--result" and the value "a=b";
        // "--quiet=x" keeps "--quiet" as its name and so is an unknown option.
        if (const std::size_t eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        const bool takesValue = name == "--result" || name == "--type" || name == "--settings" ||
                                name == "--events" || name == "--langs" || name == "--journal" ||
                                name == "--undo";
        if (!takesValue) {
            std::fprintf(stderr, "tessavo-cli: unknown option %s\n\n%s", arg.c_str(), UsageText);
            return ExitUsage;
        }
        // Without '=' the next argument is the value whatever it looks like: "--result --quiet"
        // takes "--quiet" as the result folder. "--result=" gives an empty value and takes nothing
        // more.
        if (!value) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tessavo-cli: %s needs a value\n\n%s", name.c_str(),
                             UsageText);
                return ExitUsage;
            }
            // The pre-increment skips the value, so the loop does not read it again as a path.
            value = argv[++i];
        }
        if (name == "--result") {
            options.Result = platform::ProgramPath(*value);
            options.HasResult = true;
        } else if (name == "--type") {
            if (*value == "all") {
                options.Filter = AllMediaTypes;
            } else if (*value == "photos") {
                options.Filter = PhotosOnly;
            } else if (*value == "videos") {
                options.Filter = VideosOnly;
            } else {
                std::fprintf(stderr, "tessavo-cli: --type takes all, photos or videos\n\n%s",
                             UsageText);
                return ExitUsage;
            }
        } else if (name == "--settings") {
            options.SettingsFile = platform::ProgramPath(*value);
        } else if (name == "--events") {
            options.EventsFile = platform::ProgramPath(*value);
        } else if (name == "--journal") {
            options.JournalFile = platform::ProgramPath(*value);
        } else if (name == "--undo") {
            // The journal joins Paths, so "--undo=a b" holds two entries and Undo rejects it as
            // bad usage.
            options.Undo = true;
            options.Paths.push_back(platform::ProgramPath(*value));
        } else {
            options.LangsFile = platform::ProgramPath(*value);
        }
    }
    // No status: Main goes on to run the job with the options gathered.
    return std::nullopt;
}

/// A line of progress on standard error, redrawn in place at most ten times a second (and
/// always when `final`); nothing at all when it is not to be shown.
class ProgressLine {
public:
    // When `shown` is false every call is a no-op, so nothing, not even an escape sequence,
    // reaches standard error.
    explicit ProgressLine(bool shown) : m_shown(shown) {}

    /// Whether the line is shown at all: when not, its text need not be made.
    bool Shown() const { return m_shown; }

    void Show(std::string line, bool final) {
        if (!m_shown) {
            return;
        }
        // A steady clock, so a change of the wall clock neither freezes nor floods the line;
        // m_lastDrawn starts at the clock's epoch, so the first call always draws.
        const auto now = std::chrono::steady_clock::now();
        // A final line is drawn regardless of the 100 ms limit, so the last count shown is the
        // real end, for instance 10/10 rather than 9/10.
        if (!final && now - m_lastDrawn < std::chrono::milliseconds(100)) {
            return;
        }
        m_lastDrawn = now;
        // Cut to 200 bytes so that a long path does not wrap onto a second terminal row, which the
        // carriage return could not redraw.
        if (line.size() > 200) {
            line.resize(200);
        }
        // "\r" goes back to the start of the line and "\033[K" erases to its end, so each line
        // replaces the last one in place.
        std::fprintf(stderr, "\r\033[K%s", line.c_str());
        std::fflush(stderr);
        // Remembered so that End writes its clearing sequence only when a line is actually on
        // screen.
        m_drawn = true;
    }

    /// Clears the line, so that what is printed next starts on an empty one.
    void End() {
        if (m_drawn) {
            std::fputs("\r\033[K", stderr);
            m_drawn = false;
        }
    }

private:
    bool m_shown;
    std::chrono::steady_clock::time_point m_lastDrawn{};
    bool m_drawn = false;
};

/// The terminal as the job's front end.
class CliHost : public SortHost {
public:
    // The list moves into a deque and its size is fixed in m_count, so SourceCount keeps reporting
    // the original count while items leave one by one.
    CliHost(std::vector<std::string> sources, std::vector<platform::ScanFailure> scanFailures,
            std::string result, bool showProgress, std::shared_ptr<const Translate> translator)
        : m_sources(std::make_move_iterator(sources.begin()),
                    std::make_move_iterator(sources.end())),
          m_count(m_sources.size()),
          m_scanFailures(std::move(scanFailures)),
          m_result(std::move(result)),
          m_progress(showProgress),
          m_searching(TranslateMessage(translator.get(), "Поиск дубликатов ")) {}

    // m_count rather than m_sources.size(), which shrinks as items are handed over.
    std::size_t SourceCount() override { return m_count; }

    // The job reads each item once, in order: it is handed over, not copied, so that a large
    // list is not held twice.
    std::optional<std::string> SourceItem(std::size_t index) override {
        // Every index below m_handed has left the list, so asking for it again, or for one past
        // the end, gives nothing.
        if (index >= m_count || index < m_handed) {
            return std::nullopt;
        }
        // Items before `index` are passed over; each handed item leaves the list at once.
        while (m_handed < index) {
            m_sources.pop_front();
            ++m_handed;
        }
        // Moved out before pop_front destroys the element.
        std::string item = std::move(m_sources.front());
        m_sources.pop_front();
        ++m_handed;
        return item;
    }

    std::string ResultDirectory() override { return m_result; }
    // A copy: the list stays in place for Main, which reports it after a job that did not start.
    std::vector<platform::ScanFailure> SourceFailures() override { return m_scanFailures; }

    // The line reads "LABEL 3/10 PATH"; an empty path marks the duplicate search, shown with the
    // translated search text and no path.
    void ShowProgress(int maximum, int position, const std::string& path, std::uint64_t,
                      const std::string& label) override {
        // Returns before building the text, so a hidden line costs no string work per file.
        if (!m_progress.Shown()) {
            return;
        }
        std::string line = path.empty() ? m_searching : label;
        line += " " + std::to_string(position) + "/" + std::to_string(maximum);
        if (!path.empty()) {
            line += " " + path;
        }
        // position == maximum forces the last step to be drawn despite the time limit.
        m_progress.Show(std::move(line), position == maximum);
    }

    void ShowMessage(const std::string& text, MessageKind kind) override {
        // The progress line is cleared first, so the message starts on an empty line instead of
        // after the progress text.
        EndProgressLine();
        if (kind == MessageKind::Summary) {
            std::printf("%s\n", text.c_str());
            // Flushed at once, so the summary is written even when standard output goes to a pipe
            // and is buffered.
            std::fflush(stdout);
        } else {
            std::fprintf(stderr, "%s\n", text.c_str());
        }
    }

    // The job has read every item by now: the list's memory goes back for the copies.
    void ClearSourceList() override { m_sources.clear(); }
    // The terminal has no folder window to open, so this does nothing.
    void OpenResultDirectory(const std::string&) override {}

    void ReportPlacement(const ExifData& record, PlacementKind kind, const std::string& destination,
                         const std::string& error) override {
        // Only failures are reported outside a dry run; in a dry run every placement becomes a
        // plan line.
        if (kind != PlacementKind::Failed && !m_dryRun) {
            return;
        }
        const bool failed = kind == PlacementKind::Failed;
        // A failed file gets no date note; its line carries the error instead.
        const PlannedFile file{record.FileName, kind, destination,
                               failed ? std::string() : DateNote(record), error};
        EndProgressLine();
        if (failed) {
            // Failures go to standard error with the program prefix; dry-run plan lines go to
            // standard output below.
            std::fprintf(stderr, "tessavo-cli: %s\n", PlanLine(file).c_str());
            return;
        }
        std::printf("%s\n", PlanLine(file).c_str());
    }

    void ReportCompanion(const ExifData&, const std::string& source,
                         const std::string& destination) override {
        // Companion lines appear only in a dry run, each right after the line of its file.
        if (m_dryRun) {
            std::printf("%s\n", CompanionLine(source, destination).c_str());
        }
    }

    void ReportFailure(FailureKind kind, const std::string& path,
                       const std::string& reason) override {
        EndProgressLine();
        // Any kind other than Read is printed as "not deleted".
        std::fprintf(stderr, "tessavo-cli: %s: %s: %s\n",
                     kind == FailureKind::Read ? "cannot read" : "not deleted", path.c_str(),
                     reason.c_str());
    }

    // Main sets this and the job's own dry run from the same option, so the lines printed match
    // what the job does.
    void SetDryRun(bool dryRun) { m_dryRun = dryRun; }

    void EndProgressLine() { m_progress.End(); }

private:
    /// The items not handed to the job yet: the list from m_handed on.
    std::deque<std::string> m_sources;
    // The size of the list as given; m_handed counts the items already handed to the job or passed
    // over.
    std::size_t m_count = 0;
    std::size_t m_handed = 0;
    std::vector<platform::ScanFailure> m_scanFailures;
    std::string m_result;
    ProgressLine m_progress;
    std::string m_searching;
    bool m_dryRun = false;
};

/// The state files of this run: those named on the command line, else those of the program.
struct StateFiles {
    std::string Settings;
    std::string Events;
    std::string Langs;
};

// A path named on the command line is kept even when it is not a regular file; only a warning is
// printed, the loaders then get that path.
StateFiles ChooseStateFiles(const CliOptions& options) {
    // A file named on the command line that cannot be read is most likely a typing error; say
    // so, then go on with the defaults as the program does for its own files.
    auto named = [](const std::string& path, const char* option) {
        if (!platform::IsRegularFile(path)) {
            std::fprintf(stderr, "tessavo-cli: %s %s cannot be read; using the defaults\n", option,
                         path.c_str());
        }
        return path;
    };
    StateFiles files;
    files.Settings = options.SettingsFile.empty() ? platform::StateFilePath("settings.ini")
                                                  : named(options.SettingsFile, "--settings");
    files.Events = options.EventsFile.empty() ? platform::StateFilePath("events.list")
                                              : named(options.EventsFile, "--events");
    files.Langs =
        options.LangsFile.empty() ? platform::LangsFilePath() : named(options.LangsFile, "--langs");
    return files;
}

/// --undo: puts back what the job of the journal named (or the newest) did.
int Undo(const CliOptions& options, const StateFiles& files) {
    // Paths counts both "--undo=FILE" and any plain path arguments, so "--undo a b" is bad usage
    // too.
    if (options.Paths.size() > 1) {
        std::fprintf(stderr, "tessavo-cli: --undo takes one journal\n\n%s", UsageText);
        return ExitUsage;
    }
    // The journal folder follows the settings file, so --settings also changes where the newest
    // journal is looked for and where the undo's own journal goes.
    const std::string folder = JournalFolderFor(files.Settings);
    std::string path;
    if (!options.Paths.empty()) {
        path = options.Paths.front();
    } else if (const std::optional<std::string> last = LastJobJournal(folder)) {
        path = *last;
    } else {
        std::fprintf(stderr, "tessavo-cli: no journal to undo in %s\n", folder.c_str());
        return ExitNotStarted;
    }
    std::string error;
    const std::optional<UndoPlan> plan = UndoPlan::Read(path, &error);
    if (!plan) {
        std::fprintf(stderr, "tessavo-cli: cannot undo: %s\n", error.c_str());
        return ExitNotStarted;
    }
    // Entries that were not understood are named but do not stop the undo; they only turn the exit
    // status into ExitCopyFailed at the end.
    for (const std::string& problem : plan->Problems()) {
        std::fprintf(stderr, "tessavo-cli: not understood, not undone: %s\n", problem.c_str());
    }
    // The undo holds the job's result folder as a job does: no sort writes into it meanwhile.
    platform::ResultFolderLock lock;
    // A journal with no result folder takes no lock at all.
    if (const std::string& result = plan->ResultFolder(); !result.empty()) {
        using State = platform::ResultFolderLock::State;
        State state = lock.TryTake(result);
        // With --no-wait a busy folder ends the undo at once; otherwise Take blocks, and Busy is
        // checked again after it.
        if (state == State::Busy && !options.NoWait) {
            std::fprintf(stderr, "tessavo-cli: waiting for the job in %s to end\n", result.c_str());
            state = lock.Take(result, [] { return true; });
        }
        if (state == State::Busy) {
            std::fprintf(stderr, "tessavo-cli: cannot undo now: another job works on %s\n",
                         result.c_str());
            return ExitNotStarted;
        }
    }
    // A new journal named for an undo in the same folder, unless --journal names one.
    const std::string undoPath =
        options.JournalFile.empty() ? NewJournalPath(folder, "undo") : options.JournalFile;
    std::unique_ptr<JobJournal> journal = JobJournal::Create(undoPath, "undo", &error);
    // A journal that cannot be created is reported, but the undo still runs, with a null journal
    // handed to CarryOutUndo.
    if (!journal) {
        std::fprintf(stderr, "tessavo-cli: the undo's journal is not written: %s\n", error.c_str());
    }
    ProgressLine progress(!options.Quiet && platform::IsTerminal(stderr));
    UndoProgressFunction told;
    // Without a shown line `told` stays empty, and CarryOutUndo gets no progress function at all.
    if (progress.Shown()) {
        told = [&](std::size_t done, std::size_t total, const std::string& file) {
            progress.Show("undo " + std::to_string(done) + "/" + std::to_string(total) + " " + file,
                          done == total);
        };
    }
    const UndoReport report = CarryOutUndo(*plan, journal.get(), &lock, told);
    progress.End();
    for (const auto& [file, reason] : report.Left) {
        std::fprintf(stderr, "tessavo-cli: left alone: %s: %s\n", file.c_str(), reason.c_str());
    }
    std::printf(
        "Undone %s: %zu files restored, %zu copies removed, %zu folders removed, %zu "
        "left alone.\n",
        path.c_str(), report.Restored, report.Removed, report.FoldersRemoved, report.Left.size());
    // Status 0 only when nothing was left alone and every journal entry was understood.
    return report.Left.empty() && plan->Problems().empty() ? ExitDone : ExitCopyFailed;
}

int Main(int argc, char** argv) {
    CliOptions options;
    if (const std::optional<int> status = ParseArguments(argc, argv, options)) {
        return *status;
    }
    const StateFiles files = ChooseStateFiles(options);
    // An undo branches off before settings, translations and special dates are loaded; it needs
    // only the state file paths.
    if (options.Undo) {
        return Undo(options, files);
    }

    SettingsValues values;
    // The returned value is the result folder saved in the settings file, when it names one.
    const std::optional<std::string> savedResult = LoadSettingsValues(files.Settings, values);
    const Settings settings(values);

    auto translator = std::make_shared<Translate>();
    translator->Load(files.Langs);
    // LangBox is stored as an index; the same settings file picks the language of every message.
    translator->CurrentLang = Translate::LangFromIndex(values.LangBox);

    // A missing or unreadable events.list means no special dates; the command line never
    // writes it.
    const EventList specialDates(LoadEvents(files.Events));

    std::vector<std::string> sources;
    std::vector<platform::ScanFailure> scanFailures;
    // The known extensions depend on the ExtendedFormats setting; each path is expanded with them
    // and the type filter, and folders that cannot be listed are collected instead of stopping the
    // run.
    const MediaTables tables = MediaTablesFor(values.ExtendedFormats);
    for (const std::string& path : options.Paths) {
        AddArgument(sources, path, options.Filter, tables, &scanFailures);
    }
    // The documents folder is asked for (and so created) only when nothing else names a result.
    const std::string result = options.HasResult ? options.Result
                               : savedResult     ? *savedResult
                                                 : DefaultResultDirectory();
    const bool showProgress = !options.Quiet && platform::IsTerminal(stderr);
    // The sources move into the host, which then holds the only copy of the list.
    CliHost host(std::move(sources), std::move(scanFailures), result, showProgress, translator);
    host.SetDryRun(options.DryRun);

    JobState state;
    Tessavo job(state, host, settings, translator);
    job.SetDryRun(options.DryRun);
    job.SetWaitForResultFolder(!options.NoWait);
    job.SetSpecialDates(&specialDates);
    // By default a new journal named for a job in the journal folder beside the settings file.
    job.SetJournal(options.JournalFile.empty()
                       ? NewJournalPath(JournalFolderFor(files.Settings), "job")
                       : options.JournalFile,
                   files.Settings);
    job.Execute();
    // Clears any progress left on screen, so the failure lines that may follow start on an empty
    // line.
    host.EndProgressLine();

    switch (job.Result()) {
        case Tessavo::Outcome::NotStarted:
            // The job tells of the folders it could not list only when it runs: a job that did
            // not start may well be explained by them.
            for (const platform::ScanFailure& failure : host.SourceFailures()) {
                host.ReportFailure(FailureKind::Read, failure.Path, failure.Reason);
            }
            return ExitNotStarted;
        case Tessavo::Outcome::Completed:
            return job.AnyFailed() ? ExitCopyFailed : ExitDone;
        // Any outcome but NotStarted and Completed ends with the status of a job that did not
        // finish.
        default:
            return ExitCopyFailed;
    }
}

}  // namespace
}  // namespace tessavo

int main(int argc, char** argv) {
    tessavo::platform::LimitMemoryPools();
    tessavo::platform::WriteUtf8ToConsole();
    // The arguments as the program's strings (UTF-8 on Windows, whatever the code page).
    std::vector<std::string> arguments = tessavo::platform::CommandLineArguments(argc, argv);
    // Rebuilt as argv is laid out: the original argv[0] first, the converted arguments after it
    // and a null pointer at the end.
    std::vector<char*> pointers{argc > 0 ? argv[0] : nullptr};
    for (std::string& argument : arguments) {
        // The pointers point into `arguments`, which owns the text and lives until main returns,
        // past the call to Main.
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    // The sort reports what stops it itself; whatever else throws (out of memory while listing
    // or undoing, a thread that cannot be started) is said and ends the program with the
    // status of a job that did not finish, instead of an abort without a word.
    try {
        // The count leaves out the closing null pointer, as argc does.
        return tessavo::Main(static_cast<int>(pointers.size() - 1), pointers.data());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tessavo-cli: stopped by an error: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "tessavo-cli: stopped by an error\n");
    }
    // Reached only after one of the catch blocks above.
    return tessavo::ExitCopyFailed;
}
