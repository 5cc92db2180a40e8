// The still images in ISO boxes: a HEIF file's Exif and XMP items, a CR3 file's CMT boxes. Each
// is found by its boxes and handed on to the TIFF or XMP reader.

#include <algorithm>
#include <cstring>
#include <limits>

#include "metadata/Bytes.h"
#include "metadata/IsoBoxes.h"
#include "metadata/PhotoDates.h"

namespace tessavo::metadata {
namespace {

using namespace std::string_view_literals;

// Canon's box in moov that holds the CMT boxes.
constexpr std::string_view CanonUuid =
    "\x85\xc0\xb6\x87\x82\x0f\x11\xe0\x81\x11\xf4\xce\x46\x2b\x6a\x48"sv;

/// The content of `box` (at most MaxSpan bytes of it), copied: the item boxes are read from
/// memory while the source serves the walk.
std::string ContentOf(ByteSource& source, const IsoBox& box) {
    const std::optional<std::string_view> bytes = source.BytesUpTo(
        box.Content,
        static_cast<std::size_t>(std::min<std::uint64_t>(box.End - box.Content, MaxSpan)));
    return bytes ? std::string(*bytes) : std::string();
}

/// Reads big-endian fields of 0 to 8 bytes off the front of in-memory box content.
class FieldReader {
public:
    explicit FieldReader(std::string_view bytes) : m_bytes(bytes) {}

    std::size_t Left() const { return m_bytes.size() - m_at; }

    /// The next `width` bytes as a number (0 for width 0); false when they are not there.
    bool Read(unsigned width, std::uint64_t& value) {
        if (width > 8 || width > Left()) {
            return false;
        }
        value = 0;
        for (unsigned i = 0; i < width; ++i) {
            value = value << 8 | static_cast<unsigned char>(m_bytes[m_at++]);
        }
        return true;
    }

