#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/ExifData.h"

namespace tessavo {

/// The state a sort job shares with its front end: the flags, the counters and the records of
/// the last job. Everything in it may be read from either thread. The flags are views for the
/// front end, each written by one side: JobRunning by the job; StopRequested by Tessavo's
/// constructor and Tessavo::RequestStop, which is how a job is asked to stop.
class JobState {
public:
    /// A job is between its start checks and its end.
    std::atomic<bool> JobRunning{false};
    /// A stop was asked of the current (or last) job.
    std::atomic<bool> StopRequested{false};
    /// Files found already present, byte-identical, at their destination during this job.
    std::atomic<int> DuplicatesAtTarget{0};
    /// Comparisons of the duplicate search so far, and the number expected.
    std::atomic<int> ComparisonCount{0};
    std::atomic<int> ComparisonEstimate{0};

    /// A copy of the records of the current (or last) job, in source-list order.
    std::vector<ExifData> JobRecords() const {
        std::lock_guard lock(m_mutex);
        return m_records ? *m_records : std::vector<ExifData>{};
    }
    std::size_t JobRecordCount() const {
        std::lock_guard lock(m_mutex);
        return m_records ? m_records->size() : 0;
    }
    void SetJobRecords(std::vector<ExifData> records) { ShareJobRecords(std::move(records)); }
    /// Makes `records` the job's records and returns them, shared rather than copied: nobody
    /// changes them from then on, so the job may go on reading them while others copy them.
    std::shared_ptr<const std::vector<ExifData>> ShareJobRecords(std::vector<ExifData> records) {
        auto shared = std::make_shared<const std::vector<ExifData>>(std::move(records));
        std::lock_guard lock(m_mutex);
        m_records = shared;
        return shared;
    }
    void ClearJobRecords() { SetJobRecords({}); }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const std::vector<ExifData>> m_records;
};

}  // namespace tessavo
