/*
 * ReadTiffDates is run on TIFF blocks made by BuildTiff, always starting at offset 0 through
 * TiffDates. The tests cover which IFD's dates win, both byte orders and the accepted header
 * variants. They also check that XMP and IPTC blocks in IFD0 are read when there is no original
 * date. Damaged IFDs, pointers, counts and value offsets must end the walk with no date or only
 * the dates still intact, never a wrong one.
 */
#include <gtest/gtest.h>

#include "core/metadata/PhotoBuilders.h"
#include "metadata/PhotoDates.h"

namespace tessavo::metadata {
namespace {

using namespace test;

// The two constants differ by 41 seconds, so a date landing in the wrong field is caught.
constexpr const char* Original = "2012:05:04 21:49:19";
constexpr const char* Digitized = "2012:05:04 21:50:00";

// A fresh PhotoDates for each call, so every field the test checks comes from this one TIFF alone.
PhotoDates TiffDates(const std::string& tiff) {
    PhotoDates dates;
    ByteSource source(tiff);
    ReadTiffDates(source, 0, dates);
    return dates;
}

TEST(TiffTest, DatesComeFromTheExifIfdAndIfd0InEitherByteOrder) {
    // Every case is built once in little-endian order and once in big-endian order.
    for (const bool little : {true, false}) {
        // clang-format off
        const struct { const char* name; std::string tiff; const char* original;
                       // In the "both" case, IFD0's 2001 original loses to the Exif IFD's
                       // Original. The Exif IFD's digitized text has month 13 and is no date, so
                       // IFD0's Digitized stands in for it. A zeroed or blank date counts as
                       // missing. A date in IFD0's 0x0132 entry is never taken as either field.
                       const char* digitized; } cases[] = {
            {"Exif IFD", BuildTiff(little, {Ascii(0x0132, "2020:01:01 00:00:00")},
                                   {Ascii(0x9003, Original), Ascii(0x9004, Digitized)}),
             Original, Digitized},
            {"IFD0", BuildTiff(little, {Ascii(0x9003, Original)}), Original, nullptr},
            // The Exif IFD is the standard place: its dates win over those of IFD0, which
            // stand in for them only where the Exif IFD's are missing or no date.
            {"both, the Exif IFD's win",
             BuildTiff(little, {Ascii(0x9003, "2001:01:01 01:01:01"), Ascii(0x9004, Digitized)},
                       {Ascii(0x9003, Original), Ascii(0x9004, "2013:13:01 00:00:00")}),
             Original, Digitized},
            {"zero original, real digitized",
             BuildTiff(little, {}, {Ascii(0x9003, "0000:00:00 00:00:00"),
                                    Ascii(0x9004, Digitized)}),
             nullptr, Digitized},
            {"blank original", BuildTiff(little, {}, {Ascii(0x9003, "    :  :     :  :  ")}),
             nullptr, nullptr},
            {"only the last-change time", BuildTiff(little, {Ascii(0x0132, Original)}),
             nullptr, nullptr},
            {"ORF", BuildTiff(little, {}, {Ascii(0x9003, Original)}, little ? "RO" : "OR"),
             Original, nullptr},
            {"not TIFF", BuildTiff(little, {Ascii(0x9003, Original)}, {}, "XX"), nullptr,
             nullptr},
        };
        // clang-format on
        for (const auto& c : cases) {
            const PhotoDates dates = TiffDates(c.tiff);
            // Streaming the little flag labels each failure with the byte order as well as the
            // case name.
            EXPECT_EQ(dates.ExifOriginal, c.original ? c.original : "") << c.name << little;
            EXPECT_EQ(dates.ExifDigitized, c.digitized ? c.digitized : "") << c.name << little;
        }
    }
    // Olympus "IIRS" and Panasonic "IIU\0".
    EXPECT_EQ(TiffDates(BuildTiff(true, {}, {Ascii(0x9003, Original)}, "RS")).ExifOriginal,
              Original);
    // The s suffix keeps the NUL inside the two-byte marker; a plain literal would stop at the NUL
    // and give a one-byte marker.
    EXPECT_EQ(TiffDates(BuildTiff(true, {}, {Ascii(0x9003, Original)}, "U\0"s)).ExifOriginal,
              Original);
}

TEST(TiffTest, XmpAndIptcInIfd0AreReadWhenThereIsNoOriginalDate) {
    const std::string xmp =
        XmpPacket(" exif:DateTimeOriginal=\"2013-09-23T10:09:46\" xmp:CreateDate=\"2013-09-24\"");
    // A date dataset and a time dataset combine into IptcCreated as "2011:01:02 03:04:05", and the
    // "+0100" zone is dropped.
    const std::string iptc = IptcDataset(2, 55, "20110102") + IptcDataset(2, 60, "030405+0100");
    // IFD0 carries both blocks while the Exif IFD has only a digitized date. XMP's date-only
    // CreateDate becomes midnight.
    const PhotoDates dates = TiffDates(BuildTiff(
        false, {Undefined(0x02BC, xmp), Undefined(0x83BB, iptc)}, {Ascii(0x9004, Digitized)}));
    EXPECT_EQ(dates.ExifDigitized, Digitized);
    EXPECT_EQ(dates.XmpOriginal, "2013:09:23 10:09:46");
    EXPECT_EQ(dates.XmpCreate, "2013:09:24 00:00:00");
    EXPECT_EQ(dates.IptcCreated, "2011:01:02 03:04:05");
}

// All offsets below follow the layout in the comment. The IFD0 pointer sits at 4. The Exif pointer
// entry's type is at 12 and its value at 18. The Exif IFD's date entry has its count at 44 and its
// value offset at 48.
TEST(TiffTest, DamagedStructuresEndTheWalkWithoutAWrongDate) {
    const bool little = true;
    const std::string good =
        BuildTiff(little, {Ascii(0x9004, Digitized)}, {Ascii(0x9003, Original)});
    // IFD0 (8): count, the Exif pointer entry (10), the date entry (22), next (34); the Exif IFD
    // at 38: count, the date entry (40).
    const auto patched = [&](std::size_t at, std::uint32_t value) {
        std::string tiff = good;
        Set32(tiff, at, value, little);
        return tiff;
    };
    std::string hugeIfd = good;
    // Writing 0xFF to both count bytes gives IFD0 65535 entries, far more than the file holds.
    hugeIfd[8] = '\xFF';
    hugeIfd[9] = '\xFF';
    // clang-format off
    const struct { const char* name; std::string tiff; const char* original;
                   // A pointer at 26 is the Exif IFD's own offset, since IFD0 here ends with its
                   // next pointer at 22 to 26. The loop cases must still return the date they
                   // contain. Once the Exif IFD is unusable, only IFD0's digitized date survives.
                   // A date value placed ten bytes before the end runs past the file and is
                   // dropped.
                   const char* digitized; } cases[] = {
        {"Exif IFD pointing back to IFD0",
         BuildTiff(little, {}, {Long(0x8769, Ifd0Offset, little), Ascii(0x9003, Original)}),
         Original, nullptr},
        {"Exif IFD pointing to itself",
         BuildTiff(little, {}, {Long(0x8769, 26, little), Ascii(0x9003, Original)}),
         Original, nullptr},
        {"IFD0 with 65535 entries", hugeIfd, nullptr, nullptr},
        {"IFD0 past the end", patched(4, 0xFFFFFFF0), nullptr, nullptr},
        {"Exif IFD past the end", patched(18, 0x7FFFFFFF), nullptr, Digitized},
        {"date count of 1000000", patched(44, 1000000), nullptr, Digitized},
        {"date value past the end", patched(48, 0xFFFFFF00), nullptr, Digitized},
        {"date value across the end", patched(48, static_cast<std::uint32_t>(good.size() - 10)),
         nullptr, Digitized},
        {"Exif pointer of type ASCII", [&] { std::string t = good; t[12] = 2; return t; }(),
         nullptr, Digitized},
    };
    // clang-format on
    for (const auto& c : cases) {
        const PhotoDates dates = TiffDates(c.tiff);
        EXPECT_EQ(dates.ExifOriginal, c.original ? c.original : "") << c.name;
        EXPECT_EQ(dates.ExifDigitized, c.digitized ? c.digitized : "") << c.name;
    }
    // The untouched file still gives its date, which shows that the bytes patched above are the
    // ones that broke the damaged cases.
    EXPECT_EQ(TiffDates(good).ExifOriginal, Original) << "the patched places are the right ones";
}

}  // namespace
}  // namespace tessavo::metadata
