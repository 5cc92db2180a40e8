#pragma once

// Small still-image files built in memory from the published layouts of their containers, for
// the metadata readers' tests: TIFF structures, JPEG streams and their segments, XMP packets,
// Photoshop/IPTC blocks, PNG chunks and RAF headers.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "metadata/ByteSource.h"
#include "metadata/PhotoDates.h"

namespace tessavo::metadata::test {

using namespace std::string_literals;

inline void Put16(std::string& out, std::uint32_t value, bool little) {
    const char b[2] = {static_cast<char>(value >> 8), static_cast<char>(value)};
    out += little ? std::string{b[1], b[0]} : std::string{b[0], b[1]};
}

inline void Put32(std::string& out, std::uint32_t value, bool little) {
    if (little) {
        Put16(out, value & 0xFFFF, true);
        Put16(out, value >> 16, true);
    } else {
        Put16(out, value >> 16, false);
        Put16(out, value & 0xFFFF, false);
    }
}

inline void Set32(std::string& out, std::size_t at, std::uint32_t value, bool little) {
    std::string bytes;
    Put32(bytes, value, little);
    out.replace(at, 4, bytes);
}

/// One IFD entry. `value` holds the value's bytes in the file's byte order (see Ascii, Long);
/// `count` is the number of values.
struct TiffEntry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::string value;
};

/// An ASCII entry with its terminating NUL.
inline TiffEntry Ascii(std::uint16_t tag, std::string_view text) {
    std::string value(text);
    value.push_back('\0');
    return {tag, 2, static_cast<std::uint32_t>(value.size()), value};
}

/// A LONG entry; `little` must match the file's byte order.
inline TiffEntry Long(std::uint16_t tag, std::uint32_t number, bool little) {
    std::string value;
    Put32(value, number, little);
    return {tag, 4, 1, value};
}

/// An UNDEFINED entry holding `bytes`.
inline TiffEntry Undefined(std::uint16_t tag, std::string_view bytes) {
    return {tag, 7, static_cast<std::uint32_t>(bytes.size()), std::string(bytes)};
}

/// Where BuildTiff puts IFD0; the Exif IFD follows it directly.
inline constexpr std::uint32_t Ifd0Offset = 8;

/// A TIFF structure: the header (`magic` in place of "*\0"/"\0*" when given), IFD0 at offset 8,
/// then, when `exif` has entries, the Exif IFD (IFD0 gets its 0x8769 pointer), then the values
/// longer than four bytes. IFD0's entries are put in the order of their tags.
inline std::string BuildTiff(bool little, std::vector<TiffEntry> ifd0,
                             const std::vector<TiffEntry>& exif = {}, std::string_view magic = {}) {
    const auto ifdSize = [](std::size_t entries) { return 2 + 12 * entries + 4; };
    const std::uint32_t exifOffset =
        Ifd0Offset + static_cast<std::uint32_t>(ifdSize(ifd0.size() + (exif.empty() ? 0 : 1)));
    if (!exif.empty()) {
        ifd0.push_back(Long(0x8769, exifOffset, little));
    }
    // Entries in ascending order of their tags, as readers expect.
    const auto byTag = [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; };
    std::stable_sort(ifd0.begin(), ifd0.end(), byTag);
    std::string out = little ? "II"s : "MM"s;
    if (magic.empty()) {
        Put16(out, 42, little);
    } else {
        out += magic;
    }
    Put32(out, Ifd0Offset, little);
    std::uint32_t dataAt =
        exifOffset + static_cast<std::uint32_t>(exif.empty() ? 0 : ifdSize(exif.size()));
    std::string data;
    const std::vector<TiffEntry>* const ifds[] = {&ifd0, &exif};
    for (const std::vector<TiffEntry>* ifd : ifds) {
        if (ifd->empty()) {
            continue;
        }
        Put16(out, static_cast<std::uint32_t>(ifd->size()), little);
        for (const TiffEntry& entry : *ifd) {
            Put16(out, entry.tag, little);
            Put16(out, entry.type, little);
            Put32(out, entry.count, little);
            if (entry.value.size() <= 4) {
                out += entry.value + std::string(4 - entry.value.size(), '\0');
            } else {
                Put32(out, dataAt + static_cast<std::uint32_t>(data.size()), little);
                data += entry.value;
                if (data.size() % 2 != 0) {
                    data.push_back('\0');
                }
            }
        }
        Put32(out, 0, little);  // no next IFD
    }
    return out + data;
}

