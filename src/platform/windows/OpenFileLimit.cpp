#include "platform/OpenFileLimit.h"

namespace tessavo::platform {

std::optional<std::size_t> OpenFileLimit() {
    // Every file the layer opens is a C runtime descriptor (_open_osfhandle): the runtime's
    // table is the limit, 2048 descriptors in msvcrt.dll (8192 in the universal runtime), and
    // it cannot be raised. Handles themselves are limited only by memory.
    return 2048;
}

}  // namespace tessavo::platform
