#pragma once

// Renames decided one by one on the job's thread and carried out together, shared between that
// thread and workers: the renames of a moving job are most of its work, and one thread alone
// leaves the other processors idle.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>

#include "platform/SafeCopy.h"
#include "platform/SafeMove.h"
#include "platform/WorkerThreads.h"

namespace tessavo {

/// One rename of a batch and, once carried out, what became of it.
struct BatchedMove {
    std::string Source;
    std::string Destination;
    platform::MoveStatus Status = platform::MoveStatus::NotMoved;
    /// The file at its new name, when moved.
    platform::FileIdentity Moved;
    /// Why it was not moved, when not.
    std::string Error;
};

/// Carries out batches of platform::MoveNoReplace, one batch at a time. The workers start with
/// the first batch and end with the object.
class MoveBatch {
public:
    MoveBatch() = default;
    MoveBatch(const MoveBatch&) = delete;
    MoveBatch& operator=(const MoveBatch&) = delete;
    ~MoveBatch();

    /// Renames each source of `moves` to its destination, never replacing a file, on this
    /// thread and the workers, in no particular order; returns once every one is done, with
    /// Status, Moved and Error set.
    void CarryOut(std::span<BatchedMove> moves) {
        Start(moves);
        Finish();
    }

    /// CarryOut in two steps, so that the thread handing the batch over can do other work while
    /// the workers rename: Start hands `moves` to the workers (they must stay in place until
    /// Finish returns), and Finish renames on this thread what no worker has taken yet, then
    /// waits until every move of the batch is done. The batch before must be finished first.
    void Start(std::span<BatchedMove> moves);
    void Finish();

private:
    void Work();
    /// Carries out moves of the current batch until none is left to take.
    void TakeMoves();

    std::mutex m_mutex;
    /// Workers wait here for a batch.
    std::condition_variable m_work;
    /// The thread carrying a batch out waits here for the workers.
    std::condition_variable m_idle;
    /// The batch being carried out, and its number (under m_mutex; read by a worker that has
    /// seen its number until it is done with it).
    std::span<BatchedMove> m_moves;
    std::uint64_t m_round = 0;
    /// Workers inside the current batch (under m_mutex).
    unsigned m_busy = 0;
    bool m_quit = false;
    /// The next move to take, and the moves done.
    std::atomic<std::size_t> m_next{0};
    std::atomic<std::size_t> m_finished{0};
    bool m_started = false;
    platform::WorkerThreads m_workers;
};

}  // namespace tessavo
