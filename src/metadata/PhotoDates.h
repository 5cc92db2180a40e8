#pragma once

// The capture dates one still image (or a video's ".THM" companion) records, gathered from all
// its metadata blocks, and the readers of each container that fill them in. Each reader finds
// its blocks and hands them on: a JPEG's APP1 segment to the TIFF reader and the XMP reader, a
// HEIF file's Exif item to the TIFF reader, and so on. A reader never throws and never fails:
// what it cannot read it leaves unset.

#include <cstdint>
#include <string>
#include <string_view>

#include "metadata/ByteSource.h"

namespace tessavo::metadata {

/// Where a date came from, for the user to see why a file went where it went.
enum class DateSource : std::uint8_t {
    None,
    Exif,
    Xmp,
    Iptc,
    Head,
    Name,
    Video,
    Companion,
    FileTimes
};

/// "exif", "xmp", "iptc", "head", "name", "video", "companion", "file times", or "" for None.
std::string_view DateSourceName(DateSource source);

/// Each field a checked date text ("2012:05:04 21:49:19") or empty. A reader sets a field only
/// while it is empty: the first block read wins.
struct PhotoDates {
    /// Exif DateTimeOriginal (0x9003), from the Exif IFD or IFD0.
    std::string ExifOriginal;
    /// Exif DateTimeDigitized (0x9004).
    std::string ExifDigitized;
    /// XMP exif:DateTimeOriginal.
    std::string XmpOriginal;
    /// XMP photoshop:DateCreated.
    std::string XmpContentCreated;
    /// IPTC DateCreated (2:55) with TimeCreated (2:60), from a Photoshop image resource block.
    std::string IptcCreated;
    /// XMP xmp:CreateDate.
    std::string XmpCreate;

    /// The first date by precedence: Exif original, Exif digitized, XMP original, the content's
    /// creation (XMP photoshop:DateCreated, then IPTC), XMP create date. Empty when none.
    std::string Best(DateSource* source = nullptr) const;
    bool Complete() const { return !ExifOriginal.empty(); }
};

/// Sets `field` to `date` when `field` is empty and `date` is a date.
void Offer(std::string& field, const std::optional<std::string>& date);

// The readers, one per container. `source` holds the whole file; `offset` where the container
// starts in it (an embedded JPEG, an Exif item).

/// A TIFF structure (a TIFF file, a TIFF-based raw file, an Exif block without its "Exif\0\0"
/// prefix): IFD0, its Exif IFD, and 0x9003/0x9004 in IFD0. Both byte orders; the raw variants'
/// magic numbers (ORF "IIRO"/"IIRS"/"MMOR", RW2 "IIU\0") too.
void ReadTiffDates(ByteSource& source, std::uint64_t offset, PhotoDates& dates);
/// A JPEG stream: walks the markers up to the image data; APP1 Exif, APP1 XMP, APP13 IPTC.
void ReadJpegDates(ByteSource& source, std::uint64_t offset, PhotoDates& dates);
/// XMP text (a packet, an RDF/XML document, with or without its wrapper).
void ReadXmpDates(std::string_view xmp, PhotoDates& dates);
/// A Photoshop image resource block (APP13 after "Photoshop 3.0\0"): its IPTC record.
void ReadPhotoshopDates(std::string_view resources, PhotoDates& dates);
/// A PNG file: eXIf, and the Exif and XMP text chunks.
void ReadPngDates(ByteSource& source, PhotoDates& dates);
/// A RIFF WebP file: its EXIF and "XMP " chunks.
void ReadWebpDates(ByteSource& source, PhotoDates& dates);
/// An ISO base media still image (HEIF, HEIC, AVIF: the Exif and XMP items through
/// meta/iinf/iloc) or a CR3 raw file (the CMT1 and CMT2 boxes).
void ReadIsoPhotoDates(ByteSource& source, PhotoDates& dates);
/// A RAF raw file: its embedded JPEG.
void ReadRafDates(ByteSource& source, PhotoDates& dates);

}  // namespace tessavo::metadata
