#pragma once

// Builders of small container files for the metadata tests, byte for byte as the published
// layouts have them: ISO base media boxes (movies, HEIF, CR3), RIFF chunks (AVI, WebP), EBML
// elements (Matroska) and transport stream packets (AVCHD); and the two ways the tests read
// them: from a file as the engine does, or from bytes in memory.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/CaptureDate.h"
#include "metadata/ByteSource.h"
#include "metadata/MetadataDate.h"
#include "platform/FileSystem.h"

namespace tessavo::test {

/// Seconds from 1904-01-01, the clock of ISO base media, to the Unix epoch.
inline constexpr std::int64_t SecondsFrom1904 = 2082844800;

// The video tests run with TZ=UTC; "now" is 2024-01-01 00:00:00 UTC, the capture time
// 2012-05-04 21:49:19 UTC.
inline constexpr std::int64_t Now = 1704067200;
inline constexpr std::int64_t Taken = 1336168159;
inline const std::string TakenText = "2012:05:04 21:49:19";

inline std::string BigEndian(std::uint64_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
    return out;
}

inline std::string LittleEndian32(std::uint32_t value) {
    std::string out;
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
    return out;
}

/// A box with a 32-bit size field of `size` (whatever the content really takes).
inline std::string RawBox(std::uint32_t size, std::string_view type, const std::string& content) {
    return BigEndian(size, 4) + std::string(type) + content;
}

/// A box with the right 32-bit size.
inline std::string Box(std::string_view type, const std::string& content) {
    return RawBox(static_cast<std::uint32_t>(8 + content.size()), type, content);
}

/// A box with a 64-bit size of `size` (size field 1).
inline std::string RawLargeBox(std::uint64_t size, std::string_view type,
                               const std::string& content) {
    return BigEndian(1, 4) + std::string(type) + BigEndian(size, 8) + content;
}

/// A box with the right 64-bit size.
inline std::string LargeBox(std::string_view type, const std::string& content) {
    return RawLargeBox(16 + content.size(), type, content);
}

inline std::string Ftyp() {
    return Box("ftyp", "isom" + BigEndian(512, 4) + "isomiso2avc1mp41");
}

inline std::string Mdat(std::size_t size) {
    return Box("mdat", std::string(size, '\x55'));
}

/// A movie header box of `version` (0: 32-bit times, 1: 64-bit times) created at `created`
/// seconds since 1904, `milliseconds` long, with the rest of its fields as a recorder writes
/// them.
inline std::string Mvhd(int version, std::uint64_t created, std::uint64_t milliseconds = 5000) {
    const int width = version == 1 ? 8 : 4;
    std::string content(1, static_cast<char>(version));
    content += std::string(3, '\0');
    content += BigEndian(created, width) + BigEndian(created, width);  // creation, modification
    content += BigEndian(1000, 4) + BigEndian(milliseconds, width);    // time scale, duration
    content += BigEndian(0x00010000, 4) + BigEndian(0x0100, 2);        // rate, volume
    content += std::string(70, '\0') + BigEndian(2, 4);                // matrix..., next track
    return Box("mvhd", content);
}

/// A `moov` box with a movie header created at `unixTime` and one empty track.
inline std::string Moov(std::int64_t unixTime, int version = 0, std::uint64_t milliseconds = 5000) {
    return Box("moov",
               Mvhd(version, static_cast<std::uint64_t>(unixTime + SecondsFrom1904), milliseconds) +
                   Box("trak", Box("tkhd", std::string(84, '\0'))));
}

/// A RIFF chunk, padded to an even length.
inline std::string Chunk(std::string_view id, const std::string& data) {
    std::string out =
        std::string(id) + LittleEndian32(static_cast<std::uint32_t>(data.size())) + data;
    if (data.size() % 2 != 0) {
        out.push_back('\0');
    }
    return out;
}

inline std::string List(std::string_view type, const std::string& children) {
    return Chunk("LIST", std::string(type) + children);
}

/// The main header and one stream list, as they start the header list of an AVI file.
inline std::string AviHeaders() {
    return Chunk("avih", std::string(56, '\0')) +
           List("strl",
                Chunk("strh", std::string(56, '\0')) + Chunk("strf", std::string(40, '\0')));
}

/// An AVI file with `hdrlChildren` in its header list, then `more` chunks and a little media data.
inline std::string Avi(const std::string& hdrlChildren, const std::string& more = "") {
    const std::string body =
        List("hdrl", hdrlChildren) + more + List("movi", Chunk("00dc", "frame"));
    return "RIFF" + LittleEndian32(static_cast<std::uint32_t>(4 + body.size())) + "AVI " + body;
}

/// A full box: version, 24 bits of flags, then `content`.
inline std::string FullBox(std::string_view type, int version, const std::string& content) {
    return Box(type, std::string(1, static_cast<char>(version)) + std::string(3, '\0') + content);
}

/// A QuickTime metadata box (without version and flags, as phones write it; with them when
/// `fullBox`) holding `items` as key names and UTF-8 values, with a handler of type `handler`.
inline std::string QuickTimeMeta(const std::vector<std::pair<std::string, std::string>>& items,
                                 bool fullBox = false, std::string_view handler = "mdta") {
    std::string keys = BigEndian(items.size(), 4);
    std::string list;
    for (std::size_t i = 0; i < items.size(); ++i) {
        keys += BigEndian(8 + items[i].first.size(), 4) + "mdta" + items[i].first;
        const std::string data = Box("data", BigEndian(1, 4) + BigEndian(0, 4) + items[i].second);
        list += Box(BigEndian(i + 1, 4), data);
    }
    const std::string children =
        FullBox("hdlr", 0, BigEndian(0, 4) + std::string(handler) + std::string(13, '\0')) +
        FullBox("keys", 0, keys) + Box("ilst", list);
    return fullBox ? FullBox("meta", 0, children) : Box("meta", children);
}

/// A `moov` box with a movie header created at `unixTime`, one track, then `more` boxes.
inline std::string MoovWith(std::int64_t unixTime, const std::string& more) {
    return Box("moov", Mvhd(0, static_cast<std::uint64_t>(unixTime + SecondsFrom1904)) +
                           Box("trak", Box("tkhd", std::string(84, '\0'))) + more);
}

/// A little-endian TIFF structure with one IFD entry, Make, whose value is `marker`: enough to
/// tell which block a reader was handed.
inline std::string Tiff(char marker) {
    const std::string header("II*\0\x08\0\0\0", 8);
    const std::string entry("\x0f\x01\x02\0\x02\0\0\0", 8);
    return header + "\x01" + '\0' + entry + marker + std::string(3, '\0') + std::string(4, '\0');
}

/// An `infe` item info entry of version 2 or 3.
inline std::string Infe(int version, std::uint32_t id, std::string_view type,
                        std::string_view contentType = "") {
    std::string content = BigEndian(id, version == 2 ? 2 : 4) + BigEndian(0, 2) + std::string(type);
    content += std::string("name") + '\0';
    if (type == "mime") {
        content += std::string(contentType) + '\0';
    }
    return FullBox("infe", version, content);
}

/// One item of an `iloc` box: its id, construction method, base offset and extents.
struct IlocItem {
    std::uint32_t Id = 0;
    int Method = 0;
    std::uint64_t Base = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> Extents;  // offset, length
    /// 0: this file.
    std::uint16_t DataReference = 0;
};

/// An `iloc` box of `version` with fields of the given widths in bytes (0, 4 or 8).
inline std::string Iloc(int version, int offsetWidth, int lengthWidth, int baseWidth,
                        int indexWidth, const std::vector<IlocItem>& items) {
    std::string content(1, static_cast<char>(offsetWidth << 4 | lengthWidth));
    content.push_back(static_cast<char>(baseWidth << 4 | (version == 0 ? 0 : indexWidth)));
    content += BigEndian(items.size(), version < 2 ? 2 : 4);
    for (const IlocItem& item : items) {
        content += BigEndian(item.Id, version < 2 ? 2 : 4);
        if (version > 0) {
            content += BigEndian(static_cast<std::uint64_t>(item.Method), 2);
        }
        content += BigEndian(item.DataReference, 2) + BigEndian(item.Base, baseWidth);
        content += BigEndian(item.Extents.size(), 2);
        std::uint64_t index = 1;
        for (const auto& [offset, length] : item.Extents) {
            if (version > 0) {
                content += BigEndian(index++, indexWidth);
            }
            content += BigEndian(offset, offsetWidth) + BigEndian(length, lengthWidth);
        }
    }
    return FullBox("iloc", version, content);
}

/// A RIFF file of `form` holding `chunks`.
inline std::string Riff(std::string_view form, const std::string& chunks) {
    return "RIFF" + LittleEndian32(static_cast<std::uint32_t>(4 + chunks.size())) +
           std::string(form) + chunks;
}

/// An EBML variable-length size: 1 byte below 127, else 8 bytes; `~0ull` writes "unknown".
inline std::string EbmlSize(std::uint64_t size) {
    if (size == ~0ull) {
        return "\x01\xff\xff\xff\xff\xff\xff\xff";
    }
    if (size < 127) {
        return std::string(1, static_cast<char>(0x80 | size));
    }
    return "\x01" + BigEndian(size, 7);
}

/// An EBML element: its id as written (with its length marker), its size, its data.
inline std::string Ebml(std::uint32_t id, const std::string& data, bool unknownSize = false) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        if ((id >> shift) != 0) {
            out.push_back(static_cast<char>(id >> shift & 0xff));
        }
    }
    return out + EbmlSize(unknownSize ? ~0ull : data.size()) + data;
}

