/*
 * Tests how a capture date is chosen for a media record. PickEarliestMatch takes the smallest
 * "YYYY:MM:DD HH:MM:SS"-shaped text in a byte buffer, and DateFromContent applies it to a file's
 * head. AssignCaptureDate tries the sources in turn and fills DateText, PlacementDateText, HasDate
 * and DateFrom. The cases show metadata beating the head scan. A video's companion comes before
 * its own header, which comes before a date in the name, and file times are last and used only
 * when DateByFileTimes is on. A zero date in a head counts as no date. The fixture tests write
 * their files into the TestTree folder through Write and Path.
 */
#include <cstdio>
#include <random>

#include "core/TestTree.h"
#include "core/metadata/ContainerFiles.h"
#include "core/metadata/PhotoBuilders.h"
#include "engine/CaptureDate.h"
#include "platform/FileSystem.h"

namespace tessavo {
namespace {

using metadata::DateSource;
using test::HeadWithDate;

/// The options of today's rule alone: no metadata, no name; the file times as given.
constexpr CaptureDateOptions ContentOnly(bool fileTimes) {
    // Fields not named here, such as VideoHeaderDate, keep the defaults of CaptureDateOptions.
    return {.DateByFileTimes = fileTimes, .MetadataDate = false, .NameDate = false};
}

class CaptureDateTest : public test::TestTree {};

// The pattern needs exact separators but no valid ranges, and "earliest" is plain string order. A
// match may also start inside a longer digit run: "12012:05:04 21:49:199" yields "2012:05:04
// 21:49:19".
TEST(PickEarliestMatch, TakesTheSmallestDateTextAnywhereInTheBytes) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
    };
    // The cases with embedded zero bytes use the s suffix, because building a std::string from a
    // plain literal would stop at the first zero byte.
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
        // A match is always 19 characters, so an empty string here can only mean that no match has
        // been seen yet.
        if (earliest.empty() || it->str() < earliest) {
            earliest = it->str();
        }
    }
    return earliest;
}

// The fixed seed makes every run draw the same 3000 buffers, so a failure repeats.
TEST(PickEarliestMatch, FindsWhatPlainIterationOfThePatternFinds) {
    // Random bytes from a small alphabet, so that near-misses and overlapping candidates are
    // common, with dates planted at random places.
    std::mt19937 random(20120504);
    // The colon appears twice so that it comes up more often. The zero byte is appended separately
    // because a literal would end at it.
    const std::string alphabet = std::string("0123456789:: x\x80") + std::string(1, '\0');
    for (int round = 0; round < 3000; ++round) {
        // Buffers are 0 to 119 bytes long, so some are too short for any date.
        std::string bytes(random() % 120, ' ');
        for (char& c : bytes) {
            c = alphabet[random() % alphabet.size()];
        }
        // Plants up to two dates, and only into buffers that can hold the 19 characters of a date.
        for (int planted = random() % 3; planted > 0 && bytes.size() >= 19; --planted) {
            char date[20];
            // Each field is below 10000 or 100, so %04u and %02u always give exactly 19
            // characters. Values like month 99 are kept because the pattern has no range check.
            std::snprintf(
                date, sizeof date, "%04u:%02u:%02u %02u:%02u:%02u",
                static_cast<unsigned>(random() % 10000), static_cast<unsigned>(random() % 100),
                static_cast<unsigned>(random() % 100), static_cast<unsigned>(random() % 100),
                static_cast<unsigned>(random() % 100), static_cast<unsigned>(random() % 100));
            // The start is drawn from 0 to size-19, so the 19-byte replacement never grows the
            // buffer. For a 19-byte buffer the start is random() % 1, which is 0, and the date
            // fills it all.
            bytes.replace(random() % (bytes.size() - 18), 19, date);
        }
        SCOPED_TRACE(testing::PrintToString(bytes));
        // ASSERT stops at the first differing round instead of reporting thousands.
        ASSERT_EQ(PickEarliestMatch(bytes), EarliestByIteration(bytes));
    }
}

