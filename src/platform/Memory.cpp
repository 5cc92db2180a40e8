/*
 * Returns freed heap to the system through glibc's malloc_trim, keeping no padding.
 */
#include "platform/Memory.h"

#include <malloc.h>

namespace tessavo::platform {

void ReleaseFreedMemory() {
    ::malloc_trim(0);
}

}  // namespace tessavo::platform
