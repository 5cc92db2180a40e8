#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/JobState.h"
#include "engine/Tessavo.h"
#include "forms/PreviewHost.h"
#include "forms/PreviewTree.h"
#include "settings/Settings.h"
#include "specialdates/EventList.h"

namespace tessavo {

class Translate;

/// A preview: the sort job as a dry run on a thread of its own, named "tessavo-preview", over
/// copies of everything it reads (the options, the special dates, the list's snapshot), so that
/// nothing it touches belongs to the window. When the job has planned everything, the same
/// thread builds the plan's tree (so that showing it costs the interface thread no pass over
/// the plan); it only sets Done at its end; whoever shows the preview looks at it from its own
/// thread.
class PreviewJob {
public:
    PreviewJob(std::shared_ptr<const std::vector<std::string>> sources,
               std::vector<platform::ScanFailure> failures, std::string result,
               SettingsValues settings, std::vector<Event> events,
               std::shared_ptr<const Translate> translator);
    PreviewJob(const PreviewJob&) = delete;
    PreviewJob& operator=(const PreviewJob&) = delete;
    /// Asks the job to stop and waits for its thread.
    ~PreviewJob();

    /// Starts the job's thread; once only.
    void Start();
    /// Asks the job to stop at its next file; does not wait.
    void RequestStop() { m_job.RequestStop(); }
    /// True once the job has ended (planned everything, stopped, or not started).
    bool Done() const { return m_done.load(); }
    /// How the job ended; meaningful once Done.
    Tessavo::Outcome Result() const { return m_job.Result(); }

    PreviewHost& Host() { return m_host; }
    /// The plan's tree, taken out of the job: null unless Done and the job completed, and after
    /// the first call.
    std::unique_ptr<const PreviewTree> TakeTree() { return std::move(m_tree); }

private:
    PreviewHost m_host;
    const std::string m_result;
    Settings m_settings;
    EventList m_events;
    JobState m_state;
    Tessavo m_job;
    /// Written by the job's thread before Done, read after it.
    std::unique_ptr<const PreviewTree> m_tree;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

}  // namespace tessavo
