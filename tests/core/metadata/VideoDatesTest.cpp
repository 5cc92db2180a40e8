/*
 * Video header dates are checked in several ways. UTC movie times must be turned into local time
 * by the zone rules of their own date, while texts and camera clocks are taken as written. Damaged
 * files and every prefix of them must give the one true date or none, within the read budget.
 * Malformed HEIF, CR3 and WebP stills must be walked within the photo budget and yield only item
 * ranges inside the file. AssignCaptureDate must choose between a thumbnail's date, the header
 * date and the file times.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "core/TestTree.h"
#include "core/metadata/ContainerFiles.h"
#include "engine/CaptureDate.h"
#include "metadata/IsoBoxes.h"
#include "metadata/Matroska.h"
#include "metadata/Riff.h"

namespace tessavo {
namespace {

using namespace test;
using namespace std::string_literals;

class VideoDatesTest : public TestTree {};

/// Sets TZ for one scope, and back afterwards.
class ScopedTimeZone {
public:
    // The previous TZ is kept only when one was set, so the destructor passes SetEnvironment an
    // empty optional in the unset case.
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            m_old = old;
        }
        SetEnvironment("TZ", zone);
    }
    ~ScopedTimeZone() { SetEnvironment("TZ", m_old); }

private:
    // Left empty when TZ was unset at construction.
    std::optional<std::string> m_old;
};

// The summer time 19:49:19 UTC plus two hours gives 21:49:19. The winter time 12:00:00 UTC plus
// one hour gives 13:00:00.
TEST_F(VideoDatesTest, UtcTimesAreShownByTheTimeZoneRulesOfTheirDateWallClockTimesAsWritten) {
    TESSAVO_SKIP_ON_WINDOWS(
        "the local time follows the system's time zone, which a test cannot "
        "change for itself");
    // Central European time: UTC+1 in winter, UTC+2 in summer. A POSIX rule, so no time-zone
    // database is needed.
    const ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const std::int64_t summerUtc = 1336160959;  // 2012-05-04 19:49:19 UTC
    const std::string summer = Write("summer.mp4", Ftyp() + Moov(summerUtc));
    const std::string winter = Write("winter.mov", Ftyp() + Moov(1326628800));  // 12:00:00 UTC
    const std::string webm = Write(
        "summer.webm",
        EbmlHeader() + Ebml(0x18538067, MatroskaInfo((summerUtc - metadata::SecondsFrom1970To2001) *
                                                     1000000000)));
    const std::string avi = Write("local.avi", Avi(AviHeaders() + Chunk("IDIT", TakenText)));
    const std::string phone =
        Write("phone.mov",
              Ftyp() + MoovWith(summerUtc, QuickTimeMeta({{"com.apple.quicktime.creationdate",
                                                           "2012-05-04T12:49:19-0700"}})));
    const std::string mts =
        Write("cam.mts", AvchdStream(MdpmSei("\x00\x20\x12\x05"s, "\x04\x21\x49\x19"s), false));
    EXPECT_EQ(VideoHeaderDateOfFile(summer, Now, false).Date, "2012:05:04 21:49:19");
    EXPECT_EQ(VideoHeaderDateOfFile(winter, Now, false).Date, "2012:01:15 13:00:00");
    EXPECT_EQ(VideoHeaderDateOfFile(webm, Now, true).Date, "2012:05:04 21:49:19");
    // An AVI's text, a phone's creation date and a camcorder's clock are taken as written.
    EXPECT_EQ(VideoHeaderDateOfFile(avi, Now, false).Date, TakenText);
    // With extended on, the phone's creation-date item is used as written, ignoring its -0700
    // offset. Without it, the moov time is converted to local time.
    EXPECT_EQ(VideoHeaderDateOfFile(phone, Now, true).Date, "2012:05:04 12:49:19");
    EXPECT_EQ(VideoHeaderDateOfFile(phone, Now, false).Date, "2012:05:04 21:49:19");
    EXPECT_EQ(VideoHeaderDateOfFile(mts, Now, true).Date, TakenText);
}

TEST(VideoDatesBadInput, DamagedFilesGiveTheRightDateOrNoneWithinTheReadBudget) {
    // Each sample's dates agree (TZ=UTC), so that whatever part of it survives gives the one
    // date or none.
    const std::string creation = "2012-05-04T21:49:19Z";
    std::string manyBoxes = Ftyp();
    // 200000 eight-byte boxes put 1.6 MB in front of the moov, so it can be reached only if the
    // walk jumps over them within the budget.
    for (int i = 0; i < 200000; ++i) {
        manyBoxes += Box("free", "");
    }
    std::string manyVoids = EbmlHeader();
    for (int i = 0; i < 100000; ++i) {
        manyVoids += Ebml(0xEC, "");
    }
    std::string manyChunks;
    for (int i = 0; i < 100000; ++i) {
        manyChunks += Chunk("JUNK", "");
    }
    const struct {
        const char* name;
        std::string bytes;
        bool truncate;  // also each prefix of it
    } samples[] = {
        {"movie with a creation date item",
         Ftyp() + Mdat(500) +
             MoovWith(Taken, QuickTimeMeta({{"com.apple.quicktime.creationdate", creation}})),
         true},
        {"AVI", Avi(AviHeaders() + Chunk("IDIT", TakenText)), true},
        {"WebM",
         EbmlHeader() +
             Ebml(0x18538067, MatroskaInfo((Taken - metadata::SecondsFrom1970To2001) * 1000000000) +
                                  Ebml(0x1F43B675, "cluster")),
         true},
        {"MTS", AvchdStream(MdpmSei("\x00\x20\x12\x05"s, "\x04\x21\x49\x19"s), false), true},
        {"200000 empty boxes", manyBoxes + Moov(Taken), false},
        {"100000 void elements", manyVoids, false},
        {"100000 chunks", Riff("AVI ", manyChunks + List("hdrl", Chunk("IDIT", TakenText))), false},
        {"a million keys and items",
         Ftyp() +
             MoovWith(Taken, Box("meta", FullBox("hdlr", 0,
                                                 BigEndian(0, 4) + "mdta" + std::string(13, '\0')) +
                                             FullBox("keys", 0, BigEndian(1000000, 4)) +
                                             Box("ilst", BigEndian(0xffffffff, 4)))),
         false},
        {"size 1 box with a 64-bit size of 8", Ftyp() + RawLargeBox(8, "free", "") + Moov(Taken),
         false},
        {"size 0 inside moov", Ftyp() + Box("moov", RawBox(0, "udta", "") + Mvhd(0, 1)), false},
    };
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.name);
        // Truncated samples are tried at every length from 0 bytes up. The others are tried only
        // whole, because their sizes would make the loop very long.
        const std::size_t shortest = sample.truncate ? 0 : sample.bytes.size();
        for (std::size_t size = shortest; size <= sample.bytes.size(); ++size) {
            const std::string bytes = sample.bytes.substr(0, size);
            // A small head, so that the walks go through the read budget.
            metadata::ByteSource source = SourceOver(bytes, metadata::VideoExtraReads, 64);
            const std::optional<std::string> date = metadata::VideoHeaderDate(source, Now, true);
            // Finding no date is allowed, but any date found must be TakenText.
            if (date) {
                EXPECT_EQ(*date, TakenText) << size;
            }
            EXPECT_LE(source.ReadsMade(), metadata::VideoExtraReads) << size;
        }
    }
}

TEST(IsoPhotoBadInput, DamagedStillImagesAreWalkedWithinTheReadBudget) {
    // The item count claims 1000000 entries while only 3000 follow, and the Exif item comes after
    // all of them.
    std::string infos = BigEndian(1000000, 4);
    for (int i = 0; i < 3000; ++i) {
        infos += Infe(2, static_cast<std::uint32_t>(i), "hvc1");
    }
    const std::string samples[] = {
        Box("ftyp", "heic"s + BigEndian(0, 4) + "mif1") +
            FullBox("meta", 0,
                    FullBox("iinf", 1, infos + Infe(2, 5000, "Exif")) +
                        Iloc(2, 8, 8, 8, 8, {{5000, 0, 100, {{20, 30}}}})),
        Box("ftyp", "heic"s + BigEndian(0, 4) + "mif1") +
            FullBox("meta", 0,
                    FullBox("iinf", 0, BigEndian(1, 2) + Infe(2, 1, "Exif")) +
                        FullBox("iloc", 1, "\x44\x00\x00\x01\x00\x01\x00\x00\x00\x00\xff\xff"s)),
        Box("ftyp", "crx "s + BigEndian(1, 4)) + Box("moov", RawBox(0, "uuid", "")),
        Riff("WEBP", Chunk("EXIF", "Exif\0\0"s) + Chunk("XMP ", "") + "EXIF" + LittleEndian32(9)),
    };
    for (const std::string& sample : samples) {
        // Every prefix up to 400 bytes, or the whole sample if it is shorter.
        for (std::size_t size = 0; size <= std::min<std::size_t>(sample.size(), 400); ++size) {
            const std::string bytes = sample.substr(0, size);
            metadata::ByteSource source = SourceOver(bytes, metadata::PhotoExtraReads, 32);
            metadata::PhotoDates dates;
            // All three readers run on the same source, so the read budget below covers their
            // reads together.
            metadata::ReadIsoPhotoDates(source, dates);
            metadata::ReadWebpDates(source, dates);
            const metadata::HeifItems items = metadata::FindHeifItems(source);
            // Any Exif or XMP range that is found must end within the bytes that are actually
            // present.
            for (const std::optional<metadata::ByteRange>& item : {items.Exif, items.Xmp}) {
                if (item) {
                    EXPECT_LE(item->Offset + item->Length, bytes.size());
                }
            }
            EXPECT_LE(source.ReadsMade(), metadata::PhotoExtraReads);
        }
    }
}

TEST_F(VideoDatesTest, VideosWithoutACompanionDateAreDatedFromTheirHeader) {
    const std::int64_t fileTime = 1115251200;  // 2005-05-05 00:00:00
    const std::string fileTimeText = "2005:05:05 00:00:00";
    const std::string thumbDate = "2011:01:02 03:04:05";
    const std::string mp4 = Ftyp() + Mdat(100) + Moov(Taken);
    Write("v/PHONE.MP4", mp4);
    Write("v/CAM.MOV", mp4);
    // CAM's thumbnail carries its own date, which must win over the movie header and the file
    // times in all three settings.
    Write("v/CAM.THM", HeadWithDate(300, 20, thumbDate));
    Write("v/BLANK.MOV", mp4);
    Write("v/BLANK.THM", "a thumbnail without a date");
    Write("v/ZERO.AVI", Avi(AviHeaders() + Chunk("IDIT", "SAT MAY 04 21:49:19 2012\n\0"s)));
    Write("v/ZERO.THM", HeadWithDate(300, 20, std::string(ZeroDateText)));
    // A creation time of -SecondsFrom1904, which the cases expect to count as no date, leaving
    // only the file times.
    Write("v/UNSET.3GP", Ftyp() + Moov(-SecondsFrom1904));
    Write("v/OLD.MPG", "\0\0\x01\xba\x44\0\x04\0\x04\x01"s + std::string(100, '\0'));
    // The bytes are an MP4, but with IsVideo false the header is never read.
    Write("p/IMG_0001.JPG", mp4);  // a photo is never read as a video

    struct Case {
        const char* file;
        bool isVideo;
        std::string withHeader;     // header on, file times off
        std::string withoutHeader;  // header off, file times off: the old rule
        std::string withFileTimes;  // header on, file times on
    };
    // BLANK and ZERO have thumbnails without a usable date, so they fall back to the header.
    // UNSET, OLD and the photo get a date only from the file times.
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
        record.SetThumbFileName(ThumbnailFor(record.FileName));
        // Both file times are set to 2005-05-05, so whichever time the file-times rule uses gives
        // fileTimeText.
        SetTimes(record.FileName, fileTime, fileTime);

        AssignCaptureDate(record, {.DateByFileTimes = false, .VideoHeaderDate = true});
        EXPECT_EQ(record.DateText, c.withHeader);
        EXPECT_EQ(record.PlacementDateText, c.withHeader);
        EXPECT_EQ(record.HasDate, !c.withHeader.empty());

        // The same record is reused, so this call must clear the header date that the previous
        // call set.
        AssignCaptureDate(record, {.DateByFileTimes = false, .VideoHeaderDate = false});
        EXPECT_EQ(record.DateText, c.withoutHeader);

        AssignCaptureDate(record, {.DateByFileTimes = true, .VideoHeaderDate = true});
        EXPECT_EQ(record.DateText, c.withFileTimes);
    }
}

}  // namespace
}  // namespace tessavo
