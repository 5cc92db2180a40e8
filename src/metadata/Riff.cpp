#include "metadata/Riff.h"

#include <algorithm>
#include <array>

#include "metadata/Bytes.h"
#include "metadata/DateValue.h"
#include "metadata/IsoBoxes.h"
#include "metadata/PhotoDates.h"
#include "platform/TextRules.h"

namespace tessavo::metadata {
namespace {

using namespace std::string_view_literals;

// Chunks looked at per file, over all levels.
constexpr int MaxVisits = 64;
// An IDIT text is about 26 bytes; anything longer is not one of the layouts read.
constexpr std::size_t MaxIditLength = 64;

struct Chunk {
    std::uint32_t Id = 0;
    std::uint64_t Data = 0;
    /// Where the data end.
    std::uint64_t DataEnd = 0;
    /// Where the next chunk starts: data are padded to an even length.
    std::uint64_t Next = 0;
};

/// Walks the chunks of one file, counting the chunks it looks at.
class ChunkWalker {
public:
    explicit ChunkWalker(ByteSource& source) : m_source(source) {}

    /// The RIFF chunk at `offset` in a list that ends at `end`. Nothing when its header cannot
    /// be read or its data run past `end` (a missing pad byte at the very end is tolerated).
    std::optional<Chunk> ReadChunk(std::uint64_t offset, std::uint64_t end) {
        const std::optional<std::string_view> header =
            offset > end || end - offset < 8 ? std::nullopt : m_source.Bytes(offset, 8);
        if (!header) {
            return std::nullopt;
        }
        const std::uint64_t size = LittleEndian32(*header, 4);
        if (size > end - offset - 8) {
            return std::nullopt;
        }
        const std::uint64_t dataEnd = offset + 8 + size;
        return Chunk{BigEndian32(*header), offset + 8, dataEnd,
                     std::min(dataEnd + (size & 1), end)};
    }

    /// Calls `visit(chunk)` for each chunk of [begin, end) until it returns false; stops at a
    /// chunk that cannot be walked and after MaxVisits chunks.
    template <typename Visit>
    void ForEachChunk(std::uint64_t begin, std::uint64_t end, Visit visit) {
        std::uint64_t offset = begin;
        while (offset < end && ++m_visits <= MaxVisits) {
            const std::optional<Chunk> chunk = ReadChunk(offset, end);
            if (!chunk || !visit(*chunk)) {
                return;
            }
            offset = chunk->Next;  // at least 8 bytes further: the walk always advances
        }
    }

    /// The first chunk `id` of [begin, end); for a LIST chunk, the first of list type
    /// `listType`, with Data past the list type.
    std::optional<Chunk> FindChunk(std::uint64_t begin, std::uint64_t end, std::uint32_t id,
                                   std::uint32_t listType = 0) {
        std::optional<Chunk> found;
        ForEachChunk(begin, end, [&](const Chunk& chunk) {
            if (chunk.Id != id) {
                return true;
            }
            if (listType == 0) {
                found = chunk;
                return false;
            }
            const std::optional<std::string_view> type =
                chunk.DataEnd - chunk.Data < 4 ? std::nullopt : m_source.Bytes(chunk.Data, 4);
            if (type && BigEndian32(*type) == listType) {
                found = chunk;
                found->Data += 4;
            }
            return !found;
        });
        return found;
    }

