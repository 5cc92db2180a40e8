// The main window's undo of the last sort: how many files it puts back, asked first; the reading
// of its journal and the undo each on a thread of its own while the window stays drawn and shows
// that it is busy; what the undo left, listed.

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <climits>
#include <exception>
#include <functional>
#include <optional>
#include <thread>

#include "engine/JobJournal.h"
#include "engine/Undo.h"
#include "forms/Main.h"
#include "platform/JobLock.h"
#include "platform/TextRules.h"
#include "platform/WorkerThreads.h"

namespace tessavo {

void TMainForm::RunBesideWindow(const std::function<void()>& work) {
    // The window stays drawn, and closed to input, meanwhile. The work's thread only sets a
    // flag at its end: every Qt call stays on this thread, which looks at it fifty times a
    // second.
    setEnabled(false);
    std::atomic<bool> done{false};
    QEventLoop wait;
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, &wait, [&] {
        if (done.load()) {
            wait.quit();
        }
    });
    // What the work throws (out of memory, say) is thrown again here, where the program's
    // handler of the interface thread shows it, instead of ending the program on the worker.
    std::exception_ptr failure;
    std::thread worker([&] {
        platform::NameThisThread("tessavo-undo");
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    });
    poll.start();
    wait.exec();
    worker.join();
    ClearProgress();
    setEnabled(true);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void TMainForm::UndoLastSortClick() {
    if (m_state.JobRunning || JobActive()) {
        ShowMessageBox(Message("Необходимо дождаться окончания выполнения"));
        return;
    }
    const std::string folder = JournalFolderFor(SettingsPath);
    const std::optional<std::string> last = LastJobJournal(folder);
    if (!last) {
        ShowMessageBox(Message("Нет сортировки, которую можно отменить."));
        return;
    }
    // The journal of a large sort takes seconds to read and its files to look at (minutes on a
    // slow network folder): done beside the window, which shows that it is busy.
    std::string error;
    std::optional<UndoPlan> plan;
    std::size_t count = 0;
    Progress->setRange(0, 0);  // busy, for as long as it takes; cleared when done
    RunBesideWindow([&] {
        plan = UndoPlan::Read(*last, &error);
        count = plan ? plan->FilesToPutBack() : 0;
    });
    if (!plan) {
        ShowMessageBox(
            Message("Отмена невозможна:") + QLatin1Char(' ') + platform::PathFromBytes(error),
            MessageKind::Error);
        return;
    }
    if (count == 0) {
        ShowMessageBox(Message("Нет сортировки, которую можно отменить."));
        return;
    }
    // The undo holds the job's result folder as a job does: no sort writes into it
    // meanwhile, nor while the user is asked.
    platform::ResultFolderLock lock;
    if (!plan->ResultFolder().empty() &&
        lock.TryTake(plan->ResultFolder()) == platform::ResultFolderLock::State::Busy) {
        ShowMessageBox(Message("Папка результата занята другой сортировкой:") + QLatin1Char(' ') +
                       platform::PathFromBytes(plan->ResultFolder()));
        return;
    }
    QMessageBox ask(QMessageBox::Question, QStringLiteral("Tessavo"),
                    Message("Отменить последнюю сортировку? Файлов будет возвращено на место:") +
                        QLatin1Char(' ') + QString::number(count),
                    QMessageBox::Yes | QMessageBox::No, this);
    ask.setDefaultButton(QMessageBox::No);
    if (ask.exec() != QMessageBox::Yes) {
        return;
    }

    std::unique_ptr<JobJournal> journal =
        JobJournal::Create(NewJournalPath(folder, "undo"), "undo", &error);
    // The undo reports its progress to the job's host, as a sort does, and the window's timer
    // shows it; no stopped job's reports are dropped any longer, as none runs.
    m_stopShown = false;
    UndoReport report;
    RunBesideWindow([&] {
        report = CarryOutUndo(
            *plan, journal.get(), &lock,
            [this](std::size_t filesDone, std::size_t total, const std::string& path) {
                m_host.ShowProgress(static_cast<int>(std::min<std::size_t>(total, INT_MAX)),
                                    static_cast<int>(std::min<std::size_t>(filesDone, INT_MAX)),
                                    path, 0, {});
            });
    });
    m_host.TakeProgress();  // the undo is over: a report the timer has not shown is not shown

    QString details;
    for (const auto& [path, reason] : report.Left) {
        details += platform::PathFromBytes(path + ": " + reason) + QLatin1Char('\n');
    }
    for (const std::string& problem : plan->Problems()) {
        details += platform::PathFromBytes(problem) + QLatin1Char('\n');
    }
    ShowMessageBox(Message("Отмена завершена. Возвращено на место файлов:") + QLatin1Char(' ') +
                       QString::number(report.Restored + report.Removed) + QLatin1Char('\n') +
                       Message("Оставлено без изменений:") + QLatin1Char(' ') +
                       QString::number(report.Left.size()),
                   MessageKind::Summary, details);
}

}  // namespace tessavo
