#pragma once

// How many processors this process may use.

namespace tessavo::platform {

/// The processors this process may run on (its affinity mask, as narrowed by `taskset` or a
/// container), at least 1. Worker threads are sized by it rather than by the processors the
/// machine has.
unsigned UsableProcessors();

}  // namespace tessavo::platform