    /// Where the chunks of the RIFF file end: its header's size, taken only as far as the data
    /// go (a cut-off file still holds its first chunks intact); nothing without a header of
    /// form `form`.
    std::optional<std::uint64_t> RiffEnd(std::string_view form) {
        const std::optional<std::string_view> riff = m_source.Bytes(0, 12);
        if (!riff || riff->substr(0, 4) != "RIFF" || riff->substr(8, 4) != form) {
            return std::nullopt;
        }
        return std::min<std::uint64_t>(8 + std::uint64_t{LittleEndian32(*riff, 4)},
                                       m_source.Size());
    }

private:
    ByteSource& m_source;
    int m_visits = 0;
};

// ---- IDIT texts ----

struct DateTime {
    int Year = 0;
    int Month = 0;
    int Day = 0;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

/// The number written by all of `text`'s characters, which must be 1 to 4 digits.
std::optional<int> Number(std::string_view text) {
    if (text.empty() || text.size() > 4 || !std::all_of(text.begin(), text.end(), IsDigit)) {
        return std::nullopt;
    }
    int value = 0;
    for (const char c : text) {
        value = value * 10 + (c - '0');
    }
    return value;
}

/// The index of `name` in `names`, compared without regard to ASCII case; -1 when absent.
template <std::size_t N>
int IndexOf(std::string_view name, const std::array<std::string_view, N>& names) {
    for (std::size_t i = 0; i < N; ++i) {
        if (platform::EqualIgnoringAsciiCase(name, names[i])) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

/// "hh:mm:ss" into `t`.
bool ParseClock(std::string_view text, DateTime& t) {
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') {
        return false;
    }
    const std::optional<int> hour = Number(text.substr(0, 2));
    const std::optional<int> minute = Number(text.substr(3, 2));
    const std::optional<int> second = Number(text.substr(6, 2));
    if (!hour || !minute || !second) {
        return false;
    }
    t.Hour = *hour;
    t.Minute = *minute;
    t.Second = *second;
    return true;
}

/// "SAT MAY 04 21:49:19 2012": day name, month name, day, time, year, separated by blanks.
std::optional<DateTime> ParseAsctimeDate(std::string_view text) {
    static constexpr std::array<std::string_view, 7> DayNames = {"sun", "mon", "tue", "wed",
                                                                 "thu", "fri", "sat"};
    static constexpr std::array<std::string_view, 12> MonthNames = {
        "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    std::array<std::string_view, 6> fields;
    std::size_t count = 0;
    std::size_t pos = 0;
    while (count < fields.size()) {
        pos = text.find_first_not_of(' ', pos);
        if (pos == std::string_view::npos) {
            break;
        }
        const std::size_t next = std::min(text.find(' ', pos), text.size());
        fields[count++] = text.substr(pos, next - pos);
        pos = next;
    }
    if (count != 5 || IndexOf(fields[0], DayNames) < 0 || fields[2].size() > 2 ||
        fields[4].size() != 4) {
        return std::nullopt;
    }
    DateTime t;
    t.Month = IndexOf(fields[1], MonthNames) + 1;
    const std::optional<int> day = Number(fields[2]);
    const std::optional<int> year = Number(fields[4]);
    if (t.Month == 0 || !day || !year || !ParseClock(fields[3], t)) {
        return std::nullopt;
    }
    t.Day = *day;
    t.Year = *year;
    return t;
}

}  // namespace

std::optional<std::string> ParseIditText(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    text = last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    if (text.size() == 19) {
        // The numeric layouts: the Exif one, also with '-' or '/' between the parts of the date
        // and 'T' before the time.
        std::string numeric(text);
        if (numeric[4] == '/' && numeric[7] == '/') {
            numeric[4] = numeric[7] = ':';
        }
        std::optional<std::string> date = ExifDateText(numeric);
        if (!date || *date < "1970") {
            return std::nullopt;
        }
        return date;
    }
    const std::optional<DateTime> t = ParseAsctimeDate(text);
    if (!t || t->Year < 1970) {
        return std::nullopt;
    }
    return DateTextOf(t->Year, t->Month, t->Day, t->Hour, t->Minute, t->Second);
}

std::optional<std::string> AviIditDate(ByteSource& source) {
    ChunkWalker walker(source);
    const std::optional<std::uint64_t> end = walker.RiffEnd("AVI ");
    const std::optional<Chunk> list =
        end ? walker.FindChunk(12, *end, FourCc("LIST"), FourCc("hdrl")) : std::nullopt;
    const std::optional<Chunk> idit =
        list ? walker.FindChunk(list->Data, list->DataEnd, FourCc("IDIT")) : std::nullopt;
    if (!idit) {
        return std::nullopt;
    }
    const std::optional<std::string_view> text =
        source.Bytes(idit->Data, static_cast<std::size_t>(std::min<std::uint64_t>(
                                     idit->DataEnd - idit->Data, MaxIditLength)));
    return text ? ParseIditText(*text) : std::nullopt;
}

WebpChunks FindWebpChunks(ByteSource& source) {
    WebpChunks chunks;
    ChunkWalker walker(source);
    const std::optional<std::uint64_t> end = walker.RiffEnd("WEBP");
    if (!end) {
        return chunks;
    }
    // The image chunks (VP8, VP8L, ALPH, ANMF) are jumped over by their sizes.
    walker.ForEachChunk(12, *end, [&](const Chunk& chunk) {
        if (chunk.Id == FourCc("EXIF") && !chunks.ExifTiff) {
            const bool prefixed =
                chunk.DataEnd - chunk.Data >= 6 && source.Bytes(chunk.Data, 6) == "Exif\0\0"sv;
            chunks.ExifTiff = chunk.Data + (prefixed ? 6 : 0);
        } else if (chunk.Id == FourCc("XMP ") && !chunks.XmpOffset) {
            chunks.XmpOffset = chunk.Data;
            chunks.XmpLength = chunk.DataEnd - chunk.Data;
        }
        return !(chunks.ExifTiff && chunks.XmpOffset);
    });
    return chunks;
}

void ReadWebpDates(ByteSource& source, PhotoDates& dates) {
    const WebpChunks chunks = FindWebpChunks(source);
    if (chunks.ExifTiff) {
        ReadTiffDates(source, *chunks.ExifTiff, dates);
    }
    if (chunks.XmpOffset) {
        const std::optional<std::string_view> xmp = source.BytesUpTo(
            *chunks.XmpOffset,
            static_cast<std::size_t>(std::min<std::uint64_t>(chunks.XmpLength, MaxSpan)));
        if (xmp) {
            ReadXmpDates(*xmp, dates);
        }
    }
}

}  // namespace tessavo::metadata
