#include "engine/MoveBatch.h"

#include <algorithm>

#include "platform/Processors.h"

namespace tessavo {
namespace {

// Workers beside the thread that hands the batch over: the processors but that one. A rename
// is the system's work on a processor, so a single processor gains nothing from a worker.
unsigned MoveWorkers() {
    return std::min(platform::UsableProcessors(), 4u) - 1;
}

void Move(BatchedMove& move) {
    move.Error.clear();
    move.Status = platform::MoveNoReplace(move.Source, move.Destination, &move.Moved, &move.Error);
}

}  // namespace

MoveBatch::~MoveBatch() {
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_work.notify_all();
    m_workers.Join();
}

void MoveBatch::Start(std::span<BatchedMove> moves) {
    if (!m_started) {
        m_started = true;
        m_workers.Start("tessavo-move", MoveWorkers(), [this] { Work(); });
    }
    {
        // A worker still leaving the last batch must be out before the next one is set up.
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return m_busy == 0; });
        m_moves = moves;
        m_next = 0;
        m_finished = 0;
        ++m_round;
    }
    // A batch of one is renamed by Finish alone: waking a worker would cost more.
    if (!m_workers.Empty() && moves.size() > 1) {
        m_work.notify_all();
    }
}

void MoveBatch::Finish() {
    TakeMoves();
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_finished.load() == m_moves.size(); });
}

void MoveBatch::TakeMoves() {
    for (;;) {
        const std::size_t next = m_next.fetch_add(1);
        if (next >= m_moves.size()) {
            return;
        }
        Move(m_moves[next]);
        if (m_finished.fetch_add(1) + 1 == m_moves.size()) {
            // Under the lock, so that the thread waiting for it cannot miss it.
            const std::lock_guard lock(m_mutex);
            m_idle.notify_all();
        }
    }
}

void MoveBatch::Work() {
    std::unique_lock lock(m_mutex);
    std::uint64_t seen = 0;
    for (;;) {
        m_work.wait(lock, [&] { return m_quit || m_round != seen; });
        if (m_quit) {
            return;
        }
        seen = m_round;
        ++m_busy;
        lock.unlock();
        TakeMoves();
        lock.lock();
        if (--m_busy == 0) {
            m_idle.notify_all();
        }
    }
}

}  // namespace tessavo