/// The EBML header of a WebM file.
inline std::string EbmlHeader() {
    return Ebml(0x1A45DFA3, Ebml(0x4286, "\x01") + Ebml(0x4282, "webm"));
}

/// A segment Info element with a time scale and, unless it is nothing, a DateUTC.
inline std::string MatroskaInfo(std::optional<std::int64_t> nanosecondsSince2001) {
    std::string data = Ebml(0x2AD7B1, BigEndian(1000000, 3));
    if (nanosecondsSince2001) {
        data += Ebml(0x4461, BigEndian(static_cast<std::uint64_t>(*nanosecondsSince2001), 8));
    }
    return Ebml(0x1549A966, data);
}

/// The SEI user data of an AVCHD camera: the MDPM block with the recording time in BCD digits
/// (tag 0x18: time zone, century, year, month; tag 0x19: day, hour, minute, second) and one
/// more entry, as the escaped bytes of an H.264 SEI NAL unit.
inline std::string MdpmSei(const std::string& yearMonth, const std::string& dayTime) {
    std::string block("\x17\xee\x8c\x60\xf8\x4d\x11\xd9\x8c\xd6\x08\x00\x20\x0c\x9a\x66MDPM", 20);
    block +=
        "\x03" + ("\x18" + yearMonth) + ("\x19" + dayTime) + std::string("\xe0\x01\x02\x03\x04");
    std::string escaped;
    int zeros = 0;
    for (const char c : block) {
        if (zeros >= 2 && static_cast<unsigned char>(c) <= 3) {
            escaped.push_back('\x03');
            zeros = 0;
        }
        zeros = c == 0 ? zeros + 1 : 0;
        escaped.push_back(c);
    }
    // Start code, NAL type 6 (SEI), payload type 5 (unregistered user data), payload size.
    return std::string("\0\0\0\x01\x06\x05", 6) + static_cast<char>(block.size()) + escaped +
           "\x80";
}

