#pragma once

// Whether a standard stream is a terminal, the same way on every system.

#include <cstdio>

namespace tessavo::platform {

/// True when `stream` (stdout, stderr) writes to a terminal or console rather than to a file or
/// a pipe.
bool IsTerminal(std::FILE* stream);

}  // namespace tessavo::platform
