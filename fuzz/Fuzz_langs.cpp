// langs.ini on any bytes: loading and every kind of lookup finish without fault.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <QString>

#include "language/Translate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tessavo::Translate table;
    table.LoadText(text);
    for (const auto language :
         {tessavo::Translate::RU, tessavo::Translate::EN, tessavo::Translate::DE}) {
        table.CurrentLang = language;
        // For each of the three languages, every key the input loaded is looked up both as a
        // message and as interface text, so each kind of lookup meets the parsed keys.
        for (const auto& [key, wordings] : table.Table) {
            tessavo::TranslateMessage(&table, key);
            tessavo::TranslateText(&table, QString::fromUtf8(key.data(), key.size()));
        }
        // The whole input is also used as a key, so a key that need not be in the table gets
        // looked up too.
        tessavo::TranslateMessage(&table, text);
    }
    return 0;
}
