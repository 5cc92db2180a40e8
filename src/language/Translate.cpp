#include "language/Translate.h"

#include <iconv.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "platform/WholeFile.h"
#include "settings/QuotedList.h"

namespace tessavo {
namespace {

constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";

/// `text` converted from the encoding `from` to `to` by iconv. When `lenient`, every byte that
/// cannot be converted becomes U+FFFD (meant for decoding to UTF-8); otherwise such a byte
/// fails the whole conversion.
std::optional<std::string> Recode(const char* to, const char* from, std::string_view text,
                                  bool lenient) {
    const iconv_t converter = ::iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::string out(text.size() * 3 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    std::size_t used = 0;
    bool failed = false;
    while (inLeft > 0 && !failed) {
        char* next = out.data() + used;
        std::size_t outLeft = out.size() - used;
        const std::size_t result = ::iconv(converter, &in, &inLeft, &next, &outLeft);
        used = out.size() - outLeft;
        if (result != static_cast<std::size_t>(-1)) {
            continue;
        }
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
        } else if (lenient && (errno == EILSEQ || errno == EINVAL)) {
            out.resize(used);
            out += ReplacementCharacter;
            out.resize(out.size() * 2 + 16, '\0');
            used += ReplacementCharacter.size();
            ++in;
            --inLeft;
        } else {
            failed = true;
        }
    }
    ::iconv_close(converter);
    if (failed) {
        return std::nullopt;
    }
    out.resize(used);
    return out;
}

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
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);

        std::vector<std::string> fields = ParseQuotedList(line);
        if (fields.size() != 5) {
            continue;
        }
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
    if (table == nullptr || table->CurrentLang == Translate::RU) {
        return utf8;
    }
    // An ASCII key reads the same in both encodings; its line is taken to be UTF-8 like the
    // shipped file.
    if (!IsAscii(utf8)) {
        if (const std::optional<std::string> key = Recode("CP1251", "UTF-8", utf8, false)) {
            if (const std::string* wording = table->Wording(*key)) {
                return Recode("UTF-8", "CP1251", *wording, true).value_or(utf8);
            }
        }
    }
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
