#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/ExifData.h"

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
    /// when given, is called after each round of block reads (for a progress display).
    explicit ContentOrder(const std::vector<ExifData>& records,
                          const std::atomic<bool>* stop = nullptr,
                          std::function<void()> tick = {});

    /// -1, 0 or +1 as the contents of records `a` and `b` compare. Both must have the same
    /// FileSize.
    int Compare(std::size_t a, std::size_t b);

private:
    void RankGroup(const std::vector<std::size_t>& members);

    const std::vector<ExifData>& m_records;
    const std::atomic<bool>* m_stop;
    std::function<void()> m_tick;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> m_groups;
    /// The rank of each record within its size group; -1 while its group is not ranked.
    std::vector<std::int64_t> m_rank;
};

}  // namespace tessavo
