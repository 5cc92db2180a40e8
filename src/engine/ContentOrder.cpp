#include "engine/ContentOrder.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <span>
#include <system_error>

#include "platform/FileSystem.h"

namespace tessavo {
namespace {

// Memory for the blocks of the groups read in step, shared by the groups read at the same time;
// the block of each file shrinks as the number of files read together grows, within these
// limits, so that a group of tens of thousands of small files of one size costs this much and
// no more.
constexpr std::size_t GroupBufferBudget = 8 * 1024 * 1024;
constexpr std::size_t MinBlockSize = 16;
// Below this block size a round is preceded by a look for the bytes that every file of the round
// shares with the first one (see SkipCommonBytes): small blocks over a long common header would
// take many rounds.
constexpr std::size_t SmallBlockSize = 4096;
// The most bytes of each file that one such look reads.
constexpr std::size_t CommonBytesProbe = 64 * 1024;
constexpr std::size_t MaxBlockSize = 1024 * 1024;
// Files of a group kept open at once; beyond this each block read opens its file again.
std::size_t MaxOpenFiles() {
    // The process's limit, raised once, so that a large group of equal-size files stays open
    // while it is read, with room left for everything else.
    static const std::size_t limit = [] {
        const std::size_t files = platform::OpenFilesLimit();
        const std::size_t spare = files > 512 ? files - 256 : files / 2;
        return std::clamp<std::size_t>(spare, 16, 16384);
    }();
    return limit;
}

/// Whether a group of `members` files, read while `share` groups are read at the same time, keeps
/// its files open (beyond that each block read opens its file again).
bool KeepsFilesOpen(std::size_t members, unsigned share) {
    return members <= MaxOpenFiles() / share;
}

/// Ranks the members of one size group.
class GroupRanker {
public:
    /// `share`: how many groups may be ranked at the same time, each with that share of the
    /// memory and of the open files.
    GroupRanker(const std::vector<ExifData>& records, std::span<const std::size_t> members,
                std::vector<std::int64_t>& rank, std::stop_token stop,
                const std::function<void()>& tick, unsigned share)
        : m_records(records),
          m_members(members),
          m_rank(rank),
          m_stop(std::move(stop)),
          m_tick(tick),
          m_size(records[members.front()].FileSize),
          m_budget(GroupBufferBudget / share),
          m_keepOpen(KeepsFilesOpen(members.size(), share)),
          m_files(m_keepOpen ? members.size() : 0) {}

    void Run() {
        std::vector<std::size_t> slots;
        for (std::size_t slot = 0; slot < m_members.size(); ++slot) {
            if (Check(slot)) {
                slots.push_back(slot);
            }
        }
        if (!slots.empty()) {
            Refine(slots, 0);
        }
        m_buffer.reset();
        // Failed and unreached files come last, each a class of its own, in path order.
        std::vector<std::size_t> rest;
        for (std::size_t slot = 0; slot < m_members.size(); ++slot) {
            if (m_rank[m_members[slot]] < 0) {
                rest.push_back(slot);
            }
        }
        std::sort(rest.begin(), rest.end(), [&](std::size_t a, std::size_t b) {
            return m_records[m_members[a]].FileName < m_records[m_members[b]].FileName;
        });
        for (std::size_t slot : rest) {
            m_rank[m_members[slot]] = m_nextRank++;
        }
    }

private:
    /// Opens the file of `slot` and checks that it still has its collected size.
    bool Check(std::size_t slot) {
        platform::ReadOnlyFile file(m_records[m_members[slot]].FileName);
        if (!file.IsOpen() || file.Size() != m_size) {
            return false;
        }
        if (m_keepOpen) {
            m_files[slot] = std::move(file);
        }
        return true;
    }

    /// The block of the `index`th file of the round, `count` bytes long.
    char* BlockOf(std::size_t index, std::size_t count) { return m_buffer.get() + index * count; }

    /// A buffer for `files` blocks of `count` bytes (not zero-filled: every byte compared is read
    /// first), kept for the next rounds while it is large enough.
    void Reserve(std::size_t files, std::size_t count) {
        if (files * count > m_capacity) {
            m_buffer.reset(new char[files * count]);
            m_capacity = files * count;
        }
    }

