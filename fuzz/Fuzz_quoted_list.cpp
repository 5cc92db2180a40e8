// ParseQuotedList on any bytes, and the writer's promise: every list it writes reads back with
// as many items, storable items unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/QuotedList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> items = tessavo::ParseQuotedList(text);

    // Items cut from the input at its NUL bytes make a second list, free of the reader's rules.
    std::vector<std::string> written;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\0', start), text.size());
        written.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    for (const auto& list : {items, written}) {
        const std::vector<std::string> back =
            tessavo::ParseQuotedList(tessavo::FormatQuotedList(list));
        if (back.size() != list.size()) {
            std::abort();
        }
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (tessavo::IsStorableInQuotedList(list[i]) && back[i] != list[i]) {
                std::abort();
            }
        }
    }
    return 0;
}
