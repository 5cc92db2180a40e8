// tessavo_window_bench: one sort job run by the desktop program's main window, so that a job
// under the window can be timed against the same job under tessavo-cli. The window is shown on
// the offscreen platform (unless QT_QPA_PLATFORM says otherwise); the final message is answered
// as soon as it appears and the result folder is not opened. Not installed.
//
//   tessavo_window_bench [--preview] --settings FILE --result DIR PATH...
//
// Prints one line: the number of listed files, the time from the drop of the PATHs to the end of
// the job, the final message and the peak memory. With --preview the window's preview runs
// instead (a dry run shown as the planned tree), and the line tells the planned lines, the
// duplicates among them and the longest time the interface thread was busy in one go, in place
// of the final message.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <QApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include "forms/Forms.h"
#include "forms/Preview.h"
#include "forms/SourceListModel.h"

namespace tessavo {

/// Takes the window's requests to open the result folder, which a benchmark must not follow.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

public Q_SLOTS:
    void Open(const QUrl&) {}
};

namespace {

constexpr const char* UsageText =
    "Usage: tessavo_window_bench [--preview] --settings FILE --result DIR PATH...\n"
    "Runs one sort job (or its preview) from the main window over the files of the PATHs and\n"
    "prints its time.\n";

/// Runs the preview of the listed files until its tree is shown and laid out; prints the line
/// and returns. A 10 ms timer runs all along: the longest gap between its ticks is the longest
/// time the interface thread was busy in one go.
void RunPreview(TMainForm& form, std::size_t listed, std::chrono::steady_clock::time_point start) {
    using Clock = std::chrono::steady_clock;
    form.PreviewClick();
    auto* preview = form.findChild<TPreviewForm*>("PreviewForm");
    QEventLoop waiting;
    QTimer poll;
    Clock::time_point shown{};
    Clock::time_point lastTick = Clock::now();
    Clock::duration longestStall{};
    int ticksSinceShown = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        longestStall = std::max(longestStall, now - lastTick);
        lastTick = now;
        if (shown == Clock::time_point{} && preview->PlanShown()) {
            shown = now;
        }
        // A few ticks more, so that the view lays out and paints the rows it shows.
        if (shown != Clock::time_point{} && ++ticksSinceShown > 3) {
            waiting.quit();
        }
    });
    poll.start(10);
    waiting.exec();
    const double seconds = std::chrono::duration<double>(shown - start).count();
    const double stallMs = std::chrono::duration<double, std::milli>(longestStall).count();
    // Counted line by line: the lines of a large plan, kept, would weigh on the peak measured.
    std::size_t lines = 0;
    std::size_t duplicates = 0;
    preview->ForEachPlanLine([&](const std::string& line) {
        ++lines;
        duplicates += line.find(" -> (duplicate of ") != std::string::npos ? 1 : 0;
    });
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "phase=window-preview files=%zu whole_s=%.4f peak_rss_kb=%ld lines=%zu "
        "duplicates=%zu longest_stall_ms=%.1f\n",
        listed, seconds, usage.ru_maxrss, lines, duplicates, stallMs);
}

int Main(int argc, char** argv) {
    std::string settingsFile;
    std::string result;
    std::vector<std::string> paths;
    bool preview = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--preview") {
            preview = true;
        } else if ((arg == "--settings" || arg == "--result") && i + 1 < argc) {
            (arg == "--settings" ? settingsFile : result) = argv[++i];
        } else if (arg.starts_with("-")) {
            std::fputs(UsageText, stderr);
            return 2;
        } else {
            paths.emplace_back(arg);
        }
    }
    if (settingsFile.empty() || result.empty() || paths.empty()) {
        std::fputs(UsageText, stderr);
        return 2;
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication application(argc, argv);
    UrlCatcher urls;
    Forms forms;
    TMainForm& form = forms.MainForm;
    // The state files: the given settings, and special dates and translations beside them that
    // the run never needs to exist.
    form.SettingsPath = settingsFile;
    form.EventsPath = settingsFile + ".events.list";
    form.LangsPath = settingsFile + ".langs.ini";
    form.show();
    QApplication::processEvents();
    form.SetResultDirectory(result);

    // Answers the final message soon after it is shown (the window itself looks at the job
    // every 50 ms), and ends the wait once the job's thread has returned.
    // The same timer measures the longest time the interface thread kept it waiting.
    QString summary;
    QEventLoop waiting;
    QTimer answerer;
    auto lastTick = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration longestStall{};
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        const auto now = std::chrono::steady_clock::now();
        longestStall = std::max(longestStall, now - lastTick);
        lastTick = now;
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            summary = box->text();
            box->button(QMessageBox::Ok)->click();
        } else if (!summary.isEmpty() && !form.JobActive()) {
            waiting.quit();
        }
    });

    const auto start = std::chrono::steady_clock::now();
    form.UserFilesDropFiles(paths);
    const std::size_t listed = form.SourceList().rowCount();
    if (preview) {
        RunPreview(form, listed, start);
        return 0;
    }
    form.ProcessClick();
    lastTick = std::chrono::steady_clock::now();
    answerer.start(10);
    waiting.exec();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const double stallMs = std::chrono::duration<double, std::milli>(longestStall).count();
    std::printf(
        "phase=window files=%zu whole_s=%.4f peak_rss_kb=%ld longest_stall_ms=%.1f summary=%s\n",
        listed, seconds, usage.ru_maxrss, stallMs, summary.toStdString().c_str());
    return 0;
}

}  // namespace
}  // namespace tessavo

int main(int argc, char** argv) {
    return tessavo::Main(argc, argv);
}

#include "WindowBench.moc"