    /// The text up to the next zero byte, which is passed over; false when there is none.
    bool ReadText(std::string_view& text) {
        const std::size_t zero = m_bytes.find('\0', m_at);
        if (zero == std::string_view::npos) {
            return false;
        }
        text = m_bytes.substr(m_at, zero - m_at);
        m_at = zero + 1;
        return true;
    }

private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
};

struct ItemIds {
    std::optional<std::uint64_t> Exif;
    std::optional<std::uint64_t> Xmp;
};

/// An item info entry `infe` of version 2 or 3: item id (16 or 32 bits), protection index,
/// item type, name, and for a 'mime' item its content type. Earlier versions name no type.
void ReadItemInfo(std::string_view content, ItemIds& ids) {
    FieldReader fields(content);
    std::uint64_t version = 0;
    std::uint64_t id = 0;
    std::uint64_t ignored = 0;
    std::uint64_t type = 0;
    std::string_view name;
    if (!fields.Read(1, version) || (version != 2 && version != 3) || !fields.Read(3, ignored) ||
        !fields.Read(version == 2 ? 2 : 4, id) || !fields.Read(2, ignored) ||
        !fields.Read(4, type) || !fields.ReadText(name)) {
        return;
    }
    std::string_view contentType;
    if (type == FourCc("Exif") && !ids.Exif) {
        ids.Exif = id;
    } else if (type == FourCc("mime") && !ids.Xmp && fields.ReadText(contentType) &&
               contentType == "application/rdf+xml") {
        ids.Xmp = id;
    }
}

/// The ids of the Exif and XMP items named in the content of an `iinf` box: version and flags,
/// an entry count (16 bits in version 0, else 32), then the `infe` boxes.
ItemIds MetadataItemIds(std::string_view infos) {
    ItemIds ids;
    if (infos.size() < 4) {
        return ids;
    }
    // The entry count is not needed: the boxes that are there are walked, no more.
    std::size_t at = infos[0] == 0 ? 6 : 8;
    while (at <= infos.size() && infos.size() - at >= 8) {
        const std::uint32_t size = BigEndian32(infos, at);
        if (size < 8 || size > infos.size() - at) {
            break;
        }
        if (BigEndian32(infos, at + 4) == FourCc("infe")) {
            ReadItemInfo(infos.substr(at + 8, size - 8), ids);
        }
        at += size;
    }
    return ids;
}

/// Where an item lies in the file, from its construction method (0: in the file, 1: in the
/// `idat` box), base offset and first extent; nothing when that is outside the data.
std::optional<ByteRange> ItemRange(std::uint64_t method, std::uint64_t base, std::uint64_t offset,
                                   std::uint64_t length, const std::optional<IsoBox>& data,
                                   std::uint64_t size) {
    std::uint64_t start = 0;
    std::uint64_t end = size;
    if (method == 1) {
        if (!data) {
            return std::nullopt;
        }
        start = data->Content;
        end = data->End;
    } else if (method != 0) {
        return std::nullopt;
    }
    constexpr std::uint64_t Max = std::numeric_limits<std::uint64_t>::max();
    if (base > Max - start || offset > Max - start - base) {
        return std::nullopt;
    }
    start += base + offset;
    if (start >= end) {
        return std::nullopt;
    }
    // Length 0 means the rest of the data.
    return ByteRange{start, length == 0 ? end - start : std::min(length, end - start)};
}

/// Finds the items of `ids` in the content of an `iloc` box (versions 0 to 2).
HeifItems LocateItems(std::string_view locations, const ItemIds& ids,
                      const std::optional<IsoBox>& data, std::uint64_t size) {
    HeifItems items;
    FieldReader fields(locations);
    std::uint64_t version = 0;
    std::uint64_t ignored = 0;
    std::uint64_t widths = 0;
    std::uint64_t count = 0;
    if (!fields.Read(1, version) || version > 2 || !fields.Read(3, ignored) ||
        !fields.Read(2, widths) || !fields.Read(version < 2 ? 2 : 4, count)) {
        return items;
    }
    const auto offsetWidth = static_cast<unsigned>(widths >> 12 & 15);
    const auto lengthWidth = static_cast<unsigned>(widths >> 8 & 15);
    const auto baseWidth = static_cast<unsigned>(widths >> 4 & 15);
    const auto indexWidth = version == 0 ? 0u : static_cast<unsigned>(widths & 15);
    const auto valid = [](unsigned width) { return width == 0 || width == 4 || width == 8; };
    if (!valid(offsetWidth) || !valid(lengthWidth) || !valid(baseWidth) || !valid(indexWidth)) {
        return items;
    }
    const std::size_t extentWidth = indexWidth + offsetWidth + lengthWidth;
    // Each item takes at least 6 bytes, so the loop ends with the box whatever the count says.
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint64_t id = 0;
        std::uint64_t method = 0;
        std::uint64_t reference = 0;
        std::uint64_t base = 0;
        std::uint64_t extents = 0;
        if (!fields.Read(version < 2 ? 2 : 4, id) || (version > 0 && !fields.Read(2, method)) ||
            !fields.Read(2, reference) || !fields.Read(baseWidth, base) ||
            !fields.Read(2, extents) || extents * extentWidth > fields.Left()) {
            return items;
        }
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
        for (std::uint64_t e = 0; e < extents && extentWidth > 0; ++e) {
            std::uint64_t o = 0;
            std::uint64_t l = 0;
            fields.Read(indexWidth, ignored);
            fields.Read(offsetWidth, o);
            fields.Read(lengthWidth, l);
            if (e == 0) {
                offset = o;
                length = l;
            }
        }
        // Data reference 0 is this file; another one is a file elsewhere.
        if (reference != 0 || extents == 0) {
            continue;
        }
        if (ids.Exif && id == *ids.Exif && !items.Exif) {
            items.Exif = ItemRange(method & 15, base, offset, length, data, size);
        } else if (ids.Xmp && id == *ids.Xmp && !items.Xmp) {
            items.Xmp = ItemRange(method & 15, base, offset, length, data, size);
        }
    }
    return items;
}

}  // namespace

