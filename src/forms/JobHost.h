#pragma once

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/SortHost.h"

namespace tessavo {

class TMainForm;

/// What the job last reported of its progress, kept until the window's timer shows it.
struct ProgressReport {
    bool Pending = false;
    int Maximum = 0;
    int Position = 0;
    std::string Path;
    std::uint64_t Size = 0;
    bool LabelPending = false;
    std::string Label;
    /// The count shown after the label: the position, less the files not copied so far.
    int LabelPosition = 0;
};

/// The window's side of a sort job. The job calls it from its own thread: progress is only
/// stored, to be shown by the window's timer; messages, emptying the list and opening the result
/// folder are queued for the interface thread while the job waits, until the window begins to
/// close. The files that failed are kept for the final message's details.
class TJobHost : public SortHost {
public:
    explicit TJobHost(TMainForm& window) : m_window(window) {}

    // --- The job's calls, from its thread -------------------------------------------------------

    std::size_t SourceCount() override;
    std::optional<std::string> SourceItem(std::size_t index) override;
    std::string ResultDirectory() override;
    std::vector<platform::ScanFailure> SourceFailures() override;
    void ShowProgress(int maximum, int position, const std::string& path, std::uint64_t size,
                      const std::string& label) override;
    void ShowMessage(const std::string& text, MessageKind kind) override;
    /// A file that could not be copied: kept for the final message, and left out of the count
    /// of copies shown.
    void ReportPlacement(const ExifData& record, PlacementKind kind, const std::string& destination,
                         const std::string& error) override;
    void ReportFailure(FailureKind kind, const std::string& path,
                       const std::string& reason) override;
    void ClearSourceList() override;
    void OpenResultDirectory(const std::string& directory) override;

    // --- The interface thread -------------------------------------------------------------------

    /// Forgets the progress and the failures of the previous job.
    void BeginJob();
    /// The progress reported since the last call, if any.
    std::optional<ProgressReport> TakeProgress();
    /// Carries out the job's pending requests, in order.
    void RunCalls();
    /// From here on the job's requests are dropped instead of waited for.
    void BeginClosing();

private:
    struct Call {
        std::function<void()> Action;
        bool Done = false;
    };

    /// Queues `action` for the interface thread; nothing when closing has begun.
    std::shared_ptr<Call> QueueCall(std::function<void()> action);
    /// Runs `action` on the interface thread and waits until it has run, or until closing
    /// begins.
    void CallOnInterfaceThread(std::function<void()> action);

    TMainForm& m_window;

    std::mutex m_progressMutex;
    ProgressReport m_progress;
    int m_failedCopies = 0;

    // The files of the running job that failed, one line each ("path: reason").
    std::mutex m_failuresMutex;
    std::vector<std::string> m_failures;

    std::mutex m_callsMutex;
    std::condition_variable m_callDone;
    std::deque<std::shared_ptr<Call>> m_calls;
    bool m_closing = false;
};

}  // namespace tessavo
