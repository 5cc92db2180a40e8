#pragma once

// What the metadata fuzz targets share: a byte source over the fuzzer's input that holds only
// its first bytes and reaches the rest through counted reads, as the engine's source over a
// file does, the checks that a date is a well-formed date text, and the run of a still-image
// reader both over the whole input and as the engine sees a file.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "metadata/ByteSource.h"
#include "metadata/DateValue.h"
#include "metadata/PhotoDates.h"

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

/// Aborts unless every date in `dates` is a checked date text.
inline void CheckDates(const metadata::PhotoDates& dates) {
    for (const std::string* field :
         {&dates.ExifOriginal, &dates.ExifDigitized, &dates.XmpOriginal, &dates.XmpContentCreated,
          &dates.IptcCreated, &dates.XmpCreate}) {
        if (!field->empty() && metadata::ExifDateText(*field) != *field) {
            std::abort();
        }
    }
}

/// Runs `read(source, dates)` over `data` whole, then with only its first third as the head and
/// the rest through the photo read budget, which it must keep.
template <typename Read>
void RunBothWays(const std::uint8_t* data, std::size_t size, Read read) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    {
        metadata::PhotoDates dates;
        metadata::ByteSource whole(bytes);
        read(whole, dates);
        CheckDates(dates);
    }
    int reads = 0;
    metadata::PhotoDates dates;
    metadata::ByteSource split = SourceOver(bytes, size / 3, metadata::PhotoExtraReads, reads);
    read(split, dates);
    CheckDates(dates);
    CheckReads(split, reads, metadata::PhotoExtraReads);
}

}  // namespace tessavo::fuzz
