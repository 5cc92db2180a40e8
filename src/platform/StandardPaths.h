#pragma once

#include <string>

namespace tessavo::platform {

/// The folder of the running program, with a trailing separator.
std::string ProgramFolder();

/// The user's documents folder, created when missing; the program folder when there is none or
/// it cannot be created.
std::string DocumentsFolder();

/// The per-user configuration folder of the program ($XDG_CONFIG_HOME/tessavo, normally
/// ~/.config/tessavo), with a trailing separator. Not created here.
std::string UserConfigFolder();

/// Where the state file `name` (settings.ini, events.list) lives: the program folder, so that a
/// portable install can be carried around, unless the program is installed (langs.ini not beside
/// it but in share/tessavo beside its bin folder) or its folder cannot be written, in which case
/// the per-user configuration folder, created when missing.
std::string StateFilePath(const std::string& name);

/// Where langs.ini is read from: the first that exists of the program folder, the per-user
/// configuration folder and the installed data folder (share/tessavo beside the program's bin
/// folder). The program folder's path when none exists.
std::string LangsFilePath();

}  // namespace tessavo::platform
