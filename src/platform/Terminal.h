#pragma once

// The terminal the program writes to, the same way on every system.

#include <cstdio>

namespace tessavo::platform {

/// True when `stream` (stdout, stderr) writes to a terminal or console rather than to a file or
/// a pipe.
bool IsTerminal(std::FILE* stream);

/// Makes a console show the UTF-8 text the program writes: a Windows console reads its 8-bit
/// code page unless told. Nothing to do elsewhere.
void WriteUtf8ToConsole();

}  // namespace tessavo::platform
