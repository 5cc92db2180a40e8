#pragma once

#include <map>
#include <string>
#include <string_view>

namespace tessavo {

/// The translation table: the wording of each Russian text in five languages.
class Translate {
public:
    enum LANG : int { RU = 0, EN = 1, FR = 2, ES = 3, DE = 4 };

    /// The language in which lookups answer.
    LANG CurrentLang = RU;
    /// Key (compared byte by byte) to the wording of each language.
    std::map<std::string, std::map<LANG, std::string>> Table;

    /// The wording of `key` in CurrentLang, or `key` itself when there is none or it is empty.
    /// Never changes the table, so lookups from several threads need no lock.
    std::string Get(const std::string& key) const;
};

/// The wording of a message the program composes (its Russian text in UTF-8) in the table's
/// current language, as UTF-8. With no table the Russian text is returned.
std::string TranslateMessage(const Translate* table, std::string_view russian);

}  // namespace tessavo
