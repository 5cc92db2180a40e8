#include "platform/Memory.h"

namespace tessavo::platform {

// The Windows heap gives freed memory back to the system on its own and keeps no pool per
// thread, so neither call has anything to do.

void ReleaseFreedMemory() {}

void LimitMemoryPools() {}

}  // namespace tessavo::platform