/// A JPEG marker segment: FF, the marker, the length, the data.
inline std::string Segment(unsigned char marker, std::string_view data) {
    std::string out{'\xFF', static_cast<char>(marker)};
    Put16(out, static_cast<std::uint32_t>(data.size() + 2), false);
    return out + std::string(data);
}

inline std::string ExifSegment(std::string_view tiff) {
    return Segment(0xE1, "Exif\0\0"s + std::string(tiff));
}

inline std::string XmpSegment(std::string_view xmp) {
    return Segment(0xE1, "http://ns.adobe.com/xap/1.0/\0"s + std::string(xmp));
}

/// A JPEG stream: SOI, JFIF APP0, the segments, then a tiny frame and its scan, EOI.
inline std::string BuildJpeg(const std::vector<std::string>& segments) {
    std::string out = "\xFF\xD8"s + Segment(0xE0, "JFIF\0\x01\x01\0\0\x01\0\x01\0\0"s);
    for (const std::string& segment : segments) {
        out += segment;
    }
    out += Segment(0xC0, "\x08\0\x01\0\x01\x01\x01\x11\0"s);
    out += Segment(0xDA, "\x01\x01\0\0\x3F\0"s);
    return out + "\x12\x34\xFF\xD9"s;
}

/// An XMP packet with one rdf:Description holding `properties` (attributes or elements: the
/// text is placed inside the start tag when it starts with a blank, else as its content).
inline std::string XmpPacket(std::string_view properties) {
    std::string description =
        "<rdf:Description rdf:about=\"\"\n"
        "    xmlns:exif=\"http://ns.adobe.com/exif/1.0/\"\n"
        "    xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\"\n"
        "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"";
    if (!properties.empty() && properties.front() == ' ') {
        description += std::string(properties) + "/>";
    } else {
        description += ">" + std::string(properties) + "</rdf:Description>";
    }
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n" +
           description +
           "\n</rdf:RDF>\n</x:xmpmeta>\n"
           "<?xpacket end=\"w\"?>";
}

/// An IPTC-IIM dataset: 0x1C, record, dataset, length, data.
inline std::string IptcDataset(unsigned char record, unsigned char dataset, std::string_view data) {
    std::string out{'\x1C', static_cast<char>(record), static_cast<char>(dataset)};
    Put16(out, static_cast<std::uint32_t>(data.size()), false);
    return out + std::string(data);
}

/// A Photoshop image resource block: "8BIM", id, Pascal name padded to even, size, data padded.
inline std::string PhotoshopResource(std::uint16_t id, std::string_view data,
                                     std::string_view name = {}) {
    std::string out = "8BIM";
    Put16(out, id, false);
    out.push_back(static_cast<char>(name.size()));
    out += name;
    if ((name.size() + 1) % 2 != 0) {
        out.push_back('\0');
    }
    Put32(out, static_cast<std::uint32_t>(data.size()), false);
    out += data;
    if (data.size() % 2 != 0) {
        out.push_back('\0');
    }
    return out;
}

/// An APP13 segment holding `resources`.
inline std::string PhotoshopSegment(std::string_view resources) {
    return Segment(0xED, "Photoshop 3.0\0"s + std::string(resources));
}

inline std::uint32_t Crc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

/// A PNG chunk: length, type, data, CRC.
inline std::string PngChunk(std::string_view type, std::string_view data) {
    std::string out;
    Put32(out, static_cast<std::uint32_t>(data.size()), false);
    const std::string body = std::string(type) + std::string(data);
    out += body;
    Put32(out, Crc32(body), false);
    return out;
}

