#pragma once

// What the metadata fuzz targets share: a byte source over the fuzzer's input that holds only
// its first bytes and reaches the rest through counted reads, as the engine's source over a
// file does, and the check that a date is a well-formed date text.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "metadata/ByteSource.h"

namespace tessavo::fuzz {

// 2024-01-01 00:00:00 UTC, so that a run does not depend on the day it is made.
inline constexpr std::int64_t Now = 1704067200;

/// A source over `data` with a head of `headSize` bytes; each read counts in `reads` and must
/// lie inside the data.
inline metadata::ByteSource SourceOver(std::string_view data, std::size_t headSize, int budget,
                                       int& reads) {
    return metadata::ByteSource(
        data.substr(0, std::min(headSize, data.size())), data.size(),
        [data, &reads](void* buffer, std::size_t count, std::uint64_t offset) -> std::int64_t {
            ++reads;
            if (offset >= data.size()) {
                std::abort();  // a read past the end the source was told of
            }
            const std::size_t n = std::min<std::size_t>(count, data.size() - offset);
            std::memcpy(buffer, data.data() + offset, n);
            return static_cast<std::int64_t>(n);
        },
        budget);
}

/// Aborts unless `date` is nothing or shaped like "2012:05:04 21:49:19".
inline void CheckDate(const std::optional<std::string>& date) {
    static constexpr std::string_view Shape = "dddd:dd:dd dd:dd:dd";
    if (!date) {
        return;
    }
    if (date->size() != Shape.size()) {
        std::abort();
    }
    for (std::size_t i = 0; i < Shape.size(); ++i) {
        const char c = (*date)[i];
        if (Shape[i] == 'd' ? c < '0' || c > '9' : c != Shape[i]) {
            std::abort();
        }
    }
}

/// Aborts when `source` spent more reads than `budget`, or `reads` disagrees with it.
inline void CheckReads(const metadata::ByteSource& source, int reads, int budget) {
    if (reads > budget || source.ReadsMade() != reads) {
        std::abort();
    }
}

}  // namespace tessavo::fuzz