/// Transport stream packets of stream `pid` carrying `payload` (the last one padded), each
/// preceded by a 4-byte time code when `timeCoded` (M2TS).
inline std::string TsPackets(unsigned pid, const std::string& payload, bool timeCoded) {
    std::string out;
    for (std::size_t at = 0; at < payload.size(); at += 184) {
        if (timeCoded) {
            out += std::string("\x00\x12\x34\x56", 4);
        }
        std::string packet = "\x47";
        packet.push_back(static_cast<char>((at == 0 ? 0x40 : 0) | (pid >> 8 & 0x1f)));
        packet.push_back(static_cast<char>(pid & 0xff));
        packet.push_back('\x10');
        packet += payload.substr(at, 184);
        packet.resize(188, '\xff');
        out += packet;
    }
    return out;
}

/// An AVCHD stream: the program association and program map tables (one program, its H.264
/// video on stream 0x1011), then the video stream, whose first PES packet holds an access
/// unit delimiter, `sei` (crossing a packet boundary) and a little slice data.
inline std::string AvchdStream(const std::string& sei, bool timeCoded) {
    const std::string pat("\0\0\xb0\x0d\0\x01\xc1\0\0\0\x01\xe1\0\0\0\0\0", 17);
    const std::string pmt("\0\x02\xb0\x12\0\x01\xc1\0\0\xf0\x11\xf0\0\x1b\xf0\x11\xf0\0\0\0\0\0",
                          22);
    const std::string pes = std::string("\0\0\x01\xe0\0\0\x80\x80\x05\x21\0\x01\0\x01", 14) +
                            std::string("\0\0\0\x01\x09\xf0", 6) + std::string(150, '\x11') + sei +
                            std::string("\0\0\0\x01\x65", 5) + std::string(300, '\x22');
    return TsPackets(0, pat, timeCoded) + TsPackets(0x100, pmt, timeCoded) +
           TsPackets(0x1011, pes, timeCoded);
}

/// What the engine's dating of a video gives for a file: its first HeadLimit bytes as the
/// head, the rest through at most VideoExtraReads reads.
struct HeaderDate {
    std::optional<std::string> Date;
    int Reads = 0;
};

inline HeaderDate VideoHeaderDateOfFile(const std::string& path, std::int64_t now, bool extended) {
    const platform::ReadOnlyFile file(path);
    const std::string head = ReadFileHead(file, HeadLimit);
    metadata::ByteSource source(
        head, file.Size().value_or(0),
        [&file](void* buffer, std::size_t count, std::uint64_t offset) {
            return file.ReadAt(buffer, count, offset);
        },
        metadata::VideoExtraReads, metadata::VideoBlockSize);
    const std::optional<std::string> date = metadata::VideoHeaderDate(source, now, extended);
    return {date, source.ReadsMade()};
}

/// A source over `bytes` that holds only their first `headSize` bytes and reaches the rest
/// through at most `budget` reads. `bytes` must outlive it.
inline metadata::ByteSource SourceOver(const std::string& bytes, int budget,
                                       std::size_t headSize = HeadLimit) {
    return metadata::ByteSource(
        std::string_view(bytes).substr(0, std::min(headSize, bytes.size())), bytes.size(),
        [&bytes](void* buffer, std::size_t count, std::uint64_t offset) -> std::int64_t {
            const std::size_t n =
                offset >= bytes.size() ? 0 : std::min<std::size_t>(count, bytes.size() - offset);
            std::memcpy(buffer, bytes.data() + offset, n);
            return static_cast<std::int64_t>(n);
        },
        budget);
}

}  // namespace tessavo::test
