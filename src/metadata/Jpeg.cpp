// The capture dates of a JPEG stream: its markers are walked from SOI to the start of the image
// data, and the segments that hold dates are handed on: APP1 "Exif" to the TIFF reader, APP1
// XMP to the XMP reader, APP13 "Photoshop 3.0" to the Photoshop reader. Only the two bytes of
// each marker and its length are read of the other segments, so a large profile or preview
// before the Exif block costs one read of the block that follows it, not of the whole file.

#include <algorithm>

#include "metadata/Bytes.h"
#include "metadata/PhotoDates.h"

namespace tessavo::metadata {
namespace {

using namespace std::string_view_literals;

constexpr unsigned char App1 = 0xE1;
constexpr unsigned char App13 = 0xED;
constexpr unsigned char StartOfScan = 0xDA;
constexpr unsigned char EndOfImage = 0xD9;

// "Exif\0" and a pad byte (0, in some old files 0xFF).
constexpr std::string_view ExifPrefix = "Exif\0"sv;
constexpr std::size_t ExifHeaderSize = 6;
constexpr std::string_view XmpPrefix = "http://ns.adobe.com/xap/1.0/\0"sv;
constexpr std::string_view PhotoshopPrefix = "Photoshop 3.0\0"sv;

/// Markers and fill bytes before the image data: real files have a few dozen.
constexpr int MaxSteps = 512;

/// A marker without a length: TEM, RST0..RST7, and SOI.
bool IsStandalone(unsigned char marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
}

/// Hands a segment's data to the reader its prefix names; segments of other kinds are left.
void ReadSegment(std::string_view data, PhotoDates& dates) {
    if (data.substr(0, ExifPrefix.size()) == ExifPrefix && data.size() >= ExifHeaderSize) {
        ByteSource tiff(data.substr(ExifHeaderSize));
        ReadTiffDates(tiff, 0, dates);
    } else if (data.substr(0, XmpPrefix.size()) == XmpPrefix) {
        ReadXmpDates(data.substr(XmpPrefix.size()), dates);
    } else if (data.substr(0, PhotoshopPrefix.size()) == PhotoshopPrefix) {
        ReadPhotoshopDates(data.substr(PhotoshopPrefix.size()), dates);
    }
}

/// Whether a segment with this marker and these first bytes is one ReadSegment reads.
bool HoldsDates(unsigned char marker, std::string_view start) {
    if (marker == App1) {
        return start.substr(0, ExifPrefix.size()) == ExifPrefix ||
               start.substr(0, XmpPrefix.size()) == XmpPrefix;
    }
    return marker == App13 && start.substr(0, PhotoshopPrefix.size()) == PhotoshopPrefix;
}

}  // namespace

void ReadJpegDates(ByteSource& source, std::uint64_t offset, PhotoDates& dates) {
    const std::optional<std::string_view> start = source.Bytes(offset, 2);
    if (!start || *start != "\xFF\xD8"sv) {
        return;
    }
    std::uint64_t at = offset + 2;
    for (int step = 0; step < MaxSteps && !dates.Complete(); ++step) {
        const std::optional<std::string_view> head = source.BytesUpTo(at, 4);
        if (!head || head->size() < 2 || static_cast<unsigned char>((*head)[0]) != 0xFF) {
            return;
        }
        const auto marker = static_cast<unsigned char>((*head)[1]);
        if (marker == 0xFF) {
            ++at;  // a fill byte
            continue;
        }
        if (marker == StartOfScan || marker == EndOfImage || marker == 0x00) {
            return;
        }
        if (IsStandalone(marker)) {
            at += 2;
            continue;
        }
        if (head->size() < 4) {
            return;
        }
        const std::uint16_t length = BigEndian16(*head, 2);
        if (length < 2) {
            return;
        }
        const std::uint64_t dataAt = at + 4;
        const std::size_t dataSize = length - 2u;
        if (marker == App1 || marker == App13) {
            // The prefix first: a segment of another kind is skipped without reading it.
            const std::optional<std::string_view> prefix =
                source.BytesUpTo(dataAt, std::min(dataSize, XmpPrefix.size()));
            if (!prefix) {
                return;
            }
            if (HoldsDates(marker, *prefix)) {
                // A segment cut off by the end of the file is read as far as it goes.
                const std::optional<std::string_view> data = source.BytesUpTo(dataAt, dataSize);
                if (!data) {
                    return;
                }
                ReadSegment(*data, dates);
            }
        }
        at += 2u + length;
    }
}

}  // namespace tessavo::metadata