    /// Reads `count` bytes at `offset` of the file of `slot` into `block`, `skip` bytes in.
    bool ReadBlock(std::size_t slot, char* block, std::size_t count, std::uint64_t offset,
                   std::size_t skip) {
        if (m_keepOpen) {
            return m_files[slot].ReadAt(block + skip, count, offset) ==
                   static_cast<std::int64_t>(count);
        }
        const platform::ReadOnlyFile reopened(m_records[m_members[slot]].FileName);
        return reopened.ReadAt(block + skip, count, offset) == static_cast<std::int64_t>(count);
    }

    bool Stopped() const { return m_stop.stop_requested(); }

    /// Splits `slots`, whose files agree on every byte before `offset`, into ordered classes.
    /// Each round reads one block of every file still in play; the blocks are as large as the
    /// memory budget allows for that many files, so a large group starts with small blocks and
    /// its classes, smaller, go on with larger ones. The classes are ranges of `slots`, sorted
    /// in place, so that a group of any size costs one slot list and the blocks of one round.
    void Refine(std::span<std::size_t> slots, std::uint64_t offset) {
        for (;;) {
            if (slots.size() == 1 || offset >= m_size) {
                for (std::size_t slot : slots) {
                    m_rank[m_members[slot]] = m_nextRank;
                }
                ++m_nextRank;
                return;
            }
            if (Stopped()) {
                return;  // the unranked files get ranks of their own afterwards
            }
            const std::size_t block =
                std::clamp(m_budget / slots.size(), MinBlockSize, MaxBlockSize);
            if (block < SmallBlockSize) {
                // Many files for little memory: what they all share is passed over first,
                // read one file at a time.
                const std::size_t kept = SkipCommonBytes(slots, offset);
                slots = slots.first(kept);
                if (slots.empty()) {
                    return;
                }
                if (offset >= m_size) {
                    continue;
                }
            }
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(
                std::clamp(m_budget / slots.size(), MinBlockSize, MaxBlockSize), m_size - offset));
            Reserve(slots.size(), count);
            const std::size_t kept = ReadRound(slots, count, offset);
            slots = slots.first(kept);
            if (m_tick) {
                m_tick();
            }
            if (slots.empty()) {
                return;
            }
            offset += count;
            if (AllEqual(kept, count)) {
                continue;
            }
            // The slots in the order of their blocks, and where each class of equal blocks
            // starts; the buffer is free for the rounds of each class once these are known.
            std::vector<std::size_t> order(kept);
            for (std::size_t i = 0; i < kept; ++i) {
                order[i] = i;
            }
            std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
                return std::memcmp(BlockOf(a, count), BlockOf(b, count), count) < 0;
            });
            std::vector<std::size_t> starts;
            for (std::size_t i = 0; i < kept; ++i) {
                if (i == 0 || std::memcmp(BlockOf(order[i], count), BlockOf(order[i - 1], count),
                                          count) != 0) {
                    starts.push_back(i);
                }
            }
            {
                std::vector<std::size_t> sorted(kept);
                for (std::size_t i = 0; i < kept; ++i) {
                    sorted[i] = slots[order[i]];
                }
                std::copy(sorted.begin(), sorted.end(), slots.begin());
            }
            order = {};
            starts.push_back(kept);
            for (std::size_t c = 0; c + 1 < starts.size(); ++c) {
                Refine(slots.subspan(starts[c], starts[c + 1] - starts[c]), offset);
            }
            return;
        }
    }

    /// Reads the block of `count` bytes at `offset` of each file of `slots` into the buffer, in
    /// order; a file that fails or comes up short drops out (it is ranked with the failed ones
    /// at the end). Returns how many were read, their slots moved to the front of `slots`.
    std::size_t ReadRound(std::span<std::size_t> slots, std::size_t count, std::uint64_t offset) {
        bool prefetched = !m_keepOpen;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            const std::size_t slot = slots[i];
            char* block = BlockOf(kept, count);
            std::size_t cached = 0;
            if (!prefetched) {
                // The first block that is not in memory starts the reads of the rest of the
                // round, so that the disk serves them together, not one by one. A group already
                // in memory costs no extra call.
                cached = m_files[slot].ReadCachedAt(block, count, offset);
                if (cached < count) {
                    for (std::size_t j = i + 1; j < slots.size(); ++j) {
                        m_files[slots[j]].Prefetch(offset, count);
                    }
                    prefetched = true;
                }
            }
            if (cached < count &&
                !ReadBlock(slot, block, count - cached, offset + cached, cached)) {
                continue;
            }
            slots[kept++] = slot;
        }
        return kept;
    }

    /// Moves `offset` past the bytes (up to CommonBytesProbe of them) in which every file of
    /// `slots` agrees with the first one, reading one file at a time into two small buffers.
    /// A file that fails or comes up short drops out; returns how many remain, their slots moved
    /// to the front.
    std::size_t SkipCommonBytes(std::span<std::size_t> slots, std::uint64_t& offset) {
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(CommonBytesProbe, m_size - offset));
        m_reference.resize(count);
        m_scratch.resize(count);
        std::size_t kept = 0;
        std::size_t common = count;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            const std::size_t slot = slots[i];
            char* into = kept == 0 ? m_reference.data() : m_scratch.data();
            if (!ReadBlock(slot, into, count, offset, 0)) {
                continue;
            }
            if (kept > 0) {
                common = static_cast<std::size_t>(std::mismatch(m_reference.begin(),
                                                                m_reference.begin() + common,
                                                                m_scratch.begin())
                                                      .first -
                                                  m_reference.begin());
            }
            slots[kept++] = slot;
        }
        if (kept > 0) {
            offset += common;
        }
        return kept;
    }

    /// True when the first `kept` blocks of the buffer are all alike.
    bool AllEqual(std::size_t kept, std::size_t count) {
        for (std::size_t i = 1; i < kept; ++i) {
            if (std::memcmp(BlockOf(i, count), BlockOf(0, count), count) != 0) {
                return false;
            }
        }
        return true;
    }

    const std::vector<ExifData>& m_records;
    std::span<const std::size_t> m_members;
    std::vector<std::int64_t>& m_rank;
    std::stop_token m_stop;
    const std::function<void()>& m_tick;
    const std::uint64_t m_size;
    /// Bytes of blocks read in one round, at most (for a round of MinBlockSize blocks, more).
    const std::size_t m_budget;
    const bool m_keepOpen;
    /// The open files of the group, when it keeps them open (none otherwise).
    std::vector<platform::ReadOnlyFile> m_files;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_capacity = 0;
    /// The first file's bytes and another's, for SkipCommonBytes.
    std::vector<char> m_reference;
    std::vector<char> m_scratch;
    std::int64_t m_nextRank = 0;
};

}  // namespace

