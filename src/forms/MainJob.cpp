// The main window as the front end of a sort job: starting and stopping it, its progress, and
// the calls it makes from its own thread.

#include "forms/Main.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/JobJournal.h"
#include "engine/Tessavo.h"
#include "forms/SettingsUnit.h"
#include "forms/SourceListModel.h"
#include "platform/FileSystem.h"
#include "platform/TextRules.h"
#include "settings/SettingsFile.h"

namespace tessavo {

// --- Job control -------------------------------------------------------------------------------

bool TMainForm::JobActive() const {
    return m_worker != nullptr && !m_worker->Finished();
}

void TMainForm::ProcessClick() {
    EndPlaceholderMode();
    // A worker that has not returned yet (running, or stopped but still ending) keeps the job
    // state: a new job waits for it.
    if (m_state.JobRunning || JobActive()) {
        ShowMessageBox(Message("Необходимо дождаться окончания выполнения"));
        return;
    }
    if (m_jobKnown) {
        // The previous job has returned from its work; the job itself reports an empty list.
        m_jobKnown = false;
    } else if (m_sources->Count() == 0) {
        ShowMessageBox(Message("Необходимо добавить файлы для обработки"));
        return;
    }
    if (!ConfirmDeletion()) {
        return;
    }
    m_savedSourceList = m_sources->Snapshot();
    m_savedScanFailures = ScanFailures();
    m_worker.reset();  // joins a finished worker at once
    m_worker = std::make_unique<Tessavo>(m_state, m_host, m_settingsForm->Values(), m_translator);
    m_worker->SetSpecialDates(&Events);
    m_worker->SetJournal(NewJournalPath(JournalFolderFor(SettingsPath), "job"), SettingsPath);
    m_host.BeginJob();
    m_phase = {};
    m_stopShown = false;
    m_jobKnown = true;
    m_worker->Start();
    ShowJobControls();
}

bool TMainForm::ConfirmDeletion() {
    const std::shared_ptr<const SettingsValues> options = m_settingsForm->Values().Snapshot();
    if (!options->DeleteOriginalFile || !options->AskBeforeDeleting) {
        return true;
    }
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tessavo"),
                    Message("Оригинальные файлы будут удалены после проверенного копирования. "
                            "Начать сортировку?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName("ConfirmDeletion");
    box.setDefaultButton(QMessageBox::No);
    auto* dontAsk = new QCheckBox(Message("Больше не спрашивать"), &box);
    box.setCheckBox(dontAsk);
    if (box.exec() != QMessageBox::Yes) {
        return false;
    }
    if (dontAsk->isChecked()) {
        m_settingsForm->Values().Update(
            [](SettingsValues& values) { values.AskBeforeDeleting = false; });
        std::string error;
        if (!SaveSetting(SettingsPath, "AskBeforeDeleting", "0", &error)) {
            ShowMessageBox(platform::FromUtf8(error), MessageKind::Error);
        }
    }
    return true;
}

void TMainForm::ShowJobControls() {
    // The list a job reads may only grow while it runs: emptying it or deleting entries would
    // cut the job short.
    const bool running = JobActive();
    ClearList->setEnabled(!running);
}

void TMainForm::StopProcessButtonClick() {
    if (!m_jobKnown) {
        return;
    }
    RequestStop();
    m_jobKnown = false;
    m_sources->Assign(m_savedSourceList);
    ForgetScanFailures();
    KeepScanFailures(m_savedScanFailures);
    // What the stopped job still reports is not shown: the display says that it stopped.
    m_host.TakeProgress();
    m_stopShown = true;
    Progress->setValue(0);
    Progress->setTextVisible(false);
    InfoPanel->setText(Message("Остановлено"));
    UpdateFileCount();
}

void TMainForm::RequestStop() {
    // A request made before the job's start checks holds all the same: each job has its own,
    // never taken back.
    if (m_worker && JobActive()) {
        m_worker->RequestStop();
    }
}

void TMainForm::ShowSortTimerTimer() {
    ShowLatestProgress();
    m_host.RunCalls();
    ShowJobControls();
}

void TMainForm::ShowLatestProgress() {
    const std::optional<ProgressReport> report = m_host.TakeProgress();
    if (report && !m_stopShown) {
        DisplayProgress(*report);
    }
}

void TMainForm::ClearProgress() {
    Progress->setRange(0, 100);  // no longer the busy indicator, if it was
    Progress->setValue(0);
    Progress->setTextVisible(false);
    InfoPanel->clear();
}

void TMainForm::DisplayProgress(const ProgressReport& report) {
    Progress->setRange(0, std::max(report.Maximum, 1));
    Progress->setValue(std::clamp(report.Position, 0, std::max(report.Maximum, 1)));
    Progress->setFormat(ProgressText(report));
    Progress->setTextVisible(true);
    if (report.LabelPending) {
        StatusPanels[1]->setText(platform::PathFromBytes(report.Label) + ' ' +
                                 QString::number(report.LabelPosition) + ' ' + Message("файлов."));
    }
    if (!platform::IsOnlySpaces(report.Path)) {
        InfoPanel->setText(Message("Текущий файл: ") + platform::PathFromBytes(report.Path) + ' ' +
                           FormatFileSize(report.Size));
    } else {
        static const char* const Dots[] = {".", "..", "...", "....", "....."};
        InfoPanel->setText(Message("Поиск дубликатов ") +
                           QString::fromLatin1(Dots[((report.Position % 5) + 5) % 5]));
    }
    if (report.Maximum == report.Position) {
        ClearProgress();
    }
}

QString TMainForm::ProgressText(const ProgressReport& report) {
    // A phase begins when the job's label or its total changes; the time left is the time the
    // phase has taken so far, spread over what remains.
    const auto now = std::chrono::steady_clock::now();
    if (report.Label != m_phase.Label || report.Maximum != m_phase.Maximum ||
        report.Position < m_phase.Position) {
        m_phase.Label = report.Label;
        m_phase.Maximum = report.Maximum;
        m_phase.Start = now;
        m_phase.StartPosition = report.Position;
    }
    m_phase.Position = report.Position;
    const int maximum = std::max(report.Maximum, 1);
    const int position = std::clamp(report.Position, 0, maximum);
    QString text = Message("%1 из %2, %3%")
                       .arg(position)
                       .arg(report.Maximum)
                       .arg(static_cast<int>(100LL * position / maximum));
    const double elapsed = std::chrono::duration<double>(now - m_phase.Start).count();
    const int done = position - m_phase.StartPosition;
    // A guess from fewer than two seconds or a handful of files would jump about.
    if (elapsed >= 2 && done >= 5 && position < maximum) {
        const auto left = static_cast<long long>(elapsed * (maximum - position) / done + 0.5);
        const QString time = left >= 3600 ? QString::asprintf("%lld:%02lld:%02lld", left / 3600,
                                                              left / 60 % 60, left % 60)
                                          : QString::asprintf("%lld:%02lld", left / 60, left % 60);
        text += Message(", осталось ~%1").arg(time);
    }
    return text;
}

QString TMainForm::FormatFileSize(std::uint64_t bytes, const QLocale& locale) {
    if (bytes == 0) {
        return {};
    }
    static const char* const Units[] = {"Bytes", "Kb", "Mb", "Gb", "Tb"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value >= 1024 && unit < 4) {
        value *= 0.0009765625;
        ++unit;
    }
    value = std::floor(value * 100 + 0.5) * 0.01;
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(value, 'g', 15) + ' ' + QString::fromLatin1(Units[unit]);
}

void TMainForm::StopJobAndWait() {
    m_host.BeginClosing();
    if (m_worker) {
        m_worker->RequestStop();
        m_worker->Wait();
    }
}

// --- What the job asks of the window ----------------------------------------------------------

std::string TMainForm::ResultDirectory() {
    std::lock_guard lock(m_resultMutex);
    return m_resultDirectory;
}

std::vector<platform::ScanFailure> TMainForm::ScanFailures() {
    std::lock_guard lock(m_scanFailuresMutex);
    return m_scanFailures;
}

void TMainForm::JobEmptiedList() {
    // Stop, pressed just before, has already brought the list back: keep it.
    if (!m_state.StopRequested) {
        m_sources->Clear();
        ForgetScanFailures();
        UpdateFileCount();
    }
}

void TMainForm::RunJobCalls() {
    m_host.RunCalls();
}

void TMainForm::ShowNotice(const QString& text) {
    InfoPanel->setText(text);
}

void TMainForm::ShowMessageBox(const QString& text, MessageKind kind, const QString& details) {
    QMessageBox box(kind == MessageKind::Error ? QMessageBox::Warning : QMessageBox::NoIcon,
                    QStringLiteral("Tessavo"), text, QMessageBox::Ok, this);
    if (!details.isEmpty()) {
        box.setDetailedText(details);
    }
    box.exec();
}

}  // namespace tessavo
