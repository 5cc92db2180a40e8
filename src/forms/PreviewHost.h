#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/PlanText.h"
#include "engine/SortHost.h"

namespace tessavo {

/// The front end of a preview: a dry run over a snapshot of the source list. It collects what
/// the job plans in memory and changes nothing: it never empties the list, opens no folder and
/// shows no message. The job calls it from its own thread; the window reads what it collected
/// from the interface thread at any time.
class PreviewHost : public SortHost {
public:
    /// One distinct file or duplicate as the job planned it.
    struct File {
        PlannedFile Plan;
        /// Placed as a file without a date (Plan.Note is then "[no date]").
        bool Undated = false;
        /// Its companions (source, destination), in the order told.
        std::vector<std::pair<std::string, std::string>> Companions;
    };
    /// The latest progress the job reported.
    struct Progress {
        int Maximum = 0;
        int Position = 0;
        /// The phase's label; empty during the duplicate search.
        std::string Label;
    };

    /// `sources`: the list as it stood (null stands for an empty list); `failures`: the folders
    /// that could not be listed when it was filled; `result`: the result directory as typed.
    PreviewHost(std::shared_ptr<const std::vector<std::string>> sources,
                std::vector<platform::ScanFailure> failures, std::string result);

    /// The files told so far, in the order told, taken out of the host (which keeps none of
    /// them afterwards), so that a large plan is not held twice.
    std::vector<File> TakeFiles();
    /// The start-check and error messages the job showed (text and kind), in order.
    std::vector<std::pair<std::string, MessageKind>> Messages() const;
    /// The listed paths that could not be read, each with its reason.
    std::vector<std::pair<std::string, std::string>> Unreadable() const;
    Progress LatestProgress() const;

    std::size_t SourceCount() override;
    std::optional<std::string> SourceItem(std::size_t index) override;
    std::string ResultDirectory() override { return m_result; }
    std::vector<platform::ScanFailure> SourceFailures() override { return m_scanFailures; }
    void ShowProgress(int maximum, int position, const std::string& path, std::uint64_t size,
                      const std::string& label) override;
    /// Keeps start checks and errors; a summary or a note is not kept.
    void ShowMessage(const std::string& text, MessageKind kind) override;
    /// The preview keeps the source list as it is.
    void ClearSourceList() override {}
    void OpenResultDirectory(const std::string&) override {}
    void ReportPlacement(const ExifData& record, PlacementKind kind, const std::string& destination,
                         const std::string& error) override;
    void ReportCompanion(const ExifData& record, const std::string& source,
                         const std::string& destination) override;
    /// Keeps unreadable paths; a deletion never happens in a dry run.
    void ReportFailure(FailureKind kind, const std::string& path,
                       const std::string& reason) override;

private:
    const std::shared_ptr<const std::vector<std::string>> m_sources;
    const std::vector<platform::ScanFailure> m_scanFailures;
    const std::string m_result;

    mutable std::mutex m_mutex;
    std::vector<File> m_files;
    std::vector<std::pair<std::string, MessageKind>> m_messages;
    std::vector<std::pair<std::string, std::string>> m_unreadable;
    Progress m_progress;
};

}  // namespace tessavo