ContentOrder::ContentOrder(const std::vector<ExifData>& records, std::stop_token stop,
                           std::function<void()> tick, unsigned helpers)
    : m_records(records),
      m_stop(std::move(stop)),
      m_tick(std::move(tick)),
      m_share(helpers + 1),
      m_rank(records.size(), -1) {
    // The records by size, each size in list order: the groups are runs of this list, and only
    // sizes shared by two records or more get one.
    m_bySize.resize(records.size());
    std::iota(m_bySize.begin(), m_bySize.end(), std::size_t{0});
    std::stable_sort(m_bySize.begin(), m_bySize.end(), [&](std::size_t a, std::size_t b) {
        return records[a].FileSize < records[b].FileSize;
    });
    std::vector<Group*> needed;
    for (std::size_t start = 0; start < m_bySize.size();) {
        const std::uint64_t size = records[m_bySize[start]].FileSize;
        std::size_t end = start + 1;
        while (end < m_bySize.size() && records[m_bySize[end]].FileSize == size) {
            ++end;
        }
        if (end - start > 1) {
            Group& group = m_groups[size];
            group.Members = std::span<const std::size_t>(m_bySize).subspan(start, end - start);
            needed.push_back(&group);
        }
        start = end;
    }
    // In the order of their second member in the list: roughly the order in which a search
    // through the list meets them.
    std::sort(needed.begin(), needed.end(),
              [](const Group* a, const Group* b) { return a->Members[1] < b->Members[1]; });
    // The groups read at the same time keep their files open: the table of open files is grown
    // to hold them all before, in one step, rather than doubling while they are opened.
    std::vector<std::size_t> sizes;
    for (const Group* group : needed) {
        if (KeepsFilesOpen(group->Members.size(), m_share)) {
            sizes.push_back(group->Members.size());
        }
    }
    const std::size_t together = std::min<std::size_t>(sizes.size(), m_share);
    std::partial_sort(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(together),
                      sizes.end(), std::greater<>());
    std::size_t open = 0;
    for (std::size_t i = 0; i < together; ++i) {
        open += sizes[i];
    }
    if (open > 32) {
        platform::ReserveOpenFiles(std::min(open, MaxOpenFiles()) + 64);
    }
    if (helpers == 0 || needed.empty()) {
        return;
    }
    // The helpers start from the group needed last and work towards the front, where the
    // thread that compares ranks the groups it meets first itself.
    m_helperGroups = std::move(needed);
    m_helperNext = static_cast<std::ptrdiff_t>(m_helperGroups.size());
    // Fewer helpers than asked, or none, leave more to the comparing thread.
    m_helpers.Start("tessavo-compare", helpers, [this] { Help(); });
}

