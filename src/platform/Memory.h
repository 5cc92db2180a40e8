#pragma once

// The process's memory as the system counts it.

namespace tessavo::platform {

/// Gives the memory freed so far back to the system, from every thread's pool: a job calls it
/// between its phases, so that what one phase freed (much of it on its worker threads) does not
/// stay counted against the process while the next one allocates elsewhere.
void ReleaseFreedMemory();

}  // namespace tessavo::platform
