/*
 * Reports whether a stdio stream is a terminal, and on Windows switches the console's output code
 * page to UTF-8.
 */
#include "platform/Terminal.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace tessavo::platform {

bool IsTerminal(std::FILE* stream) {
#ifdef _WIN32
    return ::_isatty(::_fileno(stream)) != 0;
#else
    return ::isatty(::fileno(stream)) == 1;
#endif
}

void WriteUtf8ToConsole() {
#ifdef _WIN32
    ::SetConsoleOutputCP(CP_UTF8);
#endif
}

}  // namespace tessavo::platform