ContentOrder::~ContentOrder() {
    m_quit = true;
    m_helpers.Join();
}

int ContentOrder::Compare(std::size_t a, std::size_t b) {
    if (a == b) {
        return 0;
    }
    Group& group = m_groups.at(m_records[a].FileSize);
    if (group.State.load(std::memory_order_acquire) != Group::Ranked) {
        Rank(group);
    }
    return (m_rank[a] > m_rank[b]) - (m_rank[a] < m_rank[b]);
}

bool ContentOrder::Claim(Group& group) {
    int unranked = Group::Unranked;
    return group.State.compare_exchange_strong(unranked, Group::Ranking, std::memory_order_acquire);
}

void ContentOrder::RankClaimed(Group& group, const std::function<void()>& tick) {
    try {
        // A group given back after a failure may hold ranks from the first attempt.
        for (const std::size_t member : group.Members) {
            m_rank[member] = -1;
        }
        GroupRanker(m_records, group.Members, m_rank, m_stop, tick, m_share).Run();
    } catch (...) {
        SetState(group, Group::Unranked);
        throw;
    }
    SetState(group, Group::Ranked);
}

void ContentOrder::SetState(Group& group, int state) {
    {
        const std::lock_guard lock(m_stateMutex);
        group.State.store(state, std::memory_order_release);
    }
    m_stateChanged.notify_all();
}

void ContentOrder::Rank(Group& group) {
    for (;;) {
        if (Claim(group)) {
            RankClaimed(group, m_tick);
            return;
        }
        // A helper is reading the group: wait for it, still showing progress meanwhile.
        std::unique_lock lock(m_stateMutex);
        while (group.State.load(std::memory_order_acquire) == Group::Ranking) {
            m_stateChanged.wait_for(lock, std::chrono::milliseconds(100));
            if (m_tick && group.State.load(std::memory_order_acquire) == Group::Ranking) {
                lock.unlock();
                m_tick();
                lock.lock();
            }
        }
        if (group.State.load(std::memory_order_acquire) == Group::Ranked) {
            return;
        }
        // Given back by a helper that failed: ranked here, where a failure is reported.
    }
}

void ContentOrder::Help() {
    const std::function<void()> silent;
    while (!m_quit.load(std::memory_order_relaxed)) {
        const std::ptrdiff_t next = m_helperNext.fetch_sub(1) - 1;
        if (next < 0) {
            return;
        }
        Group& group = *m_helperGroups[static_cast<std::size_t>(next)];
        if (!Claim(group)) {
            continue;  // being ranked, or ranked, by the comparing thread
        }
        try {
            RankClaimed(group, silent);
        } catch (...) {
            return;  // given back: the comparing thread ranks it and reports what fails
        }
    }
}

}  // namespace tessavo
