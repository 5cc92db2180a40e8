/*
 * Runs the sort engine as a dry run on its own thread over members it owns, then builds the
 * preview tree on that thread. Done is set only after the tree is stored.
 */
#include "forms/PreviewJob.h"

#include "platform/WorkerThreads.h"

namespace tessavo {

// m_host is declared before m_result, so it copies result before m_result moves it away.
PreviewJob::PreviewJob(std::shared_ptr<const std::vector<std::string>> sources,
                       std::vector<platform::ScanFailure> failures, std::string result,
                       SettingsValues settings, std::vector<Event> events,
                       std::shared_ptr<const Translate> translator)
    : m_host(std::move(sources), std::move(failures), result),
      m_result(std::move(result)),
      m_settings(std::move(settings)),
      m_events(std::move(events)),
      m_job(m_state, m_host, m_settings, std::move(translator)) {
    m_job.SetDryRun(true);
    m_job.SetSpecialDates(&m_events);
}

PreviewJob::~PreviewJob() {
    m_job.RequestStop();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void PreviewJob::Start() {
    m_thread = std::thread([this] {
        platform::NameThisThread("tessavo-preview");
        m_job.Execute();
        // Only a completed job gets a tree, and otherwise TakeTree returns null.
        if (m_job.Result() == Tessavo::Outcome::Completed) {
            m_tree = std::make_unique<const PreviewTree>(m_host.TakeFiles(), m_host.Unreadable(),
                                                         m_result);
        }
        m_done = true;
    });
}

}  // namespace tessavo