/// A zlib stream of `data` in stored (uncompressed) deflate blocks.
inline std::string ZlibStored(std::string_view data) {
    std::string out = "\x78\x01"s;
    std::size_t at = 0;
    do {
        const std::size_t size = std::min<std::size_t>(data.size() - at, 65535);
        out.push_back(at + size == data.size() ? '\x01' : '\x00');
        Put16(out, static_cast<std::uint32_t>(size), true);
        Put16(out, static_cast<std::uint32_t>(~size & 0xFFFF), true);
        out += data.substr(at, size);
        at += size;
    } while (at < data.size());
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const char c : data) {
        a = (a + static_cast<unsigned char>(c)) % 65521;
        b = (b + a) % 65521;
    }
    Put32(out, b << 16 | a, false);
    return out;
}

/// ImageMagick's text form of a raw profile: "\n<name>\n<length>\n" and the bytes in hex lines.
inline std::string RawProfileText(std::string_view name, std::string_view bytes) {
    std::string out = "\n" + std::string(name) + "\n" + std::to_string(bytes.size());
    static constexpr char Hex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 36 == 0) {
            out.push_back('\n');
        }
        out.push_back(Hex[static_cast<unsigned char>(bytes[i]) >> 4]);
        out.push_back(Hex[static_cast<unsigned char>(bytes[i]) & 15]);
    }
    return out + "\n";
}

/// A PNG file: signature, a 1x1 grey IHDR, the chunks, one IDAT and IEND.
inline std::string BuildPng(const std::vector<std::string>& chunks) {
    std::string out = "\x89PNG\r\n\x1A\n"s;
    out += PngChunk("IHDR", "\0\0\0\x01\0\0\0\x01\x08\0\0\0\0"s);
    for (const std::string& chunk : chunks) {
        out += chunk;
    }
    out += PngChunk("IDAT", ZlibStored("\0\0"s));
    return out + PngChunk("IEND", "");
}

/// A RAF file: the header with the embedded JPEG's offset and length at 84, the JPEG at
/// `jpegOffset`.
inline std::string BuildRaf(std::string_view jpeg, std::uint32_t jpegOffset = 148) {
    std::string out = "FUJIFILMCCD-RAW 0201FF383501";
    out.resize(84, '\0');
    Put32(out, jpegOffset, false);
    Put32(out, static_cast<std::uint32_t>(jpeg.size()), false);
    out.resize(jpegOffset, '\0');
    return out + std::string(jpeg);
}

/// The dates a table's row expects: the fields it does not name are expected empty.
struct ExpectedDates {
    std::string ExifOriginal{};
    std::string ExifDigitized{};
    std::string XmpOriginal{};
    std::string XmpContentCreated{};
    std::string IptcCreated{};
    std::string XmpCreate{};
};

inline void ExpectDates(const PhotoDates& dates, const ExpectedDates& expected,
                        std::string_view row) {
    EXPECT_EQ(dates.ExifOriginal, expected.ExifOriginal) << row;
    EXPECT_EQ(dates.ExifDigitized, expected.ExifDigitized) << row;
    EXPECT_EQ(dates.XmpOriginal, expected.XmpOriginal) << row;
    EXPECT_EQ(dates.XmpContentCreated, expected.XmpContentCreated) << row;
    EXPECT_EQ(dates.IptcCreated, expected.IptcCreated) << row;
    EXPECT_EQ(dates.XmpCreate, expected.XmpCreate) << row;
}

/// A file as the engine gives it to the readers: its first `headSize` bytes in memory and the
/// rest through reads, with the photo's budget of reads. `file` must outlive the source.
inline ByteSource HeadSource(const std::string& file, std::size_t headSize = 10000) {
    const auto readAt = [&file](void* buffer, std::size_t count, std::uint64_t offset) {
        if (offset >= file.size()) {
            return std::int64_t{0};
        }
        const std::size_t n = std::min<std::size_t>(count, file.size() - offset);
        file.copy(static_cast<char*>(buffer), n, static_cast<std::size_t>(offset));
        return static_cast<std::int64_t>(n);
    };
    return ByteSource(std::string_view(file).substr(0, headSize), file.size(), readAt,
                      PhotoExtraReads);
}

}  // namespace tessavo::metadata::test
