// The capture dates of a PNG file. Its chunks are walked from the signature up to the image data
// (IDAT) or the end (IEND); image data is never read. Dates come from:
// - eXIf: an Exif TIFF structure;
// - iTXt "XML:com.adobe.xmp": an XMP packet, compressed or not;
// - tEXt/zTXt/iTXt "Raw profile type exif", "... APP1", "... xmp", "... 8bim" and "... iptc":
//   the form ImageMagick writes, a newline, the profile's name, its length in bytes and then
//   its bytes as hex digits.
// ImageMagick writes its eXIf chunk after the image data, where it is not read: reaching it
// would mean reading past the image data.
// Compressed text is inflated with zlib up to a fixed size.

#include <zlib.h>

#include <algorithm>
#include <string>

#include "metadata/Bytes.h"
#include "metadata/Iptc.h"
#include "metadata/PhotoDates.h"

namespace tessavo::metadata {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view Signature = "\x89PNG\r\n\x1A\n"sv;
constexpr std::string_view ExifHeader = "Exif\0\0"sv;
constexpr std::string_view XmpApp1Prefix = "http://ns.adobe.com/xap/1.0/\0"sv;
constexpr std::string_view XmpKeyword = "XML:com.adobe.xmp";

/// Chunks before the image data: real files have a few dozen.
constexpr int MaxChunks = 1000;
/// The most text inflated or decoded from one chunk: an Exif block is at most 64 KiB, written
/// as hex it is twice that.
constexpr std::size_t MaxText = 256 * 1024;

/// Inflates a zlib stream up to MaxText bytes; as much as could be inflated when the stream is
/// damaged or cut off.
std::string Inflate(std::string_view compressed) {
    std::string out;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        return out;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    int status = Z_OK;
    while (status == Z_OK && out.size() < MaxText) {
        const std::size_t before = out.size();
        out.resize(std::min(MaxText, std::max<std::size_t>(2 * before, 16 * 1024)));
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        stream.avail_out = static_cast<uInt>(out.size() - before);
        status = inflate(&stream, Z_NO_FLUSH);
        out.resize(out.size() - stream.avail_out);
    }
    inflateEnd(&stream);
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

/// The bytes of an ImageMagick raw profile: "\n<name>\n <length>\n<hex digits, in lines>".
std::string DecodeRawProfile(std::string_view text) {
    // Past the line with the name and the blanks before the length.
    std::size_t at = text.find('\n', text.find_first_not_of("\r\n"sv));
    at = at == std::string_view::npos ? text.size() : at + 1;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
        ++at;
    }
    std::size_t length = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && length <= MaxText; ++at) {
        length = length * 10 + static_cast<std::size_t>(text[at] - '0');
    }
    length = std::min({length, MaxText, text.size() / 2});
    std::string bytes;
    bytes.reserve(length);
    int high = -1;
    for (; at < text.size() && bytes.size() < length; ++at) {
        const int digit = HexDigit(text[at]);
        if (digit < 0) {
            continue;  // line breaks between the digits
        }
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<char>(high << 4 | digit));
            high = -1;
        }
    }
    return bytes;
}

void ReadExifBlock(std::string_view block, PhotoDates& dates) {
    if (block.substr(0, ExifHeader.size()) == ExifHeader) {
        block.remove_prefix(ExifHeader.size());
    }
    ByteSource tiff(block);
    ReadTiffDates(tiff, 0, dates);
}

/// A text chunk's text by its keyword.
void ReadText(std::string_view keyword, std::string_view text, PhotoDates& dates) {
    if (keyword == XmpKeyword) {
        ReadXmpDates(text, dates);
    } else if (keyword == "Raw profile type exif"sv || keyword == "Raw profile type APP1"sv) {
        const std::string profile = DecodeRawProfile(text);
        if (std::string_view(profile).substr(0, XmpApp1Prefix.size()) == XmpApp1Prefix) {
            ReadXmpDates(std::string_view(profile).substr(XmpApp1Prefix.size()), dates);
        } else {
            ReadExifBlock(profile, dates);
        }
    } else if (keyword == "Raw profile type xmp"sv) {
        ReadXmpDates(DecodeRawProfile(text), dates);
    } else if (keyword == "Raw profile type 8bim"sv || keyword == "Raw profile type iptc"sv) {
        // The IPTC profile is the bare record, or (from some versions) a resource block.
        const std::string profile = DecodeRawProfile(text);
        if (profile.substr(0, 4) == "8BIM"sv) {
            ReadPhotoshopDates(profile, dates);
        } else {
            ReadIptcDates(profile, dates);
        }
    }
}

/// The NUL-terminated field at `at`, moving `at` past its NUL; nothing when there is no NUL.
std::optional<std::string_view> Field(std::string_view data, std::size_t& at) {
    const std::size_t end = data.find('\0', at);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view field = data.substr(at, end - at);
    at = end + 1;
    return field;
}

void ReadChunk(std::string_view type, std::string_view data, PhotoDates& dates) {
    if (type == "eXIf"sv) {
        ReadExifBlock(data, dates);
        return;
    }
    std::size_t at = 0;
    const std::optional<std::string_view> keyword = Field(data, at);
    if (!keyword) {
        return;
    }
    if (type == "tEXt"sv) {
        ReadText(*keyword, data.substr(at), dates);
    } else if (type == "zTXt"sv) {
        // A compression method byte (0: zlib), then the compressed text.
        if (at < data.size() && data[at] == 0) {
            ReadText(*keyword, Inflate(data.substr(at + 1)), dates);
        }
    } else if (type == "iTXt"sv && data.size() - at >= 2) {
        // The compression flag and method, the language tag and the translated keyword.
        const bool compressed = data[at] != 0;
        const bool zlib = data[at + 1] == 0;
        at += 2;
        if (!Field(data, at) || !Field(data, at)) {
            return;
        }
        if (!compressed) {
            ReadText(*keyword, data.substr(at), dates);
        } else if (zlib) {
            ReadText(*keyword, Inflate(data.substr(at)), dates);
        }
    }
}

}  // namespace

void ReadPngDates(ByteSource& source, PhotoDates& dates) {
    const std::optional<std::string_view> signature = source.Bytes(0, Signature.size());
    if (!signature || *signature != Signature) {
        return;
    }
    std::uint64_t at = Signature.size();
    for (int chunk = 0; chunk < MaxChunks && !dates.Complete(); ++chunk) {
        const std::optional<std::string_view> header = source.Bytes(at, 8);
        if (!header) {
            return;
        }
        const std::uint32_t length = BigEndian32(*header, 0);
        const std::string_view type = header->substr(4, 4);
        if (length > 0x7FFFFFFFu || type == "IDAT"sv || type == "IEND"sv) {
            return;
        }
        if (type == "eXIf"sv || type == "iTXt"sv || type == "tEXt"sv || type == "zTXt"sv) {
            const std::string chunkType(type);  // the header's view ends with the next read
            const std::optional<std::string_view> data =
                source.BytesUpTo(at + 8, std::min<std::size_t>(length, MaxSpan));
            if (!data) {
                return;
            }
            ReadChunk(chunkType, *data, dates);
        }
        at += 12u + length;
    }
}

}  // namespace tessavo::metadata
