#pragma once

#include <map>
#include <string>
#include <string_view>

#include <QString>

namespace tessavo {

/// The translation table: the wording of each Russian text in five languages, read from
/// langs.ini. Each line of that file that holds exactly five quoted texts is an entry: the
/// Russian text (the key), then its English, French, Spanish and German wordings. The table
/// holds bytes and knows nothing of their encoding; the lookups below fix it.
///
/// The table is filled once, then only read: lookups never change it, so any number of threads
/// may look up at the same time without a lock.
class Translate {
public:
    /// The languages, in the order of the language combo boxes and of the columns of langs.ini.
    enum LANG : int { RU = 0, EN = 1, FR = 2, ES = 3, DE = 4 };

    /// The language whose index is `index` (a stored LangBox value); RU outside 0 to 4.
    static LANG LangFromIndex(int index);

    /// The language in which lookups answer.
    LANG CurrentLang = RU;
    /// Key (compared byte by byte) to the wording of each language.
    std::map<std::string, std::map<LANG, std::string>> Table;

    /// Adds the entries of the file `path` to the table; a later line with the same key
    /// replaces the earlier entry whole. Lines with fewer or more than five quoted texts are
    /// skipped; text outside the quotes, carriage returns and a byte-order mark are ignored.
    /// A missing or unreadable file adds nothing. Returns whether the file was read; nothing is
    /// ever reported.
    bool Load(const std::string& path);

    /// Adds the entries of `text`, the content of a langs.ini file, as Load does.
    void LoadText(std::string_view text);

    /// The wording of `key` in CurrentLang, or `key` itself when there is none or it is empty.
    std::string Get(const std::string& key) const;

    /// The non-empty wording of `key` in CurrentLang, or null. The pointer stays valid while
    /// the table is not changed.
    const std::string* Wording(const std::string& key) const;
};

/// The wording of a message the program composes, given as its Russian text in UTF-8, in the
/// table's current language, as UTF-8. The message is looked up by its Windows-1251 bytes first
/// (the form older langs.ini files hold; such a wording is decoded from Windows-1251), then,
/// when that gives no wording, by its UTF-8 bytes. With no table, with Russian current or with
/// no wording, the Russian text is returned. Safe from any thread.
std::string TranslateMessage(const Translate* table, std::string_view russianUtf8);

/// The wording of an interface text (caption, hint, combo item) in the table's current
/// language, looked up by its UTF-8 form. A wording that is not valid UTF-8 is decoded with
/// replacement characters. With no table, or no wording, the text is returned unchanged.
QString TranslateText(const Translate* table, const QString& text);

}  // namespace tessavo