// A date at offset 9981 covers bytes 9981 to 9999, the last ones of a 10000-byte head. At offset
// 9982 its last character falls on byte 10000 and the match is lost.
TEST_F(CaptureDateTest, OnlyTheFirst10000BytesAreSearched) {
    const std::string date = "2012:05:04 21:49:19";
    EXPECT_EQ(DateFromContent(Write("at9981.jpg", HeadWithDate(20000, 9981, date))), date);
    EXPECT_EQ(DateFromContent(Write("at9982.jpg", HeadWithDate(20000, 9982, date))), "");
    // Five bytes cannot hold a date. A missing file yields an empty result, like an empty one.
    EXPECT_EQ(DateFromContent(Write("five.jpg", "12345")), "");
    EXPECT_EQ(DateFromContent(Write("empty.jpg", "")), "");
    EXPECT_EQ(DateFromContent(Path("missing.jpg")), "");
    // With 0 as the limit, ReadFileHead returns all 12000 bytes, beyond the 10000 searched by
    // DateFromContent.
    EXPECT_EQ(ReadFileHead(Write("whole", std::string(12000, 'w')), 0).size(), 12000u);
}

// A last component without a dot yields an empty string. A leading dot counts as an extension, so
// "/p/.hidden" becomes "/p/.THM".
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
    // A lower-case ".thm" is still found as the AVI's companion, as the check on ThumbFileName
    // shows.
    Write("v/MVI_0001.thm", HeadWithDate(500, 10, thumbDate));
    Write("v/MVI_0002.MOV", HeadWithDate(500, 10, videoDate));
    Write("p/IMG_0001.JPG", HeadWithDate(500, 10, photoDate));
    // A photo with a ".THM" beside it is still dated by its own head (photoDate), not by the
    // companion.
    Write("p/IMG_0001.THM", HeadWithDate(500, 10, thumbDate));
    // The zero date sorts before photoDate, so it is the pick, and the photo stays undated rather
    // than falling back to the later date.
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
    // None of these names holds a date, and no file here holds metadata: the metadata and name
    // options change nothing.
    for (const CaptureDateOptions options :
         {ContentOnly(false), CaptureDateOptions{.DateByFileTimes = false}}) {
        // Both option sets must give the same results for every case.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.file);
            ExifData record;
            record.FileName = Path(c.file);
            record.IsVideo = c.isVideo;
            // ThumbnailFor returns the companion's path, or an empty string when there is none.
            record.SetThumbFileName(ThumbnailFor(record.FileName));
            EXPECT_EQ(record.ThumbFileName(), *c.thumb ? Path(c.thumb) : "");
            AssignCaptureDate(record, options);
            EXPECT_EQ(record.HasDate, !c.expected.empty());
            EXPECT_EQ(record.DateText, c.expected);
            EXPECT_EQ(record.PlacementDateText, c.expected);
            EXPECT_EQ(record.DateFrom, c.expected.empty() ? DateSource::None
                                       : c.isVideo        ? DateSource::Companion
                                                          : DateSource::Head);
        }
    }
}

TEST_F(CaptureDateTest, FileTimesDateTheUndatedWhenAskedEarliestFirst) {
    // The test runs with TZ=UTC.
    const std::string photo = Write("IMG_0003.JPG", "no date");
    // Whichever argument holds the earlier time, that time is used, as the swapped call below
    // shows.
    SetTimes(photo, 978397200 /* 2001-01-02 01:00:00 */, 1115251200 /* 2005-05-05 */);
    EXPECT_EQ(DateFromFileTimes(photo), "2001:01:02 01:00:00");
    SetTimes(photo, 1115251200, 978397200);
    EXPECT_EQ(DateFromFileTimes(photo), "2001:01:02 01:00:00");
    EXPECT_EQ(DateFromFileTimes(Path("missing")), "");

    ExifData record;
    record.FileName = photo;
    // The file holds no date and its name none, so the earliest file time is what remains.
    AssignCaptureDate(record, {.DateByFileTimes = true});
    EXPECT_TRUE(record.HasDate);
    EXPECT_EQ(record.DateText, "2001:01:02 01:00:00");
    EXPECT_EQ(record.DateFrom, DateSource::FileTimes);

    // The head's earliest text is the zero date, so the head gives nothing, and the 2012 date
    // after it is never taken. File times fill in with 2005.
    const std::string zero = Write("IMG_0004.JPG", "0000:00:00 00:00:00 2012:01:01 00:00:00");
    SetTimes(zero, 1115251200, 1115251200);
    record.FileName = zero;
    AssignCaptureDate(record, {.DateByFileTimes = true});
    EXPECT_EQ(record.DateText, "2005:05:05 00:00:00");
    // A second call resets the record: with file times off, the earlier date does not survive.
    AssignCaptureDate(record, {.DateByFileTimes = false});
    EXPECT_FALSE(record.HasDate);
    EXPECT_EQ(record.DateText, "");
    EXPECT_EQ(record.DateFrom, DateSource::None);
}

