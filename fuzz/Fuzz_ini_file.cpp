// The INI layer on any bytes: the document gives back exactly the bytes it was made of, lookups
// never fail, and a written key reads back, also after another key was written elsewhere.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tessavo::IniFile ini(text);
    if (ini.Text() != text) {
        std::abort();
    }
    ini.ReadInteger("SETTINGS", "LangBox", 0);
    ini.Value("settings", "Levels");

    const std::string value = "( \"$YYYY\" \"$MM\")";
    if (!ini.WriteString("SETTINGS", "Levels", value) || ini.Value("Settings", "LEVELS") != value) {
        std::abort();
    }
    if (!ini.WriteString("Fuzz", "Key", "x") || ini.Value("FUZZ", "key") != "x" ||
        ini.Value("SETTINGS", "Levels") != value) {
        std::abort();
    }
    return 0;
}
