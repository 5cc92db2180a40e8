// Feeds arbitrary bytes to the video header reader as the content of a file. The reader must
// never crash, hang or read outside the data, must keep to its bound of reads, and any date it
// gives must be a well-formed date text.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/VideoHeader.h"

namespace {

// 2024-01-01 00:00:00 UTC, so that a run does not depend on the day it is made.
constexpr std::int64_t Now = 1704067200;

bool IsDateText(const std::string& text) {
    static constexpr std::string_view Shape = "dddd:dd:dd dd:dd:dd";
    if (text.size() != Shape.size()) {
        return false;
    }
    for (std::size_t i = 0; i < Shape.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (Shape[i] == 'd' ? !digit : text[i] != Shape[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int reads = 0;
    const tessavo::ReadAtFunction readAt = [&](void* buffer, std::size_t count,
                                               std::uint64_t offset) -> std::int64_t {
        ++reads;
        if (count > tessavo::VideoHeaderBlockSize) {
            std::abort();  // a read larger than the reader promises
        }
        if (offset >= size) {
            return 0;
        }
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(count, size - offset));
        std::memcpy(buffer, data + offset, n);
        return static_cast<std::int64_t>(n);
    };
    const std::optional<std::string> date = tessavo::DateFromVideoHeader(readAt, size, Now);
    if (reads > tessavo::VideoHeaderMaxReads || (date && !IsDateText(*date))) {
        std::abort();
    }

    // The IDIT text parser on its own, over texts of the length it is given.
    const std::string_view text(reinterpret_cast<const char*>(data),
                                std::min<std::size_t>(size, 64));
    const std::optional<std::string> parsed = tessavo::ParseIditText(text);
    if (parsed && !IsDateText(*parsed)) {
        std::abort();
    }
    return 0;
}
