/*
 * Checks PhotoMetadataDate, which takes one date from a whole photo file and reports the kind of
 * metadata it came from. A second test cuts each file at every length and checks that a shortened
 * file yields either nothing or one of that file's own dates.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/metadata/PhotoBuilders.h"
#include "metadata/MetadataDate.h"

namespace tessavo::metadata {
namespace {

using namespace test;

constexpr const char* Original = "2012:05:04 21:49:19";
constexpr const char* Digitized = "2012:05:04 21:50:00";

std::string Xmp(const char* properties) {
    return XmpSegment(XmpPacket(properties));
}

std::string Iptc(const char* date) {
    return PhotoshopSegment(PhotoshopResource(0x0404, IptcDataset(2, 55, date)));
}

// The rows set the order: Exif original, then Exif digitized, XMP DateTimeOriginal,
// photoshop:DateCreated, IPTC, and last xmp:CreateDate. Segments sit in varying file order, so
// position does not decide. TIFF, PNG eXIf and a RAF's embedded JPEG are read too, but bare date
// text in a GIF gives None.
TEST(PhotoMetadataDateTest, TheDateOfHighestPrecedenceIsTakenWithItsSource) {
    const std::string exif =
        ExifSegment(BuildTiff(true, {}, {Ascii(0x9003, Original), Ascii(0x9004, Digitized)}));
    const std::string digitizedOnly = ExifSegment(BuildTiff(true, {}, {Ascii(0x9004, Digitized)}));
    const std::string allXmp =
        Xmp(" exif:DateTimeOriginal='2013-01-01T01:01:01' photoshop:DateCreated='2013-02-02'"
            " xmp:CreateDate='2013-03-03T03:03:03'");
    // clang-format off
    const struct { const char* name; std::string file; const char* date; DateSource from; }
        cases[] = {
        {"Exif original over all", BuildJpeg({Iptc("20100101"), allXmp, exif}), Original,
         DateSource::Exif},
        {"Exif digitized over XMP", BuildJpeg({allXmp, digitizedOnly}), Digitized,
         DateSource::Exif},
        {"XMP original", BuildJpeg({Iptc("20100101"), allXmp}), "2013:01:01 01:01:01",
         DateSource::Xmp},
        {"XMP content creation over IPTC",
         BuildJpeg({Iptc("20100101"), Xmp(" photoshop:DateCreated='2013-02-02'")}),
         "2013:02:02 00:00:00", DateSource::Xmp},
        {"IPTC over XMP create date",
         BuildJpeg({Xmp(" xmp:CreateDate='2013-03-03'"), Iptc("20100101")}),
         "2010:01:01 00:00:00", DateSource::Iptc},
        {"XMP create date", BuildJpeg({Xmp(" xmp:CreateDate='2013-03-03'")}),
         "2013:03:03 00:00:00", DateSource::Xmp},
        {"TIFF", BuildTiff(false, {Ascii(0x9003, Original)}), Original, DateSource::Exif},
        {"PNG", BuildPng({PngChunk("eXIf", BuildTiff(false, {Ascii(0x9004, Digitized)}))}),
         Digitized, DateSource::Exif},
        {"RAF", BuildRaf(BuildJpeg({exif})), Original, DateSource::Exif},
        {"a date text that is no metadata", "GIF89a 2012:05:04 21:49:19", nullptr,
         DateSource::None},
    };
    // clang-format on
    for (const auto& c : cases) {
        ByteSource source = HeadSource(c.file);
        // `from` starts at Head, which no row expects, so the later check proves the call writes
        // the source.
        DateSource from = DateSource::Head;
        EXPECT_EQ(PhotoMetadataDate(source, &from),
                  c.date ? std::optional<std::string>(c.date) : std::nullopt)
            << c.name;
        EXPECT_EQ(from, c.from) << c.name;
    }
}

// Each file is cut at every length from 0 to its full size. A date found early must belong to
// `right`, and the full file must give exactly the first entry of `right`.
TEST(PhotoMetadataDateTest, AFileCutAtAnyLengthGivesNoDateOrARightOne) {
    const std::string tiff = BuildTiff(true, {Ascii(0x010F, "Camera")},
                                       {Ascii(0x9003, Original), Ascii(0x9004, Digitized)});
    const std::string xmp = " exif:DateTimeOriginal='2013-01-01T01:01:01'";
    // clang-format off
    const struct { const char* name; std::string file; std::set<std::string> right; } cases[] = {
        {"JPEG", BuildJpeg({ExifSegment(tiff), Xmp(xmp.c_str()), Iptc("20100101")}),
         {Original, Digitized}},
        {"JPEG without Exif", BuildJpeg({Xmp(xmp.c_str()), Iptc("20100101")}),
         {"2013:01:01 01:01:01"}},
        {"TIFF", BuildTiff(false, {Ascii(0x010F, "Camera")}, {Ascii(0x9003, Original),
                                                              Ascii(0x9004, Digitized)}),
         {Original, Digitized}},
        {"PNG", BuildPng({PngChunk("zTXt", "Raw profile type exif\0\0"s +
                                  ZlibStored(RawProfileText("exif", "Exif\0\0"s + tiff)))}),
         {Original, Digitized}},
    };
    // clang-format on
    for (const auto& c : cases) {
        for (std::size_t length = 0; length <= c.file.size(); ++length) {
            const std::string cut = c.file.substr(0, length);
            // The cut string is given whole, so reading past its end has nothing to fetch.
            ByteSource source(cut);
            const std::optional<std::string> date = PhotoMetadataDate(source);
            if (date) {
                EXPECT_EQ(c.right.count(*date), 1u) << c.name << " cut at " << length;
            }
            if (length == c.file.size()) {
                // std::set keeps its strings sorted, so begin() is the smallest. Original
                // 2012:05:04 21:49:19 sorts before Digitized 21:50:00, so the uncut file must give
                // the original date.
                EXPECT_EQ(date, *c.right.begin()) << c.name;
            }
        }
    }
}

}  // namespace
}  // namespace tessavo::metadata
