#include "engine/VideoHeader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "metadata/DateText.h"
#include "platform/FileSystem.h"
#include "platform/TextRules.h"

namespace tessavo {
namespace {

// From 1904-01-01 to 1970-01-01, the start of the ISO base media clock to the Unix epoch.
constexpr std::uint64_t SecondsFrom1904To1970 = 2082844800;
constexpr std::int64_t OneDay = 24 * 60 * 60;
// Boxes and chunks looked at per file, over all levels: a file of thousands of tiny boxes costs
// no more than a sound one.
constexpr int MaxVisits = 64;
// An IDIT text is about 26 bytes; anything longer is not one of the layouts read.
constexpr std::size_t MaxIditLength = 64;

constexpr std::uint32_t FourCc(const char (&text)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}

std::uint32_t BigEndian32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | static_cast<std::uint32_t>(bytes[3]);
}

std::uint64_t BigEndian64(const unsigned char* bytes) {
    return static_cast<std::uint64_t>(BigEndian32(bytes)) << 32 | BigEndian32(bytes + 4);
}

std::uint32_t LittleEndian32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[3]) << 24 | static_cast<std::uint32_t>(bytes[2]) << 16 |
           static_cast<std::uint32_t>(bytes[1]) << 8 | static_cast<std::uint32_t>(bytes[0]);
}

/// Serves the small reads of a header walk from blocks of VideoHeaderBlockSize bytes, so that
/// neighbouring boxes cost one read, and refuses to read once its budget is spent. It also counts
/// the boxes visited.
class BlockReader {
public:
    BlockReader(const ReadAtFunction& readAt, std::uint64_t size)
        : m_readAt(readAt), m_size(size) {}

    std::uint64_t Size() const { return m_size; }

    /// Copies `count` bytes at `offset` into `out`. False when they lie past the end of the data,
    /// cannot be read, or the read budget is spent.
    bool Read(std::uint64_t offset, std::size_t count, unsigned char* out) {
        if (count > VideoHeaderBlockSize || offset > m_size || count > m_size - offset) {
            return false;
        }
        const bool inBlock = offset >= m_blockOffset && offset - m_blockOffset <= m_blockLength &&
                             count <= m_blockLength - (offset - m_blockOffset);
        if (!inBlock) {
            if (m_reads == VideoHeaderMaxReads) {
                return false;
            }
            ++m_reads;
            const auto wanted = static_cast<std::size_t>(
                std::min<std::uint64_t>(VideoHeaderBlockSize, m_size - offset));
            const std::int64_t got = m_readAt(m_block.data(), wanted, offset);
            m_blockOffset = offset;
            m_blockLength = got < 0 ? 0 : std::min(static_cast<std::size_t>(got), wanted);
            if (m_blockLength < count) {
                return false;
            }
        }
        std::memcpy(out, m_block.data() + (offset - m_blockOffset), count);
        return true;
    }

    /// Counts one more box or chunk looked at; false once there were too many.
    bool Visit() { return ++m_visits <= MaxVisits; }

private:
    const ReadAtFunction& m_readAt;
    std::uint64_t m_size;
    std::array<unsigned char, VideoHeaderBlockSize> m_block{};
    std::uint64_t m_blockOffset = 0;
    std::size_t m_blockLength = 0;
    int m_reads = 0;
    int m_visits = 0;
};

// ---- ISO base media ----

struct Box {
    std::uint32_t Type = 0;
    /// Where the content starts, after the header.
    std::uint64_t Content = 0;
    /// Where the next box starts.
    std::uint64_t End = 0;
};

/// The box at `offset` in a container that ends at `end`. Nothing when its header cannot be read,
/// its size is smaller than its header, or it runs past `end`. A size of 0 means "to the end of
/// the container"; a size of 1 means a 64-bit size follows the type.
std::optional<Box> ReadBox(BlockReader& reader, std::uint64_t offset, std::uint64_t end) {
    unsigned char header[16];
    if (end - offset < 8 || !reader.Read(offset, 8, header)) {
        return std::nullopt;
    }
    std::uint64_t size = BigEndian32(header);
    std::uint64_t headerSize = 8;
    if (size == 1) {
        if (end - offset < 16 || !reader.Read(offset + 8, 8, header + 8)) {
            return std::nullopt;
        }
        size = BigEndian64(header + 8);
        headerSize = 16;
    } else if (size == 0) {
        size = end - offset;
    }
    if (size < headerSize || size > end - offset) {
        return std::nullopt;
    }
    return Box{BigEndian32(header + 4), offset + headerSize, offset + size};
}

/// The first box of `type` among the boxes that fill [begin, end), walked by their sizes without
/// reading their content. Nothing when a box that cannot be walked comes first.
std::optional<Box> FindBox(BlockReader& reader, std::uint64_t begin, std::uint64_t end,
                           std::uint32_t type) {
    std::uint64_t offset = begin;
    while (offset < end && reader.Visit()) {
        const std::optional<Box> box = ReadBox(reader, offset, end);
        if (!box) {
            return std::nullopt;
        }
        if (box->Type == type) {
            return box;
        }
        offset = box->End;  // at least 8 bytes further: the walk always advances
    }
    return std::nullopt;
}

