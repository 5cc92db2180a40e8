/*
 * Reads and writes the SETTINGS section of the settings ini file for SettingsValues and the result
 * folder. Loading goes through IniFile with per-key fallbacks taken from a default-constructed
 * SettingsValues. Language indexes are checked against LanguageItems, and text values are decoded
 * from Windows-1251 when they are not valid UTF-8. Every save loads the existing file first,
 * writes its keys through Write and calls Save only when every write succeeded. SaveSetting and
 * SaveResultDirectory change a single key the same way.
 */
#include "settings/SettingsFile.h"

#include <string_view>

#include "platform/StandardPaths.h"
#include "platform/TextEncoding.h"
#include "platform/TextRules.h"
#include "settings/IniFile.h"
#include "settings/QuotedList.h"

namespace tessavo {
namespace {

// Every key here is read from and written to this one section.
constexpr std::string_view Section = "SETTINGS";

/// `index` when it names one of the language items, else 0 (Russian).
int ValidLanguageIndex(int index) {
    // With five items, 4 stays 4 while 5 or -1 give 0. SaveSettings also passes its indexes
    // through here, so an index outside the list is never stored.
    return index >= 0 && index < static_cast<int>(LanguageItems().size()) ? index : 0;
}

int LanguageIndex(const IniFile& ini, std::string_view key) {
    // A missing key reads as the fallback 0, which ValidLanguageIndex then keeps.
    return ValidLanguageIndex(ini.ReadInteger(Section, key, 0));
}

/// A text value. Files written on Windows hold names in Windows-1251; such a value, which is
/// never valid UTF-8 when it holds Cyrillic letters, is decoded so that the names keep their
/// letters here.
std::string TextValue(const IniFile& ini, std::string_view key, const std::string& fallback) {
    std::string value = ini.ReadString(Section, key, fallback);
    // Plain ASCII passes the UTF-8 check unchanged, so only values with non-ASCII bytes that do
    // not form valid UTF-8 are decoded.
    return platform::IsValidUtf8(value) ? value : platform::Windows1251ToUtf8(value);
}

bool CheckBox(const IniFile& ini, std::string_view key, bool fallback) {
    // Any non-zero integer, such as 2 or -1, counts as checked. The fallback is passed as 1 or 0,
    // so a missing key keeps the default.
    return ini.ReadInteger(Section, key, fallback ? 1 : 0) != 0;
}

/// Reads `path` for an update. A file that exists but cannot be read is not replaced: that
/// would lose whatever else it holds.
bool LoadForUpdate(const std::string& path, IniFile& ini, std::string* error) {
    std::string reason;
    // On failure the error takes IniFile's reason, and the caller returns before any key is
    // written or the file saved.
    if (ini.Load(path, &reason)) {
        return true;
    }
    if (error) {
        *error = "Unable to write to " + path + ": " + reason;
    }
    return false;
}

bool Write(IniFile& ini, const std::string& path, std::string_view key, std::string_view value,
           std::string* error) {
    // A refused value is reported as holding a line break, and the caller's && chain stops here.
    if (ini.WriteString(Section, key, value)) {
        return true;
    }
    if (error) {
        *error = "Unable to write to " + path + ": the value of " + std::string(key) +
                 " holds a line break";
    }
    return false;
}

}  // namespace

const std::vector<std::string>& LanguageItems() {
    static const std::vector<std::string> items = {"Русский", "Английский", "Французский",
                                                   "Испанский", "Немецкий"};
    return items;
}

std::string DefaultResultDirectory() {
    return platform::DocumentsFolder();
}

int ComboIndexOf(const std::string& text, const std::vector<std::string>& items) {
    // Counts down from the end so that the last equal item wins. An empty list or no match gives
    // 0, the first item's index.
    for (std::size_t i = items.size(); i-- > 0;) {
        if (items[i] == text) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

std::optional<std::string> LoadSettingsValues(const std::string& path, SettingsValues& values) {
    IniFile ini;
    // The result is ignored on purpose: every read below falls back to its default.
    ini.Load(path);  // a file that cannot be read gives the defaults, as a missing one does

    // Each fallback comes from here, so the defaults live only in the struct's member
    // initialisers.
    const SettingsValues defaults;

    values.LangBox = LanguageIndex(ini, "LangBox");
    values.MonthLangBox = LanguageIndex(ini, "MonthLangBox");
    values.VideoWithPhotoCheckBox =
        CheckBox(ini, "VideoWithPhotoCheckBox", defaults.VideoWithPhotoCheckBox);
    values.VideoPathEdit = TextValue(ini, "VideoPathEdit", defaults.VideoPathEdit);
    values.LevelEdit = TextValue(ini, "LevelEdit", defaults.LevelEdit);
    values.UndefFileEdit = TextValue(ini, "UndefFileEdit", defaults.UndefFileEdit);
    values.UndefFileBox = CheckBox(ini, "UndefFileBox", defaults.UndefFileBox);
    values.VideoHeaderDate = CheckBox(ini, "VideoHeaderDate", defaults.VideoHeaderDate);
    values.MetadataDate = CheckBox(ini, "MetadataDate", defaults.MetadataDate);
    values.ExtendedFormats = CheckBox(ini, "ExtendedFormats", defaults.ExtendedFormats);
    values.NameDate = CheckBox(ini, "NameDate", defaults.NameDate);
    values.Sidecars = CheckBox(ini, "Sidecars", defaults.Sidecars);
    values.AskBeforeDeleting = CheckBox(ini, "AskBeforeDeleting", defaults.AskBeforeDeleting);
    values.RenameExpression = TextValue(ini, "RenameExpression", defaults.RenameExpression);
    values.DeleteOriginalFile = CheckBox(ini, "DeleteOriginalFile", defaults.DeleteOriginalFile);
    values.RenameOriginalFile = CheckBox(ini, "RenameOriginalFile", defaults.RenameOriginalFile);
    // Levels are stored as one quoted list. The value is trimmed by TrimSpaceControlsAndDelete
    // before it is split into folder names.
    values.Levels =
        ParseQuotedList(platform::TrimSpaceControlsAndDelete(TextValue(ini, "Levels", {})));
    // The result folder is a path: its bytes are kept whatever they are.
    return ini.Value(Section, "PATH");
}

void LoadSettings(const std::string& path, SettingsValues& values, std::string& resultDirectory) {
    std::optional<std::string> stored = LoadSettingsValues(path, values);
    // DefaultResultDirectory is called only when the file has no PATH, since it may create the
    // documents folder.
    resultDirectory = stored ? std::move(*stored) : DefaultResultDirectory();
}

bool SaveSettings(const std::string& path, const SettingsValues& values, std::string* error) {
    IniFile ini;
    // Loading the existing file first lets keys and sections not written here survive the save.
    if (!LoadForUpdate(path, ini, error)) {
        return false;
    }
    auto flag = [](bool checked) { return checked ? "1" : "0"; };
    // The && chain stops at the first refused value, with error set by that Write. Save is then
    // skipped, so the file on disk stays as it was.
    const bool written =
        Write(ini, path, "LangBox", std::to_string(ValidLanguageIndex(values.LangBox)), error) &&
        Write(ini, path, "MonthLangBox", std::to_string(ValidLanguageIndex(values.MonthLangBox)),
              error) &&
        Write(ini, path, "VideoWithPhotoCheckBox", flag(values.VideoWithPhotoCheckBox), error) &&
        Write(ini, path, "VideoPathEdit", values.VideoPathEdit, error) &&
        Write(ini, path, "LevelEdit", values.LevelEdit, error) &&
        Write(ini, path, "Levels", FormatQuotedList(values.Levels), error) &&
        Write(ini, path, "UndefFileEdit", values.UndefFileEdit, error) &&
        Write(ini, path, "UndefFileBox", flag(values.UndefFileBox), error) &&
        Write(ini, path, "DeleteOriginalFile", flag(values.DeleteOriginalFile), error) &&
        Write(ini, path, "RenameOriginalFile", flag(values.RenameOriginalFile), error) &&
        Write(ini, path, "RenameExpression", values.RenameExpression, error) &&
        Write(ini, path, "VideoHeaderDate", flag(values.VideoHeaderDate), error) &&
        Write(ini, path, "MetadataDate", flag(values.MetadataDate), error) &&
        Write(ini, path, "ExtendedFormats", flag(values.ExtendedFormats), error) &&
        Write(ini, path, "NameDate", flag(values.NameDate), error) &&
        Write(ini, path, "Sidecars", flag(values.Sidecars), error);
    // AskBeforeDeleting is not the dialog's: the window writes it alone, with SaveSetting.
    return written && ini.Save(path, error);
}

bool SaveResultDirectory(const std::string& path, const std::string& resultDirectory,
                         std::string* error) {
    // PATH is written unchanged; unlike the other text values, its bytes are never re-encoded.
    return SaveSetting(path, "PATH", resultDirectory, error);
}

bool SaveSetting(const std::string& path, std::string_view key, const std::string& value,
                 std::string* error) {
    IniFile ini;
    // A failed load or write short-circuits past Save, so the file is left untouched.
    return LoadForUpdate(path, ini, error) && Write(ini, path, key, value, error) &&
           ini.Save(path, error);
}

bool IsStorableValue(std::string_view value) {
    // A line break would end the value early when it is read back, so the value could not
    // round-trip.
    if (value.find_first_of("\r\n") != std::string_view::npos) {
        return false;
    }
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // "a b" passes, while " a" and "a\t" fail. An empty value passes, since it reads back empty.
    return value.empty() || (!blank(value.front()) && !blank(value.back()));
}

}  // namespace tessavo
