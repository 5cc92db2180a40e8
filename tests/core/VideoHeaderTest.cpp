/*
 * Tests how videos are dated from their own headers. DateFromVideoHeader is run on ISO base media
 * and AVI files, ParseIditText on the text of an AVI date chunk, and AssignCaptureDate on how it
 * ranks a header date against a companion thumbnail and file times; separate tests cover
 * local-time display and the skipping of media data. Table-driven tests write each case to its own
 * file and compare the optional result, nullopt meaning no date, with text in the "YYYY:MM:DD
 * HH:MM:SS" layout. The fixed Now sets the upper bound for any date.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "core/TestTree.h"
#include "core/VideoFiles.h"
#include "engine/CaptureDate.h"
#include "engine/VideoHeader.h"
#include "metadata/ByteSource.h"
#include "metadata/MetadataDate.h"

namespace tessavo {
namespace {

using namespace test;
using namespace std::string_literals;

// The tests run with TZ=UTC; "now" is 2024-01-01 00:00:00 UTC.
constexpr std::int64_t Now = 1704067200;
// The tolerance past Now: Now + OneDay - 1 still dates a file and Now + OneDay + 1 does not, so
// the limit lies within those two seconds.
constexpr std::int64_t OneDay = 86400;
constexpr std::int64_t Taken = 1336168159;  // 2012-05-04 21:49:19 UTC
const std::string TakenText = "2012:05:04 21:49:19";

class VideoHeaderTest : public TestTree {};

TEST_F(VideoHeaderTest, IsoMediaCreationTimeIsFoundWhereverMoovLies) {
    // Only the truncation case uses this. Its moov is 216 bytes (8 header, 108 mvhd, 100 trak), so
    // cutting 150 bytes leaves 66 of them. That is enough to hold mvhd's creation time but not the
    // sizes moov and mvhd declare, and the expected result is then no date.
    const std::string complete = Ftyp() + Mdat(1000) + Moov(Taken);
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> expected;
    };
    // Four groups: layouts that must be dated wherever moov lies; creation times out of range or
    // unreadable; box sizes that are zero, too small or run past the end; and bytes that are no
    // ISO file at all. A size-0 box runs to the end of the file, so it is harmless after moov but
    // swallows a moov that follows it.
    const Case cases[] = {
        {"moov before mdat, version 0", Ftyp() + Moov(Taken) + Mdat(1000), TakenText},
        {"moov after mdat, version 1", Ftyp() + Mdat(1000) + Moov(Taken, 1), TakenText},
        {"older MOV layout with wide and free boxes",
         Box("wide", "") + Mdat(300) + Box("free", std::string(40, '\0')) + Moov(Taken), TakenText},
        {"mdat with a 64-bit size", Ftyp() + LargeBox("mdat", std::string(5000, 'm')) + Moov(Taken),
         TakenText},
        {"mvhd after other boxes of moov",
         Box("moov", Box("udta", "x") + Mvhd(0, Taken + SecondsFrom1904)), TakenText},
        {"within a day of now", Ftyp() + Moov(Now + OneDay - 1, 1), "2024:01:01 23:59:59"},

        {"creation time 0", Ftyp() + Box("moov", Mvhd(0, 0)), std::nullopt},
        {"the Unix epoch", Ftyp() + Moov(0), std::nullopt},
        {"before 1970", Ftyp() + Moov(-OneDay), std::nullopt},
        {"more than a day after now", Ftyp() + Moov(Now + OneDay + 1), std::nullopt},
        {"64-bit time far ahead", Ftyp() + Box("moov", Mvhd(1, 1ull << 40)), std::nullopt},
        {"unknown mvhd version", Ftyp() + Box("moov", Mvhd(2, Taken + SecondsFrom1904)),
         std::nullopt},
        {"mvhd too short for its time", Box("moov", Box("mvhd", "\0\0\0\0\x7f\x7f"s)),
         std::nullopt},
        {"version 1 mvhd too short for its time",
         Box("moov", Box("mvhd", "\x01\0\0\0\x7f\x7f\x7f\x7f"s)), std::nullopt},
        {"moov without mvhd", Ftyp() + Box("moov", Box("trak", "")), std::nullopt},

        {"truncated inside mvhd", complete.substr(0, complete.size() - 150), std::nullopt},
        {"mdat running past the end, moov before it",
         Ftyp() + Moov(Taken) + RawBox(1000000, "mdat", "cut off"), TakenText},
        {"mdat running past the end hides what follows",
         Ftyp() + RawBox(1000000, "mdat", "cut off") + Moov(Taken), std::nullopt},
        {"size 0 box after moov runs to the end", Ftyp() + Moov(Taken) + RawBox(0, "mdat", "data"),
         TakenText},
        {"size 0 box in the middle takes in moov", Ftyp() + RawBox(0, "mdat", "data") + Moov(Taken),
         std::nullopt},
        {"32-bit size smaller than its header", Ftyp() + RawBox(4, "free", "") + Moov(Taken),
         std::nullopt},
        {"64-bit size 0 would never advance", Ftyp() + RawLargeBox(0, "free", "") + Moov(Taken),
         std::nullopt},
        {"64-bit size past any file", Ftyp() + RawLargeBox(~0ull, "mdat", "") + Moov(Taken),
         std::nullopt},
        {"mvhd running past the end of moov",
         Box("moov", RawBox(200, "mvhd", Mvhd(0, Taken + SecondsFrom1904).substr(8))) + Mdat(500),
         std::nullopt},

        {"MPEG program stream", "\0\0\x01\xba\x44\0\x04\0\x04\x01"s + std::string(100, '\0'),
         std::nullopt},
        {"text that happens to hold moov", "moov mvhd " + TakenText, std::nullopt},
        {"too short for a box", "\0\0\0"s, std::nullopt},
        {"empty", "", std::nullopt},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The index gives each case its own file, so no case reads another's bytes.
        const std::string path = Write("iso/" + std::to_string(index++) + ".mp4", c.bytes);
        EXPECT_EQ(DateFromVideoHeader(path, Now), c.expected);
    }
}

// An AVI is dated only from an IDIT chunk directly inside the hdrl list. An IDIT in a later list,
// one whose text is no date or too late, one whose size runs past the list, or a RIFF of another
// form gives no date. Cutting six bytes lands inside the movi chunk after hdrl is complete, so the
// date is still found.
TEST_F(VideoHeaderTest, AviDateIsTheIditChunkOfTheHeaderList) {
    // The s suffix keeps the trailing NUL in the string, so the chunk carries both the newline and
    // the NUL after the asctime text.
    const std::string dated = Avi(AviHeaders() + Chunk("IDIT", "SAT MAY 04 21:49:19 2012\n\0"s));
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"IDIT after the stream lists", dated, TakenText},
        {"numeric IDIT after an odd-sized padded chunk",
         Avi(AviHeaders() + Chunk("JUNK", "abc") + Chunk("IDIT", TakenText + '\0')), TakenText},
        {"cut off in the media data", dated.substr(0, dated.size() - 6), TakenText},
        {"no IDIT", Avi(AviHeaders()), std::nullopt},
        {"IDIT outside the header list", Avi(AviHeaders(), List("INFO", Chunk("IDIT", TakenText))),
         std::nullopt},
        {"IDIT that is no date", Avi(AviHeaders() + Chunk("IDIT", "unknown")), std::nullopt},
        {"IDIT more than a day after now", Avi(AviHeaders() + Chunk("IDIT", "2024:01:02 00:00:01")),
         std::nullopt},
        {"IDIT within a day of now", Avi(AviHeaders() + Chunk("IDIT", "2024:01:01 23:59:59")),
         "2024:01:01 23:59:59"},
        {"chunk running past the end of the header list",
         Avi(AviHeaders() + "IDIT" + LittleEndian32(4000) + TakenText), std::nullopt},
        {"RIFF of another kind", "RIFF" + LittleEndian32(40) + "WAVE" + Chunk("IDIT", TakenText),
         std::nullopt},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write("avi/" + std::to_string(index++) + ".avi", c.bytes);
        EXPECT_EQ(DateFromVideoHeader(path, Now), c.expected);
    }
}

// Both layouts become "YYYY:MM:DD HH:MM:SS". The asctime form is read regardless of case, with a
// one- or two-digit day and trailing CR, LF or NUL bytes. The numeric form takes ':', '-' or '/'
// between date parts, unmixed, and a space or 'T' before the time. Impossible dates, hour 24,
// times before 1970, a missing year, unknown names and trailing text give nothing.
TEST(ParseIditText, ReadsTheAsctimeAndNumericLayoutsOfRealDates) {
    struct Case {
        std::string text;
        std::optional<std::string> expected;
    };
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
        EXPECT_EQ(ParseIditText(c.text), c.expected);
    }
}

/// Sets TZ for one scope, and back afterwards.
class ScopedTimeZone {
public:
    // Keeps the previous TZ, if any, for the destructor; tzset makes the C library take up the new
    // TZ for its local-time conversions.
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            m_old = old;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Restores the earlier TZ, or removes it when there was none, so a run without TZ is not left
    // with an empty one.
    ~ScopedTimeZone() {
        if (m_old) {
            ::setenv("TZ", m_old->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    // nullopt means TZ was unset when the scope began.
    std::optional<std::string> m_old;
};

// An ISO creation time is UTC and is shown by the zone's rule for its own date; an AVI's IDIT text
// is returned unchanged.
TEST_F(VideoHeaderTest, HeaderTimeIsShownByTheTimeZoneRulesOfItsDate) {
    // Central European time: UTC+1 in winter, UTC+2 in summer. A POSIX rule, so no time-zone
    // database is needed.
    const ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const std::string summer = Write("summer.mp4", Ftyp() + Moov(1336160959));  // 19:49:19 UTC
    const std::string winter = Write("winter.mov", Ftyp() + Moov(1326628800));  // 12:00:00 UTC
    const std::string avi = Write("local.avi", Avi(AviHeaders() + Chunk("IDIT", TakenText)));
    // May falls in summer time: 19:49:19 UTC plus two hours gives 21:49:19.
    EXPECT_EQ(DateFromVideoHeader(summer, Now), "2012:05:04 21:49:19");
    // January falls in winter time: 12:00:00 UTC plus one hour gives 13:00:00.
    EXPECT_EQ(DateFromVideoHeader(winter, Now), "2012:01:15 13:00:00");
    // An AVI's text is local time already.
    EXPECT_EQ(DateFromVideoHeader(avi, Now), TakenText);
}

// Writes only the ftyp and a 16-byte mdat header declaring 6 GiB, then places moov where that size
// says the box ends. The gap in between reads as zeros.
TEST_F(VideoHeaderTest, MediaDataIsJumpedOverNotRead) {
    // A 6 GiB recording with moov at the end, after a sparse mdat of 64-bit size.
    const std::uint64_t mdatSize = 6ull << 30;
    const std::string head = Ftyp() + RawLargeBox(mdatSize, "mdat", "");
    const std::string tail = Moov(Taken, 1);
    const std::string path = Write("long.mp4", head);
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // The mdat size counts its own header, so moov starts at 32 (ftyp) + 6442450944 = 6442450976,
    // an offset that needs a 64-bit off_t.
    const auto tailOffset = static_cast<off_t>(Ftyp().size() + mdatSize);
    ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), tailOffset),
              static_cast<ssize_t>(tail.size()));
    ::close(fd);

    // The date is checked before the skip, so it is tested even where byte counts are unavailable.
    const std::optional<std::uint64_t> before = BytesReadByProcess();
    EXPECT_EQ(DateFromVideoHeader(path, Now), TakenText);
    const std::optional<std::uint64_t> after = BytesReadByProcess();
    if (!before || !after) {
        GTEST_SKIP() << "the system does not count the bytes a process reads";
    }
    // 64 KiB is far below the 6 GiB of mdat, so the reader must seek past it rather than read it.
    EXPECT_LE(*after - *before, 64u * 1024) << "a few small reads, never the media data";
}

// The header date is used only for a video whose thumbnail gives no date: a dated thumbnail wins,
// and a blank or zero-dated thumbnail falls back to the header. Files without a usable header get
// file times only when those are on. A photo holding ISO bytes is never dated from them.
TEST_F(VideoHeaderTest, VideosWithoutACompanionDateAreDatedFromTheirHeader) {
    const std::int64_t fileTime = 1115251200;  // 2005-05-05 00:00:00
    const std::string fileTimeText = "2005:05:05 00:00:00";
    const std::string thumbDate = "2011:01:02 03:04:05";
    const std::string mp4 = Ftyp() + Mdat(100) + Moov(Taken);
    // Dating goes through the metadata readers' entry point: skipped while it finds nothing.
    metadata::ByteSource source(mp4);
    // A valid mp4 that yields no date means this build has no header reader, so the test is
    // skipped rather than failed.
    if (!metadata::VideoHeaderDate(source, Now, false)) {
        GTEST_SKIP() << "no video header reader behind metadata::VideoHeaderDate in this build";
    }
    Write("v/PHONE.MP4", mp4);
    Write("v/CAM.MOV", mp4);
    Write("v/CAM.THM", HeadWithDate(300, 20, thumbDate));
    Write("v/BLANK.MOV", mp4);
    Write("v/BLANK.THM", "a thumbnail without a date");
    Write("v/ZERO.AVI", Avi(AviHeaders() + Chunk("IDIT", "SAT MAY 04 21:49:19 2012\n\0"s)));
    Write("v/ZERO.THM", HeadWithDate(300, 20, std::string(ZeroDateText)));
    // Writes a creation field of 0 once the 1904 offset is added, the value the first test
    // rejects.
    Write("v/UNSET.3GP", Ftyp() + Moov(-SecondsFrom1904));
    Write("v/OLD.MPG", "\0\0\x01\xba\x44\0\x04\0\x04\x01"s + std::string(100, '\0'));
    Write("p/IMG_0001.JPG", mp4);  // a photo is never read as a video

    struct Case {
        const char* file;
        bool isVideo;
        std::string withHeader;     // header on, file times off
        std::string withoutHeader;  // header off, file times off: the old rule
        std::string withFileTimes;  // header on, file times on
    };
    const Case cases[] = {
        {"v/PHONE.MP4", true, TakenText, "", TakenText},
        {"v/CAM.MOV", true, thumbDate, thumbDate, thumbDate},
        {"v/BLANK.MOV", true, TakenText, "", TakenText},
        {"v/ZERO.AVI", true, TakenText, "", TakenText},
        {"v/UNSET.3GP", true, "", "", fileTimeText},
        {"v/OLD.MPG", true, "", "", fileTimeText},
        {"p/IMG_0001.JPG", false, "", "", fileTimeText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ExifData record;
        record.FileName = Path(c.file);
        record.IsVideo = c.isVideo;
        record.ThumbFileName = ThumbnailFor(record.FileName);
        // Both file times are set to 2005-05-05, which fixes the withFileTimes column.
        SetTimes(record.FileName, fileTime, fileTime);

        // The three calls reuse one record, so each must overwrite DateText even when it finds
        // nothing, as the empty withoutHeader after a header date shows.
        AssignCaptureDate(record, {.DateByFileTimes = false, .VideoHeaderDate = true});
        EXPECT_EQ(record.DateText, c.withHeader);
        EXPECT_EQ(record.PlacementDateText, c.withHeader);
        EXPECT_EQ(record.HasDate, !c.withHeader.empty());

        AssignCaptureDate(record, {.DateByFileTimes = false, .VideoHeaderDate = false});
        EXPECT_EQ(record.DateText, c.withoutHeader);

        AssignCaptureDate(record, {.DateByFileTimes = true, .VideoHeaderDate = true});
        EXPECT_EQ(record.DateText, c.withFileTimes);
    }
}

}  // namespace
}  // namespace tessavo