/// The creation time of the movie header, in seconds since 1904; nothing when there is none.
std::optional<std::uint64_t> MovieCreationTime(BlockReader& reader) {
    const std::optional<Box> movie = FindBox(reader, 0, reader.Size(), FourCc("moov"));
    if (!movie) {
        return std::nullopt;
    }
    const std::optional<Box> header = FindBox(reader, movie->Content, movie->End, FourCc("mvhd"));
    // Version (1 byte), flags (3), then the creation time: 4 bytes in version 0, 8 in version 1.
    unsigned char bytes[12];
    if (!header || header->End - header->Content < 8 || !reader.Read(header->Content, 8, bytes)) {
        return std::nullopt;
    }
    if (bytes[0] == 0) {
        return BigEndian32(bytes + 4);
    }
    if (bytes[0] == 1 && header->End - header->Content >= 12 &&
        reader.Read(header->Content + 8, 4, bytes + 8)) {
        return BigEndian64(bytes + 4);
    }
    return std::nullopt;
}

// ---- AVI ----

struct Chunk {
    std::uint32_t Id = 0;
    std::uint64_t Data = 0;
    /// Where the data ends.
    std::uint64_t DataEnd = 0;
    /// Where the next chunk starts: data are padded to an even length.
    std::uint64_t Next = 0;
};

/// The RIFF chunk at `offset` in a list that ends at `end`: a four-character id, a 32-bit
/// little-endian size, the data and a pad byte after data of odd length. Nothing when its header
/// cannot be read or its data run past `end` (a missing pad byte at the very end is tolerated).
std::optional<Chunk> ReadChunk(BlockReader& reader, std::uint64_t offset, std::uint64_t end) {
    unsigned char header[8];
    if (end - offset < 8 || !reader.Read(offset, 8, header)) {
        return std::nullopt;
    }
    const std::uint64_t size = LittleEndian32(header + 4);
    if (size > end - offset - 8) {
        return std::nullopt;
    }
    const std::uint64_t dataEnd = offset + 8 + size;
    return Chunk{BigEndian32(header), offset + 8, dataEnd, std::min(dataEnd + (size & 1), end)};
}

/// The first chunk `id` among the chunks of [begin, end); for a LIST chunk, the first of list
/// type `listType`, with Data past the list type. Nothing when a chunk that cannot be walked
/// comes first.
std::optional<Chunk> FindChunk(BlockReader& reader, std::uint64_t begin, std::uint64_t end,
                               std::uint32_t id, std::uint32_t listType = 0) {
    std::uint64_t offset = begin;
    while (offset < end && reader.Visit()) {
        std::optional<Chunk> chunk = ReadChunk(reader, offset, end);
        if (!chunk) {
            return std::nullopt;
        }
        if (chunk->Id == id) {
            if (listType == 0) {
                return chunk;
            }
            unsigned char type[4];
            if (chunk->DataEnd - chunk->Data >= 4 && reader.Read(chunk->Data, 4, type) &&
                BigEndian32(type) == listType) {
                chunk->Data += 4;
                return chunk;
            }
        }
        offset = chunk->Next;  // at least 8 bytes further: the walk always advances
    }
    return std::nullopt;
}

/// The text of the IDIT chunk in the hdrl list of an AVI file whose RIFF header is at 0.
std::optional<std::string> IditText(BlockReader& reader) {
    unsigned char riff[12];
    if (!reader.Read(0, 12, riff)) {
        return std::nullopt;
    }
    // A cut-off file still holds its header list intact at the start: the RIFF size is taken
    // only as far as the file goes.
    const std::uint64_t end = std::min<std::uint64_t>(8 + LittleEndian32(riff + 4), reader.Size());
    const std::optional<Chunk> list = FindChunk(reader, 12, end, FourCc("LIST"), FourCc("hdrl"));
    if (!list) {
        return std::nullopt;
    }
    const std::optional<Chunk> idit = FindChunk(reader, list->Data, list->DataEnd, FourCc("IDIT"));
    if (!idit) {
        return std::nullopt;
    }
    std::string text(std::min<std::uint64_t>(idit->DataEnd - idit->Data, MaxIditLength), '\0');
    if (!reader.Read(idit->Data, text.size(), reinterpret_cast<unsigned char*>(text.data()))) {
        return std::nullopt;
    }
    return text;
}

// ---- Date texts ----

struct DateTime {
    int Year = 0;
    int Month = 0;
    int Day = 0;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
};

std::string FormatDateText(const DateTime& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", t.Year, t.Month, t.Day,
                  t.Hour, t.Minute, t.Second);
    return text;
}

