/*
 * ReadRafDates is expected to take the original date from the JPEG embedded in a RAF file. It
 * reaches that JPEG through a 32-bit offset at byte 84, written big-endian because Set32's last
 * argument is false. An offset beyond the file, an offset of zero, or a file cut off at 86 bytes
 * (inside the header) must each leave ExifOriginal empty.
 */
#include <gtest/gtest.h>

#include "core/metadata/PhotoBuilders.h"
#include "metadata/PhotoDates.h"

namespace tessavo::metadata {
namespace {

using namespace test;

TEST(RafTest, TheEmbeddedJpegGivesTheDates) {
    const std::string jpeg =
        BuildJpeg({ExifSegment(BuildTiff(false, {}, {Ascii(0x9003, "2012:05:04 21:49:19")}))});
    std::string pastTheEnd = BuildRaf(jpeg);
    // 0xFFFFFF00 lies far past any built file, so following it must end the read without a date.
    Set32(pastTheEnd, 84, 0xFFFFFF00, false);
    std::string intoTheHeader = BuildRaf(jpeg);
    // An offset of 0 points back at the RAF's own start, where there is no JPEG to read.
    Set32(intoTheHeader, 84, 0, false);
    // clang-format off
    const struct { const char* name; std::string raf; const char* expected; } cases[] = {
        {"JPEG at 148", BuildRaf(jpeg), "2012:05:04 21:49:19"},
        {"JPEG at 2000", BuildRaf(jpeg, 2000), "2012:05:04 21:49:19"},
        {"offset past the end", pastTheEnd, ""},
        {"offset into the header", intoTheHeader, ""},
        {"cut in the header", BuildRaf(jpeg).substr(0, 86), ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        PhotoDates dates;
        ByteSource source(c.raf);
        ReadRafDates(source, dates);
        EXPECT_EQ(dates.ExifOriginal, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace tessavo::metadata
