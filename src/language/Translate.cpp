#include "language/Translate.h"

namespace tessavo {

std::string Translate::Get(const std::string& key) const {
    const auto entry = Table.find(key);
    if (entry == Table.end()) {
        return key;
    }
    const auto wording = entry->second.find(CurrentLang);
    if (wording == entry->second.end() || wording->second.empty()) {
        return key;
    }
    return wording->second;
}

std::string TranslateMessage(const Translate* table, std::string_view russian) {
    const std::string key(russian);
    return table == nullptr ? key : table->Get(key);
}

}  // namespace tessavo
