/*
 * Loads langs.ini lines of five quoted texts into a byte-keyed map, then answers lookups in
 * CurrentLang. A message the program composes is looked up by its Windows-1251 bytes, then by its
 * UTF-8 bytes, and a missing or empty wording falls back to the key.
 */
#include "language/Translate.h"

#include <optional>
#include <vector>

#include "platform/TextEncoding.h"
#include "platform/WholeFile.h"
#include "settings/QuotedList.h"

namespace tessavo {
namespace {

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

}  // namespace

Translate::LANG Translate::LangFromIndex(int index) {
    // Any index outside RU to DE, such as 7 or -1, gives RU.
    return index >= RU && index <= DE ? static_cast<LANG>(index) : RU;
}

bool Translate::Load(const std::string& path) {
    std::string content;
    if (platform::ReadWholeFile(path, content) != platform::ReadResult::Read) {
        return false;
    }
    LoadText(content);
    return true;
}

void Translate::LoadText(std::string_view text) {
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        const std::string_view line = text.substr(0, newline);
        // A last line with no newline gives npos, which takes the rest of the text and empties it,
        // ending the loop.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);

        std::vector<std::string> fields = ParseQuotedList(line);
        if (fields.size() != 5) {
            continue;
        }
        // The key is copied before fields[0] is moved, so the Russian column stores the same bytes
        // as the key.
        std::string key = fields[0];
        Table[std::move(key)] = {{RU, std::move(fields[0])},
                                 {EN, std::move(fields[1])},
                                 {FR, std::move(fields[2])},
                                 {ES, std::move(fields[3])},
                                 {DE, std::move(fields[4])}};
    }
}

const std::string* Translate::Wording(const std::string& key) const {
    const auto entry = Table.find(key);
    if (entry == Table.end()) {
        return nullptr;
    }
    const auto wording = entry->second.find(CurrentLang);
    // An empty wording counts as none, so Get falls back to the key.
    if (wording == entry->second.end() || wording->second.empty()) {
        return nullptr;
    }
    return &wording->second;
}

std::string Translate::Get(const std::string& key) const {
    const std::string* wording = Wording(key);
    return wording ? *wording : key;
}

std::string TranslateMessage(const Translate* table, std::string_view russianUtf8) {
    const std::string utf8(russianUtf8);
    // No lookup is made for Russian, since the key is already the Russian text.
    if (table == nullptr || table->CurrentLang == Translate::RU) {
        return utf8;
    }
    // An ASCII key reads the same in both encodings; its line is taken to be UTF-8 like the
    // shipped file.
    if (!IsAscii(utf8)) {
        // The conversion gives nothing when the text has characters Windows-1251 cannot hold; the
        // UTF-8 lookup below still runs.
        if (const std::optional<std::string> key = platform::Utf8ToWindows1251(utf8)) {
            if (const std::string* wording = table->Wording(*key)) {
                return platform::Windows1251ToUtf8(*wording);
            }
        }
    }
    // Get returns utf8 itself when no wording exists.
    return table->Get(utf8);
}

QString TranslateText(const Translate* table, const QString& text) {
    if (table == nullptr) {
        return text;
    }
    const QByteArray utf8 = text.toUtf8();
    const std::string* wording = table->Wording(std::string(utf8.constData(), utf8.size()));
    if (wording == nullptr) {
        return text;
    }
    return QString::fromUtf8(wording->data(), static_cast<qsizetype>(wording->size()));
}

}  // namespace tessavo