HeifItems FindHeifItems(ByteSource& source) {
    IsoBoxWalker walker(source);
    const std::optional<IsoBox> meta = walker.FindBox(0, source.Size(), FourCc("meta"));
    if (!meta) {
        return {};
    }
    std::optional<IsoBox> infos;
    std::optional<IsoBox> locations;
    std::optional<IsoBox> data;
    walker.ForEachBox(walker.MetaChildren(*meta), meta->End, [&](const IsoBox& box) {
        if (box.Type == FourCc("iinf")) {
            infos = box;
        } else if (box.Type == FourCc("iloc")) {
            locations = box;
        } else if (box.Type == FourCc("idat")) {
            data = box;
        }
        return true;
    });
    if (!infos || !locations) {
        return {};
    }
    const ItemIds ids = MetadataItemIds(ContentOf(source, *infos));
    if (!ids.Exif && !ids.Xmp) {
        return {};
    }
    return LocateItems(ContentOf(source, *locations), ids, data, source.Size());
}

std::optional<std::uint64_t> ExifItemTiff(ByteSource& source, const ByteRange& item) {
    const std::optional<std::string_view> prefix =
        item.Length < 4 ? std::nullopt : source.Bytes(item.Offset, 4);
    if (!prefix) {
        return std::nullopt;
    }
    const std::uint32_t skip = BigEndian32(*prefix);
    if (skip > item.Length - 4) {
        return std::nullopt;
    }
    std::uint64_t tiff = item.Offset + 4 + skip;
    if (skip == 0 && item.Length - 4 >= 6 && source.Bytes(tiff, 6) == "Exif\0\0"sv) {
        tiff += 6;
    }
    return tiff;
}

Cr3Tiffs FindCr3Tiffs(ByteSource& source) {
    Cr3Tiffs tiffs;
    IsoBoxWalker walker(source);
    const std::optional<IsoBox> movie = walker.FindBox(0, source.Size(), FourCc("moov"));
    if (!movie) {
        return tiffs;
    }
    std::optional<IsoBox> canon;
    walker.ForEachBox(movie->Content, movie->End, [&](const IsoBox& box) {
        if (box.Type == FourCc("uuid") && box.End - box.Content >= 16 &&
            source.Bytes(box.Content, 16) == CanonUuid) {
            canon = box;
        }
        return !canon;
    });
    if (!canon) {
        return tiffs;
    }
    walker.ForEachBox(canon->Content + 16, canon->End, [&](const IsoBox& box) {
        if (box.Type == FourCc("CMT1")) {
            tiffs.Cmt1 = box.Content;
        } else if (box.Type == FourCc("CMT2")) {
            tiffs.Cmt2 = box.Content;
        }
        return !(tiffs.Cmt1 && tiffs.Cmt2);
    });
    return tiffs;
}

void ReadIsoPhotoDates(ByteSource& source, PhotoDates& dates) {
    const std::optional<std::string_view> brand = source.Bytes(8, 4);
    if (brand && *brand == "crx ") {
        const Cr3Tiffs tiffs = FindCr3Tiffs(source);
        for (const std::optional<std::uint64_t>& tiff : {tiffs.Cmt2, tiffs.Cmt1}) {
            if (tiff) {
                ReadTiffDates(source, *tiff, dates);
            }
        }
        return;
    }
    const HeifItems items = FindHeifItems(source);
    if (items.Exif) {
        if (const std::optional<std::uint64_t> tiff = ExifItemTiff(source, *items.Exif)) {
            ReadTiffDates(source, *tiff, dates);
        }
    }
    if (items.Xmp) {
        const std::optional<std::string_view> xmp = source.BytesUpTo(
            items.Xmp->Offset,
            static_cast<std::size_t>(std::min<std::uint64_t>(items.Xmp->Length, MaxSpan)));
        if (xmp) {
            ReadXmpDates(*xmp, dates);
        }
    }
}

}  // namespace tessavo::metadata
