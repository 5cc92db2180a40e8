#include "settings/QuotedList.h"

namespace tessavo {
namespace {

/// `item` in the form the reader gives back: loose double quotes dropped, a lone final
/// backslash doubled.
std::string Storable(std::string_view item) {
    std::string stored;
    stored.reserve(item.size() + 1);
    for (std::size_t i = 0; i < item.size(); ++i) {
        if (item[i] == '"') {
            continue;
        }
        stored.push_back(item[i]);
        if (item[i] == '\\') {
            // The reader takes the next character whatever it is; at the end that would be the
            // closing quote.
            stored.push_back(i + 1 < item.size() ? item[++i] : '\\');
        }
    }
    return stored;
}

}  // namespace

std::vector<std::string> ParseQuotedList(std::string_view text) {
    std::vector<std::string> items;
    std::string item;
    bool inside = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!inside) {
            if (c == '"') {
                inside = true;
                item.clear();
            }
            continue;
        }
        if (c == '"') {
            items.push_back(std::move(item));
            item.clear();
            inside = false;
        } else if (c == '\\') {
            item.push_back(c);
            if (i + 1 < text.size()) {
                item.push_back(text[++i]);
            }
        } else {
            item.push_back(c);
        }
    }
    return items;
}

bool IsStorableInQuotedList(std::string_view item) {
    for (std::size_t i = 0; i < item.size(); ++i) {
        if (item[i] == '"') {
            return false;
        }
        if (item[i] == '\\' && ++i == item.size()) {
            return false;
        }
    }
    return true;
}

std::string FormatQuotedList(const std::vector<std::string>& items) {
    std::string text = "(";
    for (const std::string& item : items) {
        text += " \"";
        text += IsStorableInQuotedList(item) ? item : Storable(item);
        text += '"';
    }
    text += ')';
    return text;
}

}  // namespace tessavo
