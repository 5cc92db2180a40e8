/*
 * Three RIFF readers are exercised here. VideoHeaderDateOfFile must date an AVI only from an IDIT
 * chunk inside its hdrl list, and only when the text is a real date no later than a day after Now.
 * ParseIditText must accept the asctime and numeric layouts and reject everything else.
 * FindWebpChunks must locate the Exif TIFF data and the XMP packet as offsets into the file. The
 * AVI and WebP walks are also held to their read budgets, VideoExtraReads and PhotoExtraReads.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/TestTree.h"
#include "core/metadata/ContainerFiles.h"
#include "metadata/Riff.h"

namespace tessavo {
namespace {

using namespace test;
using namespace std::string_literals;

// The fixture's Write puts each case's bytes into a temporary file, because VideoHeaderDateOfFile
// reads from a path.
class AviTest : public TestTree {};

TEST_F(AviTest, DateIsTheIditChunkOfTheHeaderList) {
    // The asctime layout in upper case, followed by a newline and a NUL, must be parsed to the
    // same text that TakenText holds.
    const std::string dated = Avi(AviHeaders() + Chunk("IDIT", "SAT MAY 04 21:49:19 2012\n\0"s));
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> expected;
    };
    // The JUNK chunk holds three bytes and so needs a pad byte, which means the IDIT after it is
    // found only if chunk sizes are rounded up to even. Cutting six bytes off the end still gives
    // the date because the header list comes before the media data. The 100000-byte JUNK pushes
    // the header list past the head but must stay within the read budget. An IDIT claiming 4000
    // bytes overruns its list and gives nothing. The last two dated IDITs sit two seconds apart,
    // on either side of the one-day limit after Now.
    const Case cases[] = {
        {"IDIT after the stream lists", dated, TakenText},
        {"numeric IDIT after an odd-sized padded chunk",
         Avi(AviHeaders() + Chunk("JUNK", "abc") + Chunk("IDIT", TakenText + '\0')), TakenText},
        {"cut off in the media data", dated.substr(0, dated.size() - 6), TakenText},
        {"header list after 100 KB of junk",
         Riff("AVI ", Chunk("JUNK", std::string(100000, 'j')) +
                          List("hdrl", AviHeaders() + Chunk("IDIT", TakenText))),
         TakenText},
        {"no IDIT", Avi(AviHeaders()), std::nullopt},
        {"IDIT outside the header list", Avi(AviHeaders(), List("INFO", Chunk("IDIT", TakenText))),
         std::nullopt},
        {"IDIT that is no date", Avi(AviHeaders() + Chunk("IDIT", "unknown")), std::nullopt},
        {"IDIT of a clock never set", Avi(AviHeaders() + Chunk("IDIT", "1970:01:01 00:00:00")),
         std::nullopt},
        {"IDIT more than a day after now", Avi(AviHeaders() + Chunk("IDIT", "2024:01:02 00:00:01")),
         std::nullopt},
        {"IDIT within a day of now", Avi(AviHeaders() + Chunk("IDIT", "2024:01:01 23:59:59")),
         "2024:01:01 23:59:59"},
        {"chunk running past the end of the header list",
         Avi(AviHeaders() + "IDIT" + LittleEndian32(4000) + TakenText), std::nullopt},
        {"RIFF of another kind", "RIFF" + LittleEndian32(40) + "WAVE" + Chunk("IDIT", TakenText),
         std::nullopt},
    };
    // Gives each case its own file name, so that no case reads a file written by an earlier one.
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write("avi/" + std::to_string(index++) + ".avi", c.bytes);
        // The expected result does not change with the extended flag, so AVI dating must behave
        // the same either way.
        for (const bool extended : {false, true}) {
            const HeaderDate read = VideoHeaderDateOfFile(path, Now, extended);
            EXPECT_EQ(read.Date, c.expected);
            // Reads counts only the reads made beyond the head, and it must stay within the video
            // budget even for the case with 100 KB of junk.
            EXPECT_LE(read.Reads, metadata::VideoExtraReads);
        }
    }
}

// Asctime text is accepted in any letter case, with a one-digit or space-padded day, and with
// trailing CR, LF or NUL bytes. Numeric text may use ':', '-' or '/' as the date separator and a
// space or 'T' before the time. A text is refused if it is not a real calendar date, falls before
// 1970, mixes separators, carries extra text, lacks a year, misnames the day or month, or is
// empty.
TEST(ParseIditText, ReadsTheAsctimeAndNumericLayoutsOfRealDates) {
    struct Case {
        std::string text;
        std::optional<std::string> expected;
    };
    // 2000 is divisible by 400 and so is a leap year, while 2100 is divisible by 100 but not by
    // 400. Only the first of the two February 29 dates is therefore kept.
    const Case cases[] = {
        {"SAT MAY 04 21:49:19 2012\n", TakenText},
        {"Fri Mar  3 09:44:56 2006", "2006:03:03 09:44:56"},
        {"fri mar 3 09:44:56 2006\r\n\0\0"s, "2006:03:03 09:44:56"},
        {"2012:05:04 21:49:19", TakenText},
        {"2012-05-04 21:49:19", TakenText},
        {"2012-05-04T21:49:19", TakenText},
        {"2012/05/04 21:49:19", TakenText},
        {"2000:02:29 00:00:00", "2000:02:29 00:00:00"},

        {"2100:02:29 00:00:00", std::nullopt},  // not a leap year
        {"2012:02:30 10:00:00", std::nullopt},
        {"2012:13:04 10:00:00", std::nullopt},
        {"2012:05:04 24:00:00", std::nullopt},
        {"1969:12:31 23:59:59", std::nullopt},
        {"0000:00:00 00:00:00", std::nullopt},
        {"2012:05-04 21:49:19", std::nullopt},
        {"2012:05:04 21:49:19 and more", std::nullopt},
        {"SAT MAY 04 21:49:19", std::nullopt},
        {"XYZ MAY 04 21:49:19 2012", std::nullopt},
        {"SAT MAI 04 21:49:19 2012", std::nullopt},
        {"SAT MAY 004 21:49:19 2012", std::nullopt},
        {"SAT MAY 04 21:49:19 2012 extra", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(metadata::ParseIditText(c.text), c.expected);
    }
}

TEST(WebpTest, ExifAndXmpChunksAreFoundPastTheImageData) {
    const std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
    const std::string vp8x = Chunk("VP8X", "\x0c"s + std::string(9, '\0'));
    // 70001 bytes is odd, so the chunk carries a pad byte. It is also far larger than the
    // 1000-byte head, so the chunks after it can be reached only through extra reads.
    const std::string image = Chunk("VP8 ", std::string(70001, '\x44'));  // odd: padded
    struct Case {
        const char* name;
        std::string bytes;
        bool exif;
        bool xmp;
    };
    // The RIFF size in one case covers only "WEBP" and VP8X, so the EXIF chunk lying beyond it is
    // ignored. In another, a VP8 chunk that claims 1000000 bytes runs past the file and ends the
    // walk before the EXIF chunk. A RIFF of kind "AVI " yields nothing at all.
    const Case cases[] = {
        {"Exif with its prefix, then XMP",
         Riff("WEBP", vp8x + image + Chunk("EXIF", "Exif\0\0"s + Tiff('W')) + Chunk("XMP ", xmp)),
         true, true},
        {"Exif without the prefix, XMP first",
         Riff("WEBP", vp8x + image + Chunk("XMP ", xmp) + Chunk("EXIF", Tiff('W'))), true, true},
        {"animation frames jumped over",
         Riff("WEBP", vp8x + Chunk("ANIM", std::string(6, '\0')) +
                          Chunk("ANMF", std::string(90000, 'f')) + Chunk("ANMF", "x") +
                          Chunk("EXIF", Tiff('W'))),
         true, false},
        {"simple format, no metadata", Riff("WEBP", image), false, false},
        {"EXIF chunk past the RIFF size",
         "RIFF" + LittleEndian32(static_cast<std::uint32_t>(4 + vp8x.size())) + "WEBP" + vp8x +
             Chunk("EXIF", Tiff('W')),
         false, false},
        {"image chunk overrunning the file",
         Riff("WEBP", vp8x + "VP8 " + LittleEndian32(1000000) + "data" + Chunk("EXIF", Tiff('W'))),
         false, false},
        {"AVI, not WebP", Riff("AVI ", Chunk("EXIF", Tiff('W'))), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The third argument is the head size. The ceiling on reads is the same PhotoExtraReads
        // checked at the end of the loop.
        metadata::ByteSource source = SourceOver(c.bytes, metadata::PhotoExtraReads, 1000);
        const metadata::WebpChunks chunks = metadata::FindWebpChunks(source);
        ASSERT_EQ(chunks.ExifTiff.has_value(), c.exif);
        ASSERT_EQ(chunks.XmpOffset.has_value(), c.xmp);
        if (c.exif) {
            // ExifTiff must point at the TIFF header itself. That means skipping the "Exif\0\0"
            // prefix where there is one and taking the chunk start where there is none. Tiff('W')
            // is 26 bytes long.
            EXPECT_EQ(c.bytes.substr(*chunks.ExifTiff, 26), Tiff('W'));
        }
        if (c.xmp) {
            // XmpLength must cover exactly the packet, with no pad byte or chunk header included.
            EXPECT_EQ(c.bytes.substr(*chunks.XmpOffset, chunks.XmpLength), xmp);
        }
        EXPECT_LE(source.ReadsMade(), metadata::PhotoExtraReads);
    }
}

}  // namespace
}  // namespace tessavo