TEST_F(CaptureDateTest, TheFirstRealDateWinsInTheOrderOfTheSources) {
    // The test runs with TZ=UTC; every file's times are 2005-05-05 00:00:00.
    const std::string headDate = "2012:05:04 21:49:19";
    const std::string thumbDate = "2011:01:02 03:04:05";
    const std::string timesDate = "2005:05:05 00:00:00";
    Write("p/IMG_20180725_163423.jpg", HeadWithDate(500, 10, headDate));
    Write("p/IMG_20180725_163424.jpg", "no date");
    // A zero date in the head counts as none, so the date in the name is used instead.
    Write("p/IMG_20180725_163425.jpg", HeadWithDate(500, 10, std::string(ZeroDateText)));
    Write("p/IMG_1234.jpg", "no date");
    Write("v/VID_20190821_105723.mp4", HeadWithDate(500, 10, headDate));
    Write("v/VID_20190821_105723.THM", HeadWithDate(500, 10, thumbDate));
    Write("v/VID_20190821_105724.mp4", HeadWithDate(500, 10, headDate));  // never scanned
    Write("v/VID_20190821_105725.mp4", "video");
    // A companion without a date hands over to the name, just as a missing companion does.
    Write("v/VID_20190821_105725.THM", "no date");
    Write("v/clip.mp4", "video");

    struct Expected {
        std::string date;
        DateSource from;
    };
    const Expected none{"", DateSource::None};
    const Expected times{timesDate, DateSource::FileTimes};
    struct Case {
        const char* file;
        Expected all;          // every source on
        Expected noName;       // NameDate off
        Expected noFallbacks;  // NameDate and file times off
    };
    const Case cases[] = {
        {"p/IMG_20180725_163423.jpg",
         {headDate, DateSource::Head},
         {headDate, DateSource::Head},
         {headDate, DateSource::Head}},
        {"p/IMG_20180725_163424.jpg", {"2018:07:25 16:34:24", DateSource::Name}, times, none},
        {"p/IMG_20180725_163425.jpg", {"2018:07:25 16:34:25", DateSource::Name}, times, none},
        {"p/IMG_1234.jpg", times, times, none},
        {"v/VID_20190821_105723.mp4",
         {thumbDate, DateSource::Companion},
         {thumbDate, DateSource::Companion},
         {thumbDate, DateSource::Companion}},
        {"v/VID_20190821_105724.mp4", {"2019:08:21 10:57:24", DateSource::Name}, times, none},
        {"v/VID_20190821_105725.mp4", {"2019:08:21 10:57:25", DateSource::Name}, times, none},
        {"v/clip.mp4", times, times, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ExifData record;
        record.FileName = Path(c.file);
        // Only the ".mp4" files are videos here, so only they look for a companion instead of
        // their own head.
        record.IsVideo = record.FileName.ends_with(".mp4");
        record.SetThumbFileName(ThumbnailFor(record.FileName));
        SetTimes(record.FileName, 1115251200, 1115251200);
        // Each run narrows the fallbacks. Only the name and file-time sources change between them,
        // and a head or companion date is the same in all three.
        const std::pair<CaptureDateOptions, const Expected*> runs[] = {
            {{}, &c.all},
            {{.NameDate = false}, &c.noName},
            {{.DateByFileTimes = false, .NameDate = false}, &c.noFallbacks},
        };
        for (const auto& [options, expected] : runs) {
            // The record's file opened by the caller, as the collector does, or not.
            const platform::ReadOnlyFile opened(record.FileName);
            const platform::ReadOnlyFile* notOpened = nullptr;
            // The expectations must hold the same whether an already opened file or null is
            // passed.
            for (const platform::ReadOnlyFile* file : {&opened, notOpened}) {
                AssignCaptureDate(record, options, file);
                EXPECT_EQ(record.DateText, expected->date);
                EXPECT_EQ(record.PlacementDateText, expected->date);
                EXPECT_EQ(record.HasDate, !expected->date.empty());
                EXPECT_EQ(record.DateFrom, expected->from);
            }
        }
    }
}

/// A JPEG whose Exif block records DateTime 2001:01:01 00:00:00 in IFD0 (the smaller date text,
/// which the head scan picks) and DateTimeOriginal 2012:05:04 21:49:19 in its Exif IFD, followed
/// by `imageBytes` of image data.
std::string JpegWithExif(std::size_t imageBytes) {
    using namespace metadata::test;
    std::string jpeg = BuildJpeg({ExifSegment(BuildTiff(
        false, {Ascii(0x0132, "2001:01:01 00:00:00")}, {Ascii(0x9003, "2012:05:04 21:49:19")}))});
    // The image data go between the scan header and the end of the image.
    jpeg.insert(jpeg.size() - 2, std::string(imageBytes, '\x55'));
    return jpeg;
}

TEST_F(CaptureDateTest, MetadataDateBeatsTheHeadScan) {
    // The one mebibyte of image data makes a read of the whole file show clearly in the byte
    // count.
    const std::string photo = Write("IMG_20180725_163423.JPG", JpegWithExif(1 << 20));
    ExifData record;
    record.FileName = photo;
    const platform::ReadOnlyFile opened(photo);
    // The count is optional, so where the process cannot report it the cost check is skipped.
    const std::optional<std::uint64_t> before = test::BytesReadByProcess();
    AssignCaptureDate(record, {.DateByFileTimes = false}, &opened);
    const std::optional<std::uint64_t> after = test::BytesReadByProcess();
    if (before && after) {
        // The Exif block lies in the head: the one read of the head is all it costs (the rest
        // is the count's own reading; a further read would take a whole block).
        EXPECT_LT(*after - *before, HeadLimit + 4096);
    }
    // Exif wins with DateTimeOriginal, even though the name also holds a date.
    EXPECT_EQ(record.DateText, "2012:05:04 21:49:19");
    EXPECT_EQ(record.DateFrom, DateSource::Exif);

    // With metadata off, the head scan picks the smaller DateTime text.
    AssignCaptureDate(record, {.DateByFileTimes = false, .MetadataDate = false}, &opened);
    EXPECT_EQ(record.DateText, "2001:01:01 00:00:00");
    EXPECT_EQ(record.DateFrom, DateSource::Head);

    // A companion is read the same way.
    Write("MVI_0001.THM", JpegWithExif(100));
    // The record is reused: it becomes a video, and its companion carries the same Exif block.
    record.FileName = Write("MVI_0001.MOV", "video");
    record.IsVideo = true;
    record.SetThumbFileName(ThumbnailFor(record.FileName));
    AssignCaptureDate(record, {.DateByFileTimes = false});
    EXPECT_EQ(record.DateText, "2012:05:04 21:49:19");
    // The source is Companion, though the date is the companion's Exif DateTimeOriginal rather
    // than its earliest text.
    EXPECT_EQ(record.DateFrom, DateSource::Companion);
}

TEST_F(CaptureDateTest, VideoHeaderComesAfterTheCompanionAndBeforeTheName) {
    const std::string takenText = "2012:05:04 21:49:19";  // TZ=UTC
    const std::string video =
        Write("v/VID_20190821_105723.mp4", test::Ftyp() + test::Moov(1336168159));
    ExifData record;
    record.FileName = video;
    record.IsVideo = true;
    // The file times are set so that the last fallback below has a known date.
    SetTimes(video, 1115251200, 1115251200);

    // With default options and no companion, the video header's date comes before the name.
    AssignCaptureDate(record, {});
    EXPECT_EQ(record.DateText, takenText);
    EXPECT_EQ(record.DateFrom, DateSource::Video);
    AssignCaptureDate(record, {.VideoHeaderDate = false});
    EXPECT_EQ(record.DateText, "2019:08:21 10:57:23");
    EXPECT_EQ(record.DateFrom, DateSource::Name);
    AssignCaptureDate(record, {.VideoHeaderDate = false, .NameDate = false});
    EXPECT_EQ(record.DateFrom, DateSource::FileTimes);

    // Once a companion is set, it outranks the video header.
    record.SetThumbFileName(
        Write("v/VID_20190821_105723.THM", HeadWithDate(100, 5, "2011:01:02 03:04:05")));
    AssignCaptureDate(record, {});
    EXPECT_EQ(record.DateText, "2011:01:02 03:04:05");
    EXPECT_EQ(record.DateFrom, DateSource::Companion);
}

}  // namespace
}  // namespace tessavo
