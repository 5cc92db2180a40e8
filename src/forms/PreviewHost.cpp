/*
 * Collects a dry run's output for the preview window. The job thread reports placements,
 * companions, failures, messages and progress, each stored under one mutex. The interface thread
 * copies or takes these out under the same mutex. The source snapshot, scan failures and result
 * path are fixed at construction.
 */
#include "forms/PreviewHost.h"

namespace tessavo {

PreviewHost::PreviewHost(std::shared_ptr<const std::vector<std::string>> sources,
                         std::vector<platform::ScanFailure> failures, std::string result)
    : m_sources(std::move(sources)),
      m_scanFailures(std::move(failures)),
      m_result(std::move(result)) {}

// std::exchange hands the vector over and leaves the host empty, so a second call returns nothing.
std::vector<PreviewHost::File> PreviewHost::TakeFiles() {
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_files, {});
}

std::vector<std::pair<std::string, MessageKind>> PreviewHost::Messages() const {
    const std::lock_guard lock(m_mutex);
    return m_messages;
}

std::vector<std::pair<std::string, std::string>> PreviewHost::Unreadable() const {
    const std::lock_guard lock(m_mutex);
    return m_unreadable;
}

PreviewHost::Progress PreviewHost::LatestProgress() const {
    const std::lock_guard lock(m_mutex);
    return m_progress;
}

// The snapshot never changes: read without a lock.
std::size_t PreviewHost::SourceCount() {
    return m_sources ? m_sources->size() : 0;
}

std::optional<std::string> PreviewHost::SourceItem(std::size_t index) {
    if (index >= SourceCount()) {
        return std::nullopt;
    }
    return (*m_sources)[index];
}

// Path and size are dropped, and each call overwrites the previous counters and label.
void PreviewHost::ShowProgress(int maximum, int position, const std::string&, std::uint64_t,
                               const std::string& label) {
    const std::lock_guard lock(m_mutex);
    m_progress = {maximum, position, label};
}

void PreviewHost::ShowMessage(const std::string& text, MessageKind kind) {
    // Other kinds are dropped without taking the lock.
    if (kind == MessageKind::StartCheck || kind == MessageKind::Error) {
        const std::lock_guard lock(m_mutex);
        m_messages.emplace_back(text, kind);
    }
}

void PreviewHost::ReportPlacement(const ExifData& record, PlacementKind kind,
                                  const std::string& destination, const std::string& error) {
    // The record is built before locking, so the lock covers only the append. A file is undated
    // when neither date text is set.
    File file;
    file.Plan = {record.FileName, kind, destination, DateNote(record), error};
    file.Undated = record.PlacementDateText.empty() && record.DateText.empty();
    const std::lock_guard lock(m_mutex);
    m_files.push_back(std::move(file));
}

void PreviewHost::ReportCompanion(const ExifData& record, const std::string& source,
                                  const std::string& destination) {
    // A companion is dropped when its file is not the last one stored or when no file is stored.
    const std::lock_guard lock(m_mutex);
    // A companion is told right after its file.
    if (!m_files.empty() && m_files.back().Plan.Source == record.FileName) {
        m_files.back().Companions.emplace_back(source, destination);
    }
}

void PreviewHost::ReportFailure(FailureKind, const std::string& path, const std::string& reason) {
    const std::lock_guard lock(m_mutex);
    m_unreadable.emplace_back(path, reason);
}

}  // namespace tessavo
