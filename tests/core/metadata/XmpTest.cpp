/*
 * ReadXmpDates finds three date properties whether they are written as attributes (with either
 * quote mark and spaces around '=') or as elements. Each value becomes "YYYY:MM:DD HH:MM:SS":
 * offsets and fractions are dropped, and missing seconds or time are filled with zeros. Values
 * that stop short, unterminated values, lookalike names and bare text are refused. The first value
 * of a property wins, and a field that is already set is left unchanged.
 */
#include <gtest/gtest.h>

#include "core/metadata/PhotoBuilders.h"
#include "metadata/PhotoDates.h"

namespace tessavo::metadata {
namespace {

using namespace test;

// "2013-09-21T08:07" gains ":00" seconds, yet "10:09:" and "10:09:4" are refused. Seconds may be
// left out entirely, but not cut short.
TEST(XmpTest, PropertiesAreFoundAsAttributesAndAsElements) {
    // clang-format off
    const struct { const char* name; std::string xmp; ExpectedDates expected; } cases[] = {
        {"attributes, offset ignored", XmpPacket(
             "\n exif:DateTimeOriginal=\"2013-09-23T10:09:46+02:00\"\n"
             " photoshop:DateCreated = '2013-09-22'\txmp:CreateDate=\"2013-09-21T08:07\""),
         {.XmpOriginal = "2013:09:23 10:09:46", .XmpContentCreated = "2013:09:22 00:00:00",
          .XmpCreate = "2013:09:21 08:07:00"}},
        {"elements", XmpPacket(
             "<exif:DateTimeOriginal>2013-09-23T10:09:46.25Z</exif:DateTimeOriginal>\n"
             "<photoshop:DateCreated rdf:datatype=\"date\"> 2013-09-22 </photoshop:DateCreated>\n"
             "<xmp:CreateDate>2013:09:21 08:07:06</xmp:CreateDate>"),
         {.XmpOriginal = "2013:09:23 10:09:46", .XmpContentCreated = "2013:09:22 00:00:00",
          .XmpCreate = "2013:09:21 08:07:06"}},
        {"not dates", XmpPacket(
             " exif:DateTimeOriginal=\"2013\" photoshop:DateCreated=\"2013-09\""
             " xmp:CreateDate=\"0000-00-00T00:00:00\""), {}},
        {"names that are not the properties", XmpPacket(
             "<my:exif:DateTimeOriginal>2013-09-23</my:exif:DateTimeOriginal>"
             "<xmp:CreateDateX>2013-09-23</xmp:CreateDateX><xmp:CreateDate/>"
             "<rdf:li>xmp:CreateDate=\"2013-09-23\"</rdf:li>"), {}},
        {"closing tag before any value", "</exif:DateTimeOriginal>2013-09-23<", {}},
        {"seconds cut short", XmpPacket(" exif:DateTimeOriginal='2013-09-23T10:09:'"
                                        " xmp:CreateDate='2013-09-23T10:09:4'"), {}},
        {"unterminated", " xmp:CreateDate=\"2013-09-23T10:09:46", {}},
        {"unterminated element", "<xmp:CreateDate>2013-09-23T10:09:46", {}},
        {"name at the very end", " xmp:CreateDate", {}},
        {"first value is taken", XmpPacket(
             "<xmp:CreateDate>2013-09-23</xmp:CreateDate><xmp:CreateDate>2014-01-01"
             "</xmp:CreateDate>"), {.XmpCreate = "2013:09:23 00:00:00"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        PhotoDates dates;
        // Each case starts from an empty PhotoDates, so every field the case does not name must
        // stay empty.
        ReadXmpDates(c.xmp, dates);
        ExpectDates(dates, c.expected, c.name);
    }
}

TEST(XmpTest, AnEarlierBlockKeepsItsDates) {
    PhotoDates dates;
    dates.XmpCreate = "2001:01:01 00:00:00";
    // XmpCreate already holds a value while XmpOriginal is empty.
    ReadXmpDates(XmpPacket(" xmp:CreateDate='2013-09-23' exif:DateTimeOriginal='2013-09-24'"),
                 dates);
    EXPECT_EQ(dates.XmpCreate, "2001:01:01 00:00:00");
    // The filled field is kept even though the block has its own value, while the empty field is
    // still filled from the block.
    EXPECT_EQ(dates.XmpOriginal, "2013:09:24 00:00:00");
}

}  // namespace
}  // namespace tessavo::metadata
