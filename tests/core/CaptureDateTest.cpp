#include <cstdio>
#include <ctime>
#include <random>

#include "core/TestTree.h"
#include "engine/CaptureDate.h"

namespace tessavo {
namespace {

using test::HeadWithDate;

class CaptureDateTest : public test::TestTree {};

TEST(PickEarliestMatch, TakesTheSmallestDateTextAnywhereInTheBytes) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
    };
    const Case cases[] = {
        {"none", "no date here", ""},
        {"empty", "", ""},
        {"one", "Exif\0\0MM2012:05:04 21:49:19\0"s, "2012:05:04 21:49:19"},
        {"seconds decide", "2012:05:04 21:49:19 2012:05:04 21:49:17", "2012:05:04 21:49:17"},
        {"order in the file does not matter", "2012:01:01 00:00:00\0002011:12:31 23:59:59"s,
         "2011:12:31 23:59:59"},
        {"zero date is the smallest", "2012:05:04 21:49:19 0000:00:00 00:00:00",
         "0000:00:00 00:00:00"},
        {"no range check", "1999:13:45 25:61:61", "1999:13:45 25:61:61"},
        {"after zero bytes", "\0\0\0\0002010:03:17 10:00:00"s, "2010:03:17 10:00:00"},
        {"too short", "2012:05:04 21:49:1", ""},
        {"wrong separators", "2012-05-04 21:49:19 2012:05:04T21:49:19", ""},
        {"non-ASCII digits are no digits",
         "\xd9\xa2"
         "012:05:04 21:49:19",
         ""},
        {"longer digit runs still match inside", "12012:05:04 21:49:199", "2012:05:04 21:49:19"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PickEarliestMatch(c.bytes), c.expected);
    }
}

/// The earliest match by plain iteration of the pattern over the whole buffer.
std::string EarliestByIteration(const std::string& bytes) {
    std::string earliest;
    const char* begin = bytes.data();
    for (boost::cregex_iterator it(begin, begin + bytes.size(), CaptureDatePattern()), end;
         it != end; ++it) {
        if (earliest.empty() || it->str() < earliest) {
            earliest = it->str();
        }
    }
    return earliest;
}

TEST(PickEarliestMatch, FindsWhatPlainIterationOfThePatternFinds) {
    // Random bytes from a small alphabet, so that near-misses and overlapping candidates are
    // common, with dates planted at random places.
    std::mt19937 random(20120504);
    const std::string alphabet = std::string("0123456789:: x\x80") + std::string(1, '\0');
    for (int round = 0; round < 3000; ++round) {
        std::string bytes(random() % 120, ' ');
        for (char& c : bytes) {
            c = alphabet[random() % alphabet.size()];
        }
        for (int planted = random() % 3; planted > 0 && bytes.size() >= 19; --planted) {
            char date[20];
            std::snprintf(
                date, sizeof date, "%04u:%02u:%02u %02u:%02u:%02u",
                static_cast<unsigned>(random() % 10000), static_cast<unsigned>(random() % 100),
                static_cast<unsigned>(random() % 100), static_cast<unsigned>(random() % 100),
                static_cast<unsigned>(random() % 100), static_cast<unsigned>(random() % 100));
            bytes.replace(random() % (bytes.size() - 18), 19, date);
        }
        SCOPED_TRACE(testing::PrintToString(bytes));
        ASSERT_EQ(PickEarliestMatch(bytes), EarliestByIteration(bytes));
    }
}

TEST_F(CaptureDateTest, OnlyTheFirst10000BytesAreSearched) {
    const std::string date = "2012:05:04 21:49:19";
    EXPECT_EQ(DateFromContent(Write("at9981.jpg", HeadWithDate(20000, 9981, date))), date);
    EXPECT_EQ(DateFromContent(Write("at9982.jpg", HeadWithDate(20000, 9982, date))), "");
    EXPECT_EQ(DateFromContent(Write("five.jpg", "12345")), "");
    EXPECT_EQ(DateFromContent(Write("empty.jpg", "")), "");
    EXPECT_EQ(DateFromContent(Path("missing.jpg")), "");
    EXPECT_EQ(ReadFileHead(Write("whole", std::string(12000, 'w')), 0).size(), 12000u);
}

