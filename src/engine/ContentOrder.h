#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <stop_token>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/ExifData.h"
#include "platform/WorkerThreads.h"

namespace tessavo {

/// The content ordering of the records of one job, as CompareFileContents defines it, computed
/// so that no file is read more than once.
///
/// The first time two records of one size are compared, every file of that size is read once,
/// block by block in step, and the group is split by content into ordered classes of identical
/// files. Later comparisons inside the group are answered from the classes without reading.
/// Every pair therefore gets one stable answer, even when a file changes or fails while it is
/// read: a file that cannot be opened, fails to read, or no longer has its collected size, orders
/// after the readable files of its size, and such files order among themselves by path (never as
/// identical).
class ContentOrder {
public:
    /// `records` must outlive the order and stay unchanged. `stop`, when given, ends the reading
    /// early; comparisons after that stay consistent but no longer follow the contents. `tick`,
    /// when given, is called on the comparing thread after each round of block reads (for a
    /// progress display). `helpers` threads rank groups ahead of the comparisons, starting with
    /// the group that inserting the records in list order needs last; each group is still read
    /// by one thread, once, and the order is the same whoever ranks it.
    explicit ContentOrder(const std::vector<ExifData>& records, std::stop_token stop = {},
                          std::function<void()> tick = {}, unsigned helpers = 0);
    ~ContentOrder();
    ContentOrder(const ContentOrder&) = delete;
    ContentOrder& operator=(const ContentOrder&) = delete;

    /// -1, 0 or +1 as the contents of records `a` and `b` compare. Both must have the same
    /// FileSize.
    int Compare(std::size_t a, std::size_t b);

private:
    /// The records of one size.
    struct Group {
        enum : int { Unranked, Ranking, Ranked };
        /// Its records in list order: a run of m_bySize.
        std::span<const std::size_t> Members;
        std::atomic<int> State{Unranked};
    };

    /// Takes `group` for ranking; false when another thread has it or it is ranked.
    bool Claim(Group& group);
    /// Ranks a claimed group; a failure gives it back (unranked) and is rethrown.
    void RankClaimed(Group& group, const std::function<void()>& tick);
    void SetState(Group& group, int state);
    /// On the comparing thread: ranks the group, or waits for the helper ranking it.
    void Rank(Group& group);
    /// A helper thread's loop.
    void Help();

    const std::vector<ExifData>& m_records;
    std::stop_token m_stop;
    std::function<void()> m_tick;
    const unsigned m_share;
    /// Every record, by size; each size in list order.
    std::vector<std::size_t> m_bySize;
    /// The sizes shared by two records or more.
    std::unordered_map<std::uint64_t, Group> m_groups;
    /// The rank of each record within its size group, valid once its group is Ranked.
    std::vector<std::int64_t> m_rank;

    std::mutex m_stateMutex;
    std::condition_variable m_stateChanged;
    /// Groups of two or more, in the order the comparisons need them; helpers take them from
    /// the back.
    std::vector<Group*> m_helperGroups;
    std::atomic<std::ptrdiff_t> m_helperNext{0};
    std::atomic<bool> m_quit{false};
    platform::WorkerThreads m_helpers;
};

}  // namespace tessavo
