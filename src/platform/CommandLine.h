#pragma once

#include <string>
#include <vector>

namespace tessavo::platform {

/// The program's arguments after its own path, as the program's strings: the bytes of `argv`
/// where names are bytes (Linux); on Windows the UTF-16 command line in UTF-8, as `argv` there
/// is in the 8-bit code page and loses every character outside it. Paths among them are still
/// as the user typed them (see ProgramPath).
std::vector<std::string> CommandLineArguments(int argc, char** argv);

}  // namespace tessavo::platform
