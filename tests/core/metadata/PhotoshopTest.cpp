/*
 * Checks that ReadPhotoshopDates finds the IPTC block among Photoshop resource blocks and combines
 * dataset 2:55 (date) with 2:60 (time) into IptcCreated. It also checks that broken layouts give
 * an empty result.
 */
#include <gtest/gtest.h>

#include "core/metadata/PhotoBuilders.h"
#include "metadata/PhotoDates.h"

namespace tessavo::metadata {
namespace {

using namespace test;

TEST(PhotoshopTest, TheIptcDateAndTimeAreCombined) {
    const std::string date = IptcDataset(2, 55, "20120504");
    // Only the time part reaches the result. The expected 21:49:19 carries no trace of the +0200
    // offset.
    const std::string time = IptcDataset(2, 60, "214919+0200");
    // Resolution info with an odd-length name and odd-size data before the IPTC block.
    const std::string before =
        PhotoshopResource(0x03ED, "abc", "x") + PhotoshopResource(0x040C, "");
    // An extended dataset: the length's high bit set, then two bytes of length.
    const std::string extendedCaption = "\x1C\x02\x78\x80\x02\x00\x03"s + "abc";
    std::string overrun = PhotoshopResource(0x0404, date);
    // Offset 8 is the first byte of the 4-byte size: 4 bytes for 8BIM, 2 for the id, then the
    // empty name's length byte and its pad. Writing 0x7F there makes the size run far past the
    // data.
    overrun[8] = '\x7F';  // the size's high byte
    // clang-format off
    const struct { const char* name; std::string resources; const char* expected; } cases[] = {
        {"date and time", before + PhotoshopResource(0x0404, IptcDataset(1, 90, "\x1B%G"s) +
                                                     extendedCaption + time + date),
         "2012:05:04 21:49:19"},
        {"date alone", PhotoshopResource(0x0404, date), "2012:05:04 00:00:00"},
        {"time that is not a time", PhotoshopResource(0x0404, date + IptcDataset(2, 60, "2561")),
         "2012:05:04 00:00:00"},
        {"zero date", PhotoshopResource(0x0404, IptcDataset(2, 55, "00000000") + time), ""},
        {"time alone", PhotoshopResource(0x0404, time), ""},
        {"date in another record", PhotoshopResource(0x0404, IptcDataset(1, 55, "20120504")), ""},
        {"dataset length past the end",
         PhotoshopResource(0x0404, date.substr(0, 3) + "\x10\0"s + date.substr(5)), ""},
        {"resource size past the end", overrun, ""},
        {"not a resource block", "8BIX" + PhotoshopResource(0x0404, date).substr(4), ""},
        {"resource cut short", PhotoshopResource(0x0404, date).substr(0, 10), ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        PhotoDates dates;
        // The reader takes the resource bytes directly, with no ByteSource. A time that does not
        // parse leaves the date at midnight, while a zero date or a date in record 1 leaves the
        // field empty.
        ReadPhotoshopDates(c.resources, dates);
        EXPECT_EQ(dates.IptcCreated, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace tessavo::metadata
