#pragma once

// What every photo metadata fuzz target checks: a reader run over the whole input in memory and
// over the same input as the engine sees a file (a head in memory, the rest through the read
// budget) leaves only checked date texts and spends no more reads than the budget.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "metadata/DateValue.h"
#include "metadata/PhotoDates.h"

namespace tessavo::metadata::fuzz {

inline void CheckDates(const PhotoDates& dates) {
    for (const std::string* field :
         {&dates.ExifOriginal, &dates.ExifDigitized, &dates.XmpOriginal, &dates.XmpContentCreated,
          &dates.IptcCreated, &dates.XmpCreate}) {
        if (!field->empty() && ExifDateText(*field) != *field) {
            std::abort();
        }
    }
}

/// Runs `read(source, dates)` over `data` whole, then with only its first third as the head.
template <typename Read>
void RunBothWays(const std::uint8_t* data, std::size_t size, Read read) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    {
        PhotoDates dates;
        ByteSource whole(bytes);
        read(whole, dates);
        CheckDates(dates);
    }
    const auto readAt = [bytes](void* buffer, std::size_t count, std::uint64_t offset) {
        if (offset >= bytes.size()) {
            return std::int64_t{0};
        }
        const std::size_t n = std::min<std::size_t>(count, bytes.size() - offset);
        std::memcpy(buffer, bytes.data() + offset, n);
        return static_cast<std::int64_t>(n);
    };
    PhotoDates dates;
    ByteSource split(bytes.substr(0, size / 3), size, readAt, PhotoExtraReads);
    read(split, dates);
    CheckDates(dates);
    if (split.ReadsMade() > PhotoExtraReads) {
        std::abort();
    }
}

}  // namespace tessavo::metadata::fuzz
