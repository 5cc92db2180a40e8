#include "forms/JobHost.h"

#include <QDesktopServices>

#include "forms/Main.h"
#include "forms/SourceListModel.h"
#include "platform/TextRules.h"

namespace tessavo {

std::size_t TJobHost::SourceCount() {
    return m_window.SourceList().Count();
}

std::optional<std::string> TJobHost::SourceItem(std::size_t index) {
    return m_window.SourceList().Item(index);
}

std::string TJobHost::ResultDirectory() {
    return m_window.ResultDirectory();
}

std::vector<platform::ScanFailure> TJobHost::SourceFailures() {
    return m_window.ScanFailures();
}

void TJobHost::ShowProgress(int maximum, int position, const std::string& path, std::uint64_t size,
                            const std::string& label) {
    const std::lock_guard lock(m_progressMutex);
    m_progress.Pending = true;
    m_progress.Maximum = maximum;
    m_progress.Position = position;
    m_progress.Path = path;
    m_progress.Size = size;
    if (!platform::IsOnlySpaces(label)) {
        m_progress.LabelPending = true;
        m_progress.Label = label;
        m_progress.LabelPosition = position - m_failedCopies;
    }
}

void TJobHost::ShowMessage(const std::string& text, MessageKind kind) {
    if (kind == MessageKind::Notice) {
        // A note awaits no answer: the job goes on while the window shows it.
        QueueCall([this, text] { m_window.ShowNotice(platform::PathFromBytes(text)); });
        return;
    }
    QString details;
    if (kind == MessageKind::Summary) {
        const std::lock_guard lock(m_failuresMutex);
        for (const std::string& line : m_failures) {
            details += platform::PathFromBytes(line) + QLatin1Char('\n');
        }
    }
    CallOnInterfaceThread([this, text, kind, details] {
        m_window.ShowMessageBox(platform::PathFromBytes(text), kind, details);
    });
}

void TJobHost::ReportPlacement(const ExifData& record, PlacementKind kind,
                               const std::string& destination, const std::string& error) {
    if (kind != PlacementKind::Failed) {
        return;
    }
    {
        const std::lock_guard lock(m_failuresMutex);
        m_failures.push_back(record.FileName + " -> " + destination + ": " + error);
    }
    const std::lock_guard lock(m_progressMutex);
    ++m_failedCopies;
}

void TJobHost::ReportFailure(FailureKind, const std::string& path, const std::string& reason) {
    const std::lock_guard lock(m_failuresMutex);
    m_failures.push_back(path + ": " + reason);
}

void TJobHost::ClearSourceList() {
    CallOnInterfaceThread([this] { m_window.JobEmptiedList(); });
}

void TJobHost::OpenResultDirectory(const std::string& directory) {
    CallOnInterfaceThread([directory] {
        QDesktopServices::openUrl(
            platform::LocalFileUrl(std::string(platform::TrimSpaces(directory))));
    });
}

void TJobHost::BeginJob() {
    {
        const std::lock_guard lock(m_failuresMutex);
        m_failures.clear();
    }
    const std::lock_guard lock(m_progressMutex);
    m_progress = {};
    m_failedCopies = 0;
}

std::optional<ProgressReport> TJobHost::TakeProgress() {
    const std::lock_guard lock(m_progressMutex);
    if (!m_progress.Pending) {
        return std::nullopt;
    }
    ProgressReport report = m_progress;
    m_progress.Pending = false;
    m_progress.LabelPending = false;
    return report;
}

std::shared_ptr<TJobHost::Call> TJobHost::QueueCall(std::function<void()> action) {
    auto call = std::make_shared<Call>();
    call->Action = std::move(action);
    {
        const std::lock_guard lock(m_callsMutex);
        if (m_closing) {
            return nullptr;
        }
        m_calls.push_back(call);
    }
    // Carried out as soon as the interface thread is free, rather than at the timer's next tick
    // (the timer still looks at the queue too). Nothing but this queue, guarded by our own
    // mutex, passes between the two threads: the request is posted by the method's name, and
    // the event that carries it is Qt's own. The window outlives the job, which it joins
    // before it goes.
    QMetaObject::invokeMethod(&m_window, "RunJobCalls", Qt::QueuedConnection);
    return call;
}

void TJobHost::CallOnInterfaceThread(std::function<void()> action) {
    const std::shared_ptr<Call> call = QueueCall(std::move(action));
    if (!call) {
        return;
    }
    std::unique_lock lock(m_callsMutex);
    m_callDone.wait(lock, [&] { return call->Done || m_closing; });
}

void TJobHost::RunCalls() {
    for (;;) {
        std::shared_ptr<Call> call;
        {
            const std::lock_guard lock(m_callsMutex);
            if (m_closing || m_calls.empty()) {
                return;
            }
            call = m_calls.front();
            m_calls.pop_front();
        }
        // What the user sees beside a message is the job's latest progress.
        m_window.ShowLatestProgress();
        call->Action();
        {
            const std::lock_guard lock(m_callsMutex);
            call->Done = true;
        }
        m_callDone.notify_all();
    }
}

void TJobHost::BeginClosing() {
    {
        const std::lock_guard lock(m_callsMutex);
        m_closing = true;
        m_calls.clear();
    }
    m_callDone.notify_all();
}

}  // namespace tessavo