TEST(ChangeExtension, ReplacesTheExtensionOfTheLastComponentOnly) {
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"/p/MVI_0001.AVI", "/p/MVI_0001.THM"},
        {"/p/clip.avi.mov", "/p/clip.avi.THM"},
        {"/p/a.b/scan", ""},  // a dot in a folder name never counts
        {"scan", ""},
        {"/p/.hidden", "/p/.THM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ChangeExtension(c.path, ".THM"), c.expected);
    }
}

TEST_F(CaptureDateTest, SourceOfTheDateDependsOnTheKindAndTheCompanion) {
    const std::string videoDate = "2012:05:04 21:49:19";
    const std::string thumbDate = "2011:01:02 03:04:05";
    const std::string photoDate = "2010:03:17 10:00:00";
    Write("v/MVI_0001.AVI", HeadWithDate(500, 10, videoDate));  // a video's own bytes never count
    Write("v/MVI_0001.thm", HeadWithDate(500, 10, thumbDate));
    Write("v/MVI_0002.MOV", HeadWithDate(500, 10, videoDate));
    Write("p/IMG_0001.JPG", HeadWithDate(500, 10, photoDate));
    Write("p/IMG_0001.THM", HeadWithDate(500, 10, thumbDate));
    Write("p/IMG_0002.JPG", HeadWithDate(500, 10, "0000:00:00 00:00:00") + photoDate);

    struct Case {
        const char* file;
        bool isVideo;
        const char* thumb;
        std::string expected;
    };
    const Case cases[] = {
        {"v/MVI_0001.AVI", true, "v/MVI_0001.thm", thumbDate},
        {"v/MVI_0002.MOV", true, "", ""},
        {"p/IMG_0001.JPG", false, "p/IMG_0001.THM", photoDate},
        {"p/IMG_0002.JPG", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ExifData record;
        record.FileName = Path(c.file);
        record.IsVideo = c.isVideo;
        record.ThumbFileName = ThumbnailFor(record.FileName);
        EXPECT_EQ(record.ThumbFileName, *c.thumb ? Path(c.thumb) : "");
        AssignCaptureDate(record, {.DateByFileTimes = false});
        EXPECT_EQ(record.HasDate, !c.expected.empty());
        EXPECT_EQ(record.DateText, c.expected);
        EXPECT_EQ(record.PlacementDateText, c.expected);
    }
}

TEST_F(CaptureDateTest, FileTimesDateTheUndatedWhenAskedEarliestFirst) {
    // The test runs with TZ=UTC.
    const std::string photo = Write("IMG_0003.JPG", "no date");
    SetTimes(photo, 978397200 /* 2001-01-02 01:00:00 */, 1115251200 /* 2005-05-05 */);
    EXPECT_EQ(DateFromFileTimes(photo), "2001:01:02 01:00:00");
    SetTimes(photo, 1115251200, 978397200);
    EXPECT_EQ(DateFromFileTimes(photo), "2001:01:02 01:00:00");
    EXPECT_EQ(DateFromFileTimes(Path("missing")), "");

    ExifData record;
    record.FileName = photo;
    AssignCaptureDate(record, {.DateByFileTimes = true});
    EXPECT_TRUE(record.HasDate);
    EXPECT_EQ(record.DateText, "2001:01:02 01:00:00");

    const std::string zero = Write("IMG_0004.JPG", "0000:00:00 00:00:00 2012:01:01 00:00:00");
    SetTimes(zero, 1115251200, 1115251200);
    record.FileName = zero;
    AssignCaptureDate(record, {.DateByFileTimes = true});
    EXPECT_EQ(record.DateText, "2005:05:05 00:00:00");
    AssignCaptureDate(record, {.DateByFileTimes = false});
    EXPECT_FALSE(record.HasDate);
    EXPECT_EQ(record.DateText, "");
}

}  // namespace
}  // namespace tessavo
