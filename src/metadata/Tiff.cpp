// The capture dates of a TIFF structure: a TIFF file, a TIFF-based raw file, or the Exif block
// of a JPEG, PNG or HEIF file. IFD0 is read, then the Exif IFD it points to; the dates are
// DateTimeOriginal and DateTimeDigitized wherever they stand, those of the Exif IFD (their
// standard place) before those some scanners write into IFD0. IFD0's DateTime (0x0132) is the
// time of the last change and is deliberately not read. An XMP packet (0x02BC) or IPTC record
// (0x83BB) stored in IFD0 is read when no original date was found.
//
// Every offset and count comes from the file: an IFD is read only once, only a few are read at
// all, and a value is read only where it lies within the data.

#include <algorithm>
#include <array>

#include "metadata/Bytes.h"
#include "metadata/DateValue.h"
#include "metadata/Iptc.h"
#include "metadata/PhotoDates.h"

namespace tessavo::metadata {
namespace {

constexpr std::uint16_t XmpTag = 0x02BC;
constexpr std::uint16_t IptcTag = 0x83BB;
constexpr std::uint16_t ExifIfdTag = 0x8769;
constexpr std::uint16_t DateTimeOriginalTag = 0x9003;
constexpr std::uint16_t DateTimeDigitizedTag = 0x9004;

/// More entries than any real IFD holds: the IFD is damaged and is not read.
constexpr std::uint16_t MaxEntries = 1000;
/// IFD0, its Exif IFD, and room for a writer that chains one more.
constexpr int MaxIfds = 4;
/// A date is 20 bytes; a longer value is read only this far.
constexpr std::size_t MaxDateBytes = 64;
constexpr std::size_t EntrySize = 12;

struct ByteOrder {
    bool little = true;
    std::uint16_t Get16(std::string_view bytes, std::size_t at) const {
        return little ? LittleEndian16(bytes, at) : BigEndian16(bytes, at);
    }
    std::uint32_t Get32(std::string_view bytes, std::size_t at) const {
        return little ? LittleEndian32(bytes, at) : BigEndian32(bytes, at);
    }
};

/// Bytes per value of a TIFF field type; 0 for an unknown type.
std::uint64_t TypeSize(std::uint16_t type) {
    switch (type) {
        case 1:  // BYTE
        case 2:  // ASCII
        case 6:  // SBYTE
        case 7:  // UNDEFINED
            return 1;
        case 3:  // SHORT
        case 8:  // SSHORT
            return 2;
        case 4:   // LONG
        case 9:   // SLONG
        case 11:  // FLOAT
        case 13:  // IFD
            return 4;
        case 5:   // RATIONAL
        case 10:  // SRATIONAL
        case 12:  // DOUBLE
            return 8;
        default:
            return 0;
    }
}

/// Where an entry's value lies in the source and how many bytes it has. A value of up to four
/// bytes lies in the entry itself.
struct ValueRef {
    std::uint64_t at = 0;
    std::uint64_t size = 0;
    bool present = false;
};

/// What one IFD holds of interest.
struct IfdFindings {
    std::uint32_t exifIfd = 0;  // 0: none
    ValueRef original;
    ValueRef digitized;
    ValueRef xmp;
    ValueRef iptc;
};

/// The value of the entry at `entry` (within `entries`, which start at `entriesAt` in the
/// source) when its type holds single bytes; `base` is where the TIFF structure starts.
ValueRef ByteValueOf(std::string_view entries, std::size_t entry, std::uint64_t entriesAt,
                     std::uint64_t base, const ByteOrder& order) {
    if (TypeSize(order.Get16(entries, entry + 2)) != 1) {
        return {};
    }
    const std::uint32_t count = order.Get32(entries, entry + 4);
    if (count <= 4) {
        return {entriesAt + entry + 8, count, true};
    }
    return {base + order.Get32(entries, entry + 8), count, true};
}

/// Reads the IFD at `ifdOffset` (relative to `base`). Nothing when it lies past the end of the
/// data or has an implausible number of entries; entries cut off by the end are not read.
std::optional<IfdFindings> ReadIfd(ByteSource& source, std::uint64_t base, std::uint32_t ifdOffset,
                                   const ByteOrder& order) {
    const std::uint64_t at = base + ifdOffset;
    const std::optional<std::string_view> countBytes = source.Bytes(at, 2);
    if (!countBytes) {
        return std::nullopt;
    }
    const std::uint16_t count = order.Get16(*countBytes, 0);
    if (count == 0 || count > MaxEntries) {
        return std::nullopt;
    }
    const std::optional<std::string_view> entries = source.BytesUpTo(at + 2, count * EntrySize);
    if (!entries) {
        return std::nullopt;
    }
    IfdFindings found;
    for (std::size_t entry = 0; entry + EntrySize <= entries->size(); entry += EntrySize) {
        const std::uint16_t tag = order.Get16(*entries, entry);
        const std::uint16_t type = order.Get16(*entries, entry + 2);
        switch (tag) {
            case ExifIfdTag:
                if ((type == 4 || type == 13) && order.Get32(*entries, entry + 4) >= 1) {
                    found.exifIfd = order.Get32(*entries, entry + 8);
                }
                break;
            case DateTimeOriginalTag:
                found.original = ByteValueOf(*entries, entry, at + 2, base, order);
                break;
            case DateTimeDigitizedTag:
                found.digitized = ByteValueOf(*entries, entry, at + 2, base, order);
                break;
            case XmpTag:
                found.xmp = ByteValueOf(*entries, entry, at + 2, base, order);
                break;
            case IptcTag:
                // IPTC is written as UNDEFINED, BYTE or (by some writers) LONG.
                if (type == 4) {
                    const std::uint64_t size = 4ULL * order.Get32(*entries, entry + 4);
                    found.iptc = {base + order.Get32(*entries, entry + 8), size, size > 4};
                } else {
                    found.iptc = ByteValueOf(*entries, entry, at + 2, base, order);
                }
                break;
            default:
                break;
        }
    }
    return found;
}

void OfferDate(ByteSource& source, const ValueRef& value, std::string& field) {
    if (!value.present || !field.empty() || value.size < 19) {
        return;
    }
    const std::optional<std::string_view> text = source.Bytes(
        value.at, static_cast<std::size_t>(std::min<std::uint64_t>(value.size, MaxDateBytes)));
    if (text) {
        Offer(field, ExifDateText(*text));
    }
}

/// The bytes of a block stored in an IFD, at most one span of them.
std::optional<std::string_view> BlockOf(ByteSource& source, const ValueRef& value) {
    if (!value.present || value.size == 0) {
        return std::nullopt;
    }
    return source.BytesUpTo(value.at,
                            static_cast<std::size_t>(std::min<std::uint64_t>(value.size, MaxSpan)));
}

/// The byte order of a TIFF header, when its magic number is that of TIFF or of a TIFF-based
/// raw format (ORF "IIRO"/"IIRS"/"MMOR", RW2 "IIU\0").
std::optional<ByteOrder> HeaderOrder(std::string_view header) {
    ByteOrder order;
    if (header.substr(0, 2) == "II") {
        order.little = true;
    } else if (header.substr(0, 2) == "MM") {
        order.little = false;
    } else {
        return std::nullopt;
    }
    const std::uint16_t magic = order.Get16(header, 2);
    if (magic != 42 && magic != 0x4F52 && magic != 0x5352 && magic != 0x55) {
        return std::nullopt;
    }
    return order;
}

}  // namespace

void ReadTiffDates(ByteSource& source, std::uint64_t offset, PhotoDates& dates) {
    const std::optional<std::string_view> header = source.Bytes(offset, 8);
    if (!header) {
        return;
    }
    const std::optional<ByteOrder> order = HeaderOrder(*header);
    if (!order) {
        return;
    }
    // The IFDs to read, in order; an offset already listed is not listed again, so a chain that
    // loops ends.
    std::array<std::uint32_t, MaxIfds> ifds{order->Get32(*header, 4)};
    int listed = 1;
    ValueRef xmp;
    ValueRef iptc;
    std::optional<IfdFindings> ifd0;
    for (int i = 0; i < listed; ++i) {
        const std::optional<IfdFindings> found = ReadIfd(source, offset, ifds[i], *order);
        if (!found) {
            continue;
        }
        if (i == 0) {
            ifd0 = found;  // its dates are offered after the other IFDs'
        } else {
            OfferDate(source, found->original, dates.ExifOriginal);
            OfferDate(source, found->digitized, dates.ExifDigitized);
        }
        if (found->exifIfd != 0 && listed < MaxIfds &&
            std::find(ifds.begin(), ifds.begin() + listed, found->exifIfd) ==
                ifds.begin() + listed) {
            ifds[listed++] = found->exifIfd;
        }
        if (!xmp.present) {
            xmp = found->xmp;
        }
        if (!iptc.present) {
            iptc = found->iptc;
        }
    }
    if (ifd0) {
        OfferDate(source, ifd0->original, dates.ExifOriginal);
        OfferDate(source, ifd0->digitized, dates.ExifDigitized);
    }
    if (dates.Complete()) {
        return;
    }
    if (const std::optional<std::string_view> packet = BlockOf(source, xmp)) {
        ReadXmpDates(*packet, dates);
    }
    if (const std::optional<std::string_view> records = BlockOf(source, iptc)) {
        ReadIptcDates(*records, dates);
    }
}

}  // namespace tessavo::metadata