bool IsValid(const DateTime& t) {
    static constexpr int DaysInMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t.Year < 1970 || t.Year > 9999 || t.Month < 1 || t.Month > 12 || t.Day < 1 ||
        t.Day > DaysInMonth[t.Month - 1] || t.Hour > 23 || t.Minute > 59 || t.Second > 59) {
        return false;
    }
    const bool leap = (t.Year % 4 == 0 && t.Year % 100 != 0) || t.Year % 400 == 0;
    return t.Month != 2 || t.Day <= 28 || leap;
}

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
        if (name.size() == names[i].size() &&
            std::equal(name.begin(), name.end(), names[i].begin(), [](char a, char b) {
                return platform::AsciiLower(a) == platform::AsciiLower(b);
            })) {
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

/// "2012:05:04 21:49:19" with ':', '-' or '/' between the parts of the date (the same one twice),
/// and ' ' or 'T' before the time.
std::optional<DateTime> ParseNumericDate(std::string_view text) {
    if (text.size() != 19) {
        return std::nullopt;
    }
    const char separator = text[4];
    if ((separator != ':' && separator != '-' && separator != '/') || text[7] != separator ||
        (text[10] != ' ' && text[10] != 'T')) {
        return std::nullopt;
    }
    const std::optional<int> year = Number(text.substr(0, 4));
    const std::optional<int> month = Number(text.substr(5, 2));
    const std::optional<int> day = Number(text.substr(8, 2));
    DateTime t;
    if (!year || !month || !day || !ParseClock(text.substr(11), t)) {
        return std::nullopt;
    }
    t.Year = *year;
    t.Month = *month;
    t.Day = *day;
    return t;
}

/// "SAT MAY 04 21:49:19 2012": day name, month name, day, time, year, separated by blanks.
std::optional<DateTime> ParseAsctimeDate(std::string_view text) {
    static constexpr std::array<std::string_view, 7> DayNames = {"sun", "mon", "tue", "wed",
                                                                 "thu", "fri", "sat"};
    static constexpr std::array<std::string_view, 12> MonthNames = {
        "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (fields.size() <= 5) {
        pos = text.find_first_not_of(' ', pos);
        if (pos == std::string_view::npos) {
            break;
        }
        const std::size_t next = std::min(text.find(' ', pos), text.size());
        fields.push_back(text.substr(pos, next - pos));
        pos = next;
    }
    if (fields.size() != 5 || IndexOf(fields[0], DayNames) < 0 || fields[2].size() > 2 ||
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

/// `now` plus a day, the latest moment a capture date may have: a clock set a little wrong or a
/// time-zone slip is tolerated, a date years ahead is not.
std::int64_t LatestCaptureTime(std::int64_t now) {
    return now > std::numeric_limits<std::int64_t>::max() - OneDay ? now : now + OneDay;
}

}  // namespace

std::optional<std::string> ParseIditText(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    text = last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    std::optional<DateTime> t = ParseNumericDate(text);
    if (!t) {
        t = ParseAsctimeDate(text);
    }
    if (!t || !IsValid(*t)) {
        return std::nullopt;
    }
    return FormatDateText(*t);
}

std::optional<std::string> DateFromVideoHeader(const ReadAtFunction& readAt, std::uint64_t size,
                                               std::int64_t now) {
    BlockReader reader(readAt, size);
    unsigned char start[12];
    if (!reader.Read(0, 8, start)) {
        return std::nullopt;
    }
    if (std::memcmp(start, "RIFF", 4) == 0) {
        if (!reader.Read(0, 12, start) || std::memcmp(start + 8, "AVI ", 4) != 0) {
            return std::nullopt;
        }
        const std::optional<std::string> text = IditText(reader);
        const std::optional<std::string> date = text ? ParseIditText(*text) : std::nullopt;
        if (!date) {
            return std::nullopt;
        }
        // The text is local time already; date texts of this one shape compare in time order.
        const std::string latest = LocalDateText(LatestCaptureTime(now));
        if (latest.empty() || *date > latest) {
            return std::nullopt;
        }
        return date;
    }
    // An ISO base media file starts with a box whose type is four printable characters; an MPEG
    // stream and other formats do not.
    if (!std::all_of(start + 4, start + 8,
                     [](unsigned char c) { return c >= 0x20 && c <= 0x7e; })) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> created = MovieCreationTime(reader);
    // 0 is what a recorder writes when it does not know the time; a clock that was never set
    // reads as the start of 1904 or of 1970.
    if (!created || *created <= SecondsFrom1904To1970) {
        return std::nullopt;
    }
    const std::uint64_t seconds = *created - SecondsFrom1904To1970;
    const std::int64_t latest = LatestCaptureTime(now);
    if (latest <= 0 || seconds > static_cast<std::uint64_t>(latest)) {
        return std::nullopt;
    }
    std::string text = LocalDateText(static_cast<std::int64_t>(seconds));
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> DateFromVideoHeader(const std::string& path, std::int64_t now) {
    const platform::ReadOnlyFile file(path);
    if (!file.IsOpen()) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> size = file.Size();
    if (!size) {
        return std::nullopt;
    }
    const ReadAtFunction readAt = [&file](void* buffer, std::size_t count, std::uint64_t offset) {
        return file.ReadAt(buffer, count, offset);
    };
    return DateFromVideoHeader(readAt, *size, now);
}

}  // namespace tessavo
