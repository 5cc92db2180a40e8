#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/Settings.h"

namespace tessavo {

/// The items of the two language combo boxes, in the order of their stored indexes.
const std::vector<std::string>& LanguageItems();

/// The default result folder: the user's documents folder, created when missing; the program's
/// folder when there is none.
std::string DefaultResultDirectory();

/// The index of the last item of `items` equal to `text`, or 0 when none is.
int ComboIndexOf(const std::string& text, const std::vector<std::string>& items);

/// Reads the section "SETTINGS" of the settings file `path` into `values` and the result folder
/// (key PATH) into `resultDirectory`. Every key that is missing, or whose integer value is not
/// an integer, gets its default (SettingsValues; DefaultResultDirectory for PATH, which is only
/// asked for then). A check box is checked by any non-zero value; a language index outside 0
/// to 4 reads as 0. A text value that is not valid UTF-8 (a file written on Windows) is decoded
/// from Windows-1251; PATH keeps its bytes. A missing or unreadable file gives all defaults.
/// Never fails.
void LoadSettings(const std::string& path, SettingsValues& values, std::string& resultDirectory);

/// As LoadSettings, but gives the stored result folder as it is, or nothing when the file has
/// no PATH, without asking for the default (which creates the documents folder).
std::optional<std::string> LoadSettingsValues(const std::string& path, SettingsValues& values);

/// Writes every option of `values` but the result folder into the section "SETTINGS" of `path`,
/// keeping all other lines of the file. Either the whole set of keys is written or none is: on
/// failure the old file is untouched and `error` (when given) reads
/// "Unable to write to <path>: <reason>".
bool SaveSettings(const std::string& path, const SettingsValues& values,
                  std::string* error = nullptr);

/// Writes `value` as the key `key` of `path`, keeping all other lines of the file (one option
/// that changes outside the settings dialog). Fails as SaveSettings does.
bool SaveSetting(const std::string& path, std::string_view key, const std::string& value,
                 std::string* error);

/// True when `value`, written as a key's value, reads back as it is: the file keeps no line
/// break inside a value and no blanks (spaces, tabs) at its ends.
bool IsStorableValue(std::string_view value);

/// Writes `resultDirectory`, as it is, as the key PATH of `path`, keeping all other lines of the
/// file. Fails as SaveSettings does.
bool SaveResultDirectory(const std::string& path, const std::string& resultDirectory,
                         std::string* error = nullptr);

}  // namespace tessavo
