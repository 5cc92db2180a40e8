/*
 * Copies the arguments after the program name into strings, or none when argc or argv is unusable.
 */
#include "platform/CommandLine.h"

namespace tessavo::platform {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    if (argc < 1 || argv == nullptr) {
        return {};
    }
    return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace tessavo::platform
