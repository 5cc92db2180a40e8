/*
 * Checks that ReadPngDates fills ExifOriginal, XmpOriginal and IptcCreated from eXIf, iTXt XMP and
 * tEXt or zTXt raw profiles. Each row builds a PNG with one such chunk placed before the image
 * data, except the row that tests a chunk after it.
 */
#include <gtest/gtest.h>

#include "core/metadata/PhotoBuilders.h"
#include "metadata/PhotoDates.h"

namespace tessavo::metadata {
namespace {

using namespace test;

constexpr const char* Original = "2012:05:04 21:49:19";

TEST(PngTest, DatesComeFromExifAndXmpChunksBeforeTheImageData) {
    const std::string tiff = BuildTiff(true, {}, {Ascii(0x9003, Original)});
    const std::string xmp = XmpPacket(" exif:DateTimeOriginal='2013-09-23T10:09:46'");
    const std::string exifProfile = RawProfileText("exif", "Exif\0\0"s + tiff);
    // The iTXt data is the keyword and NUL, then a compression flag and a method byte, then empty
    // language and translated-keyword fields as two NULs, then the text. A flag of 1 with zlib
    // stored blocks marks the compressed form.
    const auto iTXt = [&](bool compressed) {
        return PngChunk("iTXt", "XML:com.adobe.xmp\0"s + (compressed ? "\x01\0"s : "\0\0"s) +
                                    "\0\0"s + (compressed ? ZlibStored(xmp) : xmp));
    };
    const auto afterImage = [](const std::string& chunk) {
        std::string png = BuildPng({});
        // IEND is 12 bytes (length, type and CRC with no data), so inserting 12 bytes before the
        // end places the chunk between IDAT and IEND.
        return png.insert(png.size() - 12, chunk);
    };
    // The date and time datasets together are expected as 2011:01:02 03:04:05 from both the 8bim
    // and the iptc profile.
    const std::string iptc = IptcDataset(2, 55, "20110102") + IptcDataset(2, 60, "030405");
    const std::string iptcBlock = PhotoshopResource(0x0404, iptc);
    // clang-format off
    const struct { const char* name; std::string png; const char* exif; const char* xmp;
                   // `iptc` defaults to nullptr, so rows giving only three values expect
                   // IptcCreated to be empty.
                   const char* iptc = nullptr; } cases[] = {
        {"eXIf", BuildPng({PngChunk("eXIf", tiff)}), Original, nullptr},
        {"eXIf with an Exif header", BuildPng({PngChunk("eXIf", "Exif\0\0"s + tiff)}), Original,
         nullptr},
        {"iTXt XMP", BuildPng({iTXt(false)}), nullptr, "2013:09:23 10:09:46"},
        {"compressed iTXt XMP", BuildPng({iTXt(true)}), nullptr, "2013:09:23 10:09:46"},
        {"tEXt raw Exif profile",
         BuildPng({PngChunk("tEXt", "Raw profile type exif\0"s + exifProfile)}), Original,
         nullptr},
        {"zTXt raw APP1 profile", BuildPng({PngChunk("zTXt", "Raw profile type APP1\0\0"s +
             ZlibStored(RawProfileText("APP1", "Exif\0\0"s + tiff)))}), Original, nullptr},
        {"zTXt raw XMP profile", BuildPng({PngChunk("zTXt", "Raw profile type xmp\0\0"s +
             ZlibStored(RawProfileText("xmp", xmp)))}), nullptr, "2013:09:23 10:09:46"},
        {"tEXt raw Photoshop profile", BuildPng({PngChunk("tEXt",
             "Raw profile type 8bim\0"s + RawProfileText("8bim", iptcBlock))}),
         nullptr, nullptr, "2011:01:02 03:04:05"},
        {"tEXt raw IPTC profile", BuildPng({PngChunk("tEXt",
             "Raw profile type iptc\0"s + RawProfileText("iptc", iptc))}),
         nullptr, nullptr, "2011:01:02 03:04:05"},
        {"damaged compressed text", BuildPng({PngChunk("zTXt", "Raw profile type exif\0\0"s +
             ZlibStored(exifProfile).replace(2, 5, "\xFF\xFF\xFF\xFF\xFF"))}), nullptr, nullptr},
        {"other keyword", BuildPng({PngChunk("tEXt", "Comment\0"s + exifProfile)}), nullptr,
         nullptr},
        {"after the image data", afterImage(PngChunk("eXIf", tiff)), nullptr, nullptr},
        {"chunk length past the end", BuildPng({PngChunk("tEXt", "x").replace(0, 4, "\x7F\xFF\xFF\xFF"),
                                                PngChunk("eXIf", tiff)}), nullptr, nullptr},
    };
    // clang-format on
    for (const auto& c : cases) {
        // The damaged row overwrites the stored-block header inside the zlib stream and expects no
        // date. The length row sets a chunk length of 0x7FFFFFFF, and the eXIf chunk after it must
        // not be read.
        PhotoDates dates;
        ByteSource source(c.png);
        ReadPngDates(source, dates);
        EXPECT_EQ(dates.ExifOriginal, c.exif ? c.exif : "") << c.name;
        EXPECT_EQ(dates.XmpOriginal, c.xmp ? c.xmp : "") << c.name;
        EXPECT_EQ(dates.IptcCreated, c.iptc ? c.iptc : "") << c.name;
    }
}

}  // namespace
}  // namespace tessavo::metadata
