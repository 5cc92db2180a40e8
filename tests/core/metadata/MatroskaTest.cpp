/*
 * Checks that VideoHeaderDateOfFile reads the DateUTC of a Matroska segment's Info element, but
 * only when extended reading is asked for. The date comes back as "YYYY:MM:DD hh:mm:ss" text, and
 * the reads made stay within VideoExtraReads. Each row is a file built from EBML elements and
 * written into the test tree.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/TestTree.h"
#include "core/metadata/ContainerFiles.h"
#include "metadata/Matroska.h"

namespace tessavo {
namespace {

using namespace test;
using namespace std::string_literals;

constexpr std::int64_t PerSecond = 1000000000;
// DateUTC counts nanoseconds from 2001. Taken, in seconds from 1970, is shifted by
// SecondsFrom1970To2001 and scaled to nanoseconds.
constexpr std::int64_t TakenSince2001 = (Taken - metadata::SecondsFrom1970To2001) * PerSecond;

class MatroskaTest : public TestTree {};

TEST_F(MatroskaTest, DateUtcOfTheSegmentInfoIsShownAsLocalTime) {
    const std::string seekHead = Ebml(0x114D9B74, std::string(40, '\x01'));
    const std::string tracks = Ebml(0x1654AE6B, Ebml(0xAE, std::string(30, '\x02')));
    const std::string cluster = Ebml(0x1F43B675, Ebml(0xE7, "\x00"s) + std::string(5000, 'c'));
    // Wraps the children in a Segment element (0x18538067) after an EBML header. `unknownSize`
    // writes that segment with an unknown size.
    const auto file = [&](const std::string& children, bool unknownSize = false) {
        return EbmlHeader() + Ebml(0x18538067, children, unknownSize);
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> expected;
    };
    // Stepping back 366 days lands on 2000:01:01 because 2000 is a leap year. Rejected rows cover
    // a DateUTC of 0, a date before 1970 or more than a day past Now, and Info after the first
    // cluster. They also cover a 4-byte DateUTC, a Void whose 8-byte size 0x100000 overruns the
    // segment, an unknown-size element before Info, a size with no marker bit in its first byte,
    // and a file with no EBML header.
    const Case cases[] = {
        {"Info after the seek head",
         file(seekHead + MatroskaInfo(TakenSince2001) + tracks + cluster), "2012:05:04 21:49:19"},
        {"fractions of a second dropped",
         file(MatroskaInfo(TakenSince2001 + PerSecond - 1) + cluster), "2012:05:04 21:49:19"},
        {"segment of unknown size, as a live recording writes it",
         file(seekHead + MatroskaInfo(TakenSince2001) + cluster, true), "2012:05:04 21:49:19"},
        {"Info after 200 KB of void",
         file(Ebml(0xEC, std::string(200000, '\0')) + MatroskaInfo(TakenSince2001) + cluster),
         "2012:05:04 21:49:19"},
        {"before 2001, after 1970", file(MatroskaInfo(-PerSecond * 86400 * 366) + cluster),
         "2000:01:01 00:00:00"},

        {"no DateUTC", file(seekHead + MatroskaInfo(std::nullopt) + tracks + cluster),
         std::nullopt},
        {"DateUTC 0, a muxer that did not know the time", file(MatroskaInfo(0) + cluster),
         std::nullopt},
        {"before 1970",
         file(MatroskaInfo(-metadata::SecondsFrom1970To2001 * PerSecond - PerSecond)),
         std::nullopt},
        {"more than a day after now",
         file(MatroskaInfo((Now + 86401 - metadata::SecondsFrom1970To2001) * PerSecond)),
         std::nullopt},
        {"Info after the first cluster is not looked for",
         file(seekHead + cluster + MatroskaInfo(TakenSince2001)), std::nullopt},
        {"DateUTC of 4 bytes", file(Ebml(0x1549A966, Ebml(0x4461, BigEndian(1000, 4))) + cluster),
         std::nullopt},
        {"element size overrunning the segment",
         file(Ebml(0xEC, "").replace(1, 1, "\x01\x00\x00\x00\x00\x10\x00\x00"s) +
              MatroskaInfo(TakenSince2001)),
         std::nullopt},
        {"element of unknown size before Info",
         file(Ebml(0x1254C367, "tags", true) + MatroskaInfo(TakenSince2001)), std::nullopt},
        {"size of 9 bytes", file("\xEC\x00\x80"s + MatroskaInfo(TakenSince2001)), std::nullopt},
        {"no EBML header", Ebml(0x18538067, MatroskaInfo(TakenSince2001)), std::nullopt},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own file name from its index, so no row reads another row's bytes.
        const std::string path = Write("mkv/" + std::to_string(index++) + ".webm", c.bytes);
        const HeaderDate extended = VideoHeaderDateOfFile(path, Now, true);
        EXPECT_EQ(extended.Date, c.expected);
        EXPECT_LE(extended.Reads, metadata::VideoExtraReads);
        // With extended reading off, no row may yield a date, even the rows that give one when it
        // is on.
        EXPECT_EQ(VideoHeaderDateOfFile(path, Now, false).Date, std::nullopt)
            << "read only when extended";
    }
}

}  // namespace
}  // namespace tessavo
