#pragma once

// The process's memory as the system counts it.

namespace tessavo::platform {

/// Gives the memory freed so far back to the system, from every thread's pool: a job calls it
/// between its phases, so that what one phase freed (much of it on its worker threads) does not
/// stay counted against the process while the next one allocates elsewhere.
void ReleaseFreedMemory();

/// Limits the allocator to two pools shared by all threads, called first thing by each
/// program: with a pool per thread that ever allocated, what one phase's threads freed stays
/// apart from what the next phase allocates, and a job over a million files holds a third more
/// memory than it uses.
void LimitMemoryPools();

}  // namespace tessavo::platform
