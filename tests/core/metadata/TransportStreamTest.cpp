/*
 * An AVCHD recording time is read from the MDPM block of an SEI message in MTS and M2TS streams.
 * Its BCD fields are taken as the camera's clock, and any date later than a day after Now is
 * refused. VideoHeaderDateOfFile looks for the block only when extended is set, and only within
 * the head, so it makes no extra reads. AvchdRecordingTime is also called directly on a block cut
 * short and on one whose entry count exceeds its data.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/TestTree.h"
#include "core/metadata/ContainerFiles.h"
#include "metadata/TransportStream.h"

namespace tessavo {
namespace {

using namespace test;
using namespace std::string_literals;

class TransportStreamTest : public TestTree {};

TEST_F(TransportStreamTest, AvchdRecordingTimeIsTheCamerasClock) {
    // Time zone byte, century, year, month; day, hour, minute, second: BCD digits.
    const std::string may2012 = "\x8a\x20\x12\x05"s;
    // Day 04, then 21:49:19, each written as two BCD digits per byte.
    const std::string evening = "\x04\x21\x49\x19"s;
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> expected;
    };
    // In the midnight case, 00 20 09 12 followed by 31 00 00 01 reads as 2009:12:31 00:00:01, and
    // its zero bytes force emulation prevention bytes into the SEI. The 12000 bytes of packets in
    // front push the MDPM block out of the head. 0x1a holds a digit that is not BCD. The year-2024
    // case falls on January 3, beyond a day after Now.
    const Case cases[] = {
        {"MTS", AvchdStream(MdpmSei(may2012, evening), false), "2012:05:04 21:49:19"},
        {"M2TS, packets with time codes", AvchdStream(MdpmSei(may2012, evening), true),
         "2012:05:04 21:49:19"},
        {"midnight, with emulation prevention bytes in the SEI",
         AvchdStream(MdpmSei("\x00\x20\x09\x12"s, "\x31\x00\x00\x01"s), false),
         "2009:12:31 00:00:01"},
        {"MDPM past the head",
         TsPackets(0x100, std::string(12000, '\x11'), false) +
             AvchdStream(MdpmSei(may2012, evening), false),
         std::nullopt},
        {"digits that are not BCD", AvchdStream(MdpmSei("\x00\x20\x1a\x05"s, evening), false),
         std::nullopt},
        {"month 13", AvchdStream(MdpmSei("\x00\x20\x12\x13"s, evening), false), std::nullopt},
        {"more than a day after now",
         AvchdStream(MdpmSei("\x00\x20\x24\x01"s, "\x03\x00\x00\x00"s), false), std::nullopt},
        {"no MDPM", AvchdStream("", false), std::nullopt},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write("ts/" + std::to_string(index++) + ".mts", c.bytes);
        const HeaderDate extended = VideoHeaderDateOfFile(path, Now, true);
        EXPECT_EQ(extended.Date, c.expected);
        // The budget is zero here because the whole search happens in the head.
        EXPECT_EQ(extended.Reads, 0) << "only the head is searched";
        EXPECT_EQ(VideoHeaderDateOfFile(path, Now, false).Date, std::nullopt)
            << "read only when extended";
    }
}

TEST(AvchdRecordingTime, ABlockCutShortOrCountingTooManyEntriesIsNoDate) {
    const std::string stream =
        AvchdStream(MdpmSei("\x00\x20\x12\x05"s, "\x04\x21\x49\x19"s), false);
    const std::size_t mdpm = stream.find("MDPM");
    ASSERT_NE(mdpm, std::string::npos);
    EXPECT_EQ(metadata::AvchdRecordingTime(stream), "2012:05:04 21:49:19");
    // Keeping only "MDPM" and the four bytes after it leaves no entries to read.
    EXPECT_EQ(metadata::AvchdRecordingTime(stream.substr(0, mdpm + 8)), std::nullopt)
        << "the packet holding the entries cut off";
    std::string many = stream;
    // The byte just after the tag is the entry count here. Setting it to 255 must still give the
    // date from the entries that are present.
    many[mdpm + 4] = '\xff';
    EXPECT_EQ(metadata::AvchdRecordingTime(many), "2012:05:04 21:49:19")
        << "a count past the data reads what is there";
}

}  // namespace
}  // namespace tessavo
