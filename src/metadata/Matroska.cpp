#include "metadata/Matroska.h"

#include <string_view>

namespace tessavo::metadata {
namespace {

constexpr std::uint32_t EbmlId = 0x1A45DFA3;
constexpr std::uint32_t SegmentId = 0x18538067;
constexpr std::uint32_t InfoId = 0x1549A966;
constexpr std::uint32_t DateUtcId = 0x4461;
constexpr std::uint32_t ClusterId = 0x1F43B675;
// Elements looked at per file, over all levels.
constexpr int MaxVisits = 64;

struct Element {
    std::uint32_t Id = 0;
    std::uint64_t Data = 0;
    /// Where the data end; for an element of unknown size, the end of what holds it.
    std::uint64_t End = 0;
    bool UnknownSize = false;
};

/// The length of a variable-length integer whose first byte is `first`: 1 plus its leading
/// zero bits; 0 when longer than `maxLength`.
unsigned VarIntLength(unsigned char first, unsigned maxLength) {
    unsigned length = 1;
    for (unsigned char mask = 0x80; mask != 0 && (first & mask) == 0; mask >>= 1) {
        ++length;
    }
    return length <= maxLength ? length : 0;
}

/// The element at `offset` in a parent ending at `end`: an id of 1 to 4 bytes (kept with its
/// length marker, as ids are written), then a size of 1 to 8 bytes (marker removed; all value
/// bits set means unknown). Nothing when it cannot be read or runs past `end`.
std::optional<Element> ReadElement(ByteSource& source, std::uint64_t offset, std::uint64_t end) {
    const std::optional<std::string_view> bytes =
        offset >= end ? std::nullopt : source.BytesUpTo(offset, 12);
    if (!bytes || bytes->empty()) {
        return std::nullopt;
    }
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>((*bytes)[i]); };
    const unsigned idLength = VarIntLength(byte(0), 4);
    if (idLength == 0 || bytes->size() <= idLength) {
        return std::nullopt;
    }
    Element element;
    for (unsigned i = 0; i < idLength; ++i) {
        element.Id = element.Id << 8 | byte(i);
    }
    const unsigned sizeLength = VarIntLength(byte(idLength), 8);
    if (sizeLength == 0 || bytes->size() < idLength + sizeLength) {
        return std::nullopt;
    }
    std::uint64_t size = byte(idLength) & (0xFFu >> sizeLength);
    bool allOnes = size == (0xFFu >> sizeLength);
    for (unsigned i = 1; i < sizeLength; ++i) {
        size = size << 8 | byte(idLength + i);
        allOnes = allOnes && byte(idLength + i) == 0xFF;
    }
    element.Data = offset + idLength + sizeLength;
    if (element.Data > end) {
        return std::nullopt;
    }
    element.UnknownSize = allOnes;
    if (allOnes) {
        element.End = end;
    } else if (size > end - element.Data) {
        return std::nullopt;
    } else {
        element.End = element.Data + size;
    }
    return element;
}

/// Walks the elements of [begin, end) until `visit` returns false, counting them in `visits`;
/// stops at an element that cannot be walked, and at one of unknown size after visiting it.
template <typename Visit>
void ForEachElement(ByteSource& source, std::uint64_t begin, std::uint64_t end, int& visits,
                    Visit visit) {
    std::uint64_t offset = begin;
    while (offset < end && ++visits <= MaxVisits) {
        const std::optional<Element> element = ReadElement(source, offset, end);
        if (!element || !visit(*element) || element->UnknownSize) {
            return;
        }
        offset = element->End;  // at least 2 bytes further: the walk always advances
    }
}

/// Nanoseconds as whole seconds, rounded down.
std::int64_t FloorSeconds(std::int64_t nanoseconds) {
    constexpr std::int64_t PerSecond = 1000000000;
    std::int64_t seconds = nanoseconds / PerSecond;
    if (nanoseconds % PerSecond < 0) {
        --seconds;
    }
    return seconds;
}

}  // namespace

std::optional<std::int64_t> MatroskaDateUtc(ByteSource& source) {
    int visits = 0;
    const std::optional<Element> header = ReadElement(source, 0, source.Size());
    if (!header || header->Id != EbmlId || header->UnknownSize) {
        return std::nullopt;
    }
    std::optional<Element> segment;
    ForEachElement(source, header->End, source.Size(), visits, [&](const Element& element) {
        if (element.Id == SegmentId) {
            segment = element;
        }
        return !segment;
    });
    if (!segment) {
        return std::nullopt;
    }
    std::optional<std::int64_t> date;
    ForEachElement(source, segment->Data, segment->End, visits, [&](const Element& element) {
        if (element.Id == ClusterId) {
            return false;  // media data from here on; Info comes before it
        }
        if (element.Id != InfoId) {
            return true;
        }
        ForEachElement(source, element.Data, element.End, visits, [&](const Element& child) {
            if (child.Id == DateUtcId && !child.UnknownSize && child.End - child.Data == 8) {
                if (const std::optional<std::string_view> value = source.Bytes(child.Data, 8)) {
                    std::uint64_t bits = 0;
                    for (const char c : *value) {
                        bits = bits << 8 | static_cast<unsigned char>(c);
                    }
                    date = FloorSeconds(static_cast<std::int64_t>(bits)) + SecondsFrom1970To2001;
                }
            }
            return !date;
        });
        return false;
    });
    return date;
}

}  // namespace tessavo::metadata
