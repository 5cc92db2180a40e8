/*
 * Drives ReadJpegDates over JPEG streams assembled in memory by the photo builders and checks
 * which date fields each stream fills. The first table reads each stream through a ByteSource that
 * holds the whole string. The second table puts 40 KB segments ahead of the Exif block and reads
 * through HeadSource, which keeps only the first 10000 bytes in memory. It checks both the date
 * found and how many extra reads the source counted.
 */
#include <gtest/gtest.h>

#include "core/metadata/PhotoBuilders.h"
#include "metadata/PhotoDates.h"

namespace tessavo::metadata {
namespace {

using namespace test;

constexpr const char* Original = "2012:05:04 21:49:19";

// Builds a big-endian TIFF whose Exif IFD holds tag 0x9003 set to `original`. Rows read that value
// back as ExifOriginal, so passing another date tells a second block apart from the first.
std::string ExifTiff(const char* original = Original) {
    return BuildTiff(false, {Ascii(0x010F, "Camera")}, {Ascii(0x9003, original)});
}

TEST(JpegTest, EachKindOfSegmentGivesItsDates) {
    const std::string iptc = PhotoshopResource(0x0404, IptcDataset(2, 55, "20110102"));
    // clang-format off
    const struct { const char* name; std::string jpeg; ExpectedDates expected; } cases[] = {
        {"Exif", BuildJpeg({ExifSegment(ExifTiff())}), {.ExifOriginal = Original}},
        {"XMP only", BuildJpeg({XmpSegment(XmpPacket(
             " photoshop:DateCreated=\"2013-09-23\" xmp:CreateDate=\"2013-09-24T08:00:00Z\""))}),
         {.XmpContentCreated = "2013:09:23 00:00:00", .XmpCreate = "2013:09:24 08:00:00"}},
        {"IPTC", BuildJpeg({PhotoshopSegment(iptc)}), {.IptcCreated = "2011:01:02 00:00:00"}},
        {"all three, Exif without an original date",
         BuildJpeg({ExifSegment(BuildTiff(true, {}, {Ascii(0x9004, Original)})),
                    XmpSegment(XmpPacket(" exif:DateTimeOriginal='2013-09-23T10:09:46'")),
                    PhotoshopSegment(iptc)}),
         {.ExifDigitized = Original, .XmpOriginal = "2013:09:23 10:09:46",
          .IptcCreated = "2011:01:02 00:00:00"}},
        {"fill bytes before markers",
         [] { std::string j = BuildJpeg({"\xFF\xFF"s + ExifSegment(ExifTiff())});
              // The segment carries two fill bytes before its APP1 marker, and the insert at index
              // 2 puts a third fill byte right after SOI, before the APP0 marker.
              return j.insert(2, "\xFF"); }(),
         {.ExifOriginal = Original}},
        {"first Exif block wins",
         BuildJpeg({ExifSegment(ExifTiff()), ExifSegment(ExifTiff("2001:01:01 01:01:01"))}),
         {.ExifOriginal = Original}},
        {"other APP1 first", BuildJpeg({Segment(0xE1, "http://ns.adobe.com/xmp/extension/\0x"s),
                                        ExifSegment(ExifTiff())}),
         {.ExifOriginal = Original}},
        {"Exif after the image data", [] { std::string j = BuildJpeg({});
              // Inserting before the last two bytes puts the Exif segment between the scan data
              // and EOI. The row expects no dates there.
              return j.insert(j.size() - 2, ExifSegment(ExifTiff())); }(), {}},
        {"segment length below 2", BuildJpeg({Segment(0xE2, "") .replace(2, 2, "\0\x01"s),
                                              ExifSegment(ExifTiff())}), {}},
        {"garbage between segments", BuildJpeg({"xx" + ExifSegment(ExifTiff())}), {}},
        {"Exif segment longer than the file",
         "\xFF\xD8"s + ExifSegment(ExifTiff()).replace(2, 2, "\xFF\xF0"), {.ExifOriginal = Original}},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Rows expecting {} show that a segment length below 2, or non-0xFF bytes where a marker
        // belongs, ends the walk before the Exif block. A length running past the end of the file
        // still lets the Exif bytes that are present be read.
        PhotoDates dates;
        ByteSource source(c.jpeg);
        ReadJpegDates(source, 0, dates);
        ExpectDates(dates, c.expected, c.name);
    }
}

// The head covers 10000 bytes, so every large segment ahead of Exif lies outside it. The expected
// reads rise from one at 40 or 80 KB to two at 160 KB. At 200 KB, two reads end with no date. With
// Exif in the head, zero reads are expected even though large segments follow.
TEST(JpegTest, SegmentsBeyondTheHeadCostAtMostTheReadBudget) {
    // The segment length is 40000 data bytes plus the 12-byte resource header, the 14-byte prefix
    // and the 2-byte length field, which gives 40028. That stays below the 65535 a segment length
    // can hold.
    const std::string bigPhotoshop =
        PhotoshopSegment(PhotoshopResource(0x040C, std::string(40000, 'p')));
    const std::string bigProfile = Segment(0xE2, "ICC_PROFILE\0"s + std::string(40000, 'i'));
    const std::string xmp = XmpSegment(XmpPacket(" xmp:CreateDate='2013-09-24'"));
    // clang-format off
    const struct { const char* name; std::vector<std::string> segments; const char* date;
                   int reads; } cases[] = {
        {"Exif in the head", {ExifSegment(ExifTiff()), bigProfile, xmp}, Original, 0},
        {"Exif after a 40 KB Photoshop block", {bigPhotoshop, ExifSegment(ExifTiff())}, Original,
         1},
        {"Exif after a 40 KB profile", {bigProfile, ExifSegment(ExifTiff())}, Original, 1},
        {"Exif after 80 KB", {bigProfile, bigPhotoshop, ExifSegment(ExifTiff())}, Original, 1},
        {"Exif after 160 KB", {bigProfile, bigProfile, bigProfile, bigProfile,
                               ExifSegment(ExifTiff())}, Original, 2},
        {"Exif after 200 KB: the budget is spent", {bigProfile, bigProfile, bigProfile,
                                                    bigProfile, bigProfile,
                                                    ExifSegment(ExifTiff())}, nullptr, 2},
        {"no Exif", {bigProfile, xmp}, nullptr, 1},
    };
    // clang-format on
    for (const auto& c : cases) {
        const std::string jpeg = BuildJpeg(c.segments);
        PhotoDates dates;
        ByteSource source = HeadSource(jpeg);
        ReadJpegDates(source, 0, dates);
        EXPECT_EQ(dates.ExifOriginal, c.date ? c.date : "") << c.name;
        EXPECT_EQ(source.ReadsMade(), c.reads) << c.name;
    }
}

}  // namespace
}  // namespace tessavo::metadata
