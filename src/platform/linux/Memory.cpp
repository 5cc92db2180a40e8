/*
 * Hands freed heap memory back to the system and caps malloc arenas.
 */
#include "platform/Memory.h"

#include <malloc.h>

namespace tessavo::platform {

void ReleaseFreedMemory() {
    ::malloc_trim(0);
}

void LimitMemoryPools() {
    ::mallopt(M_ARENA_MAX, 2);
}

}  // namespace tessavo::platform
