/*
 * Tests the readers of ISO base media boxes: the capture date and length of MP4 and MOV movies,
 * the Exif and XMP items of HEIF and AVIF stills, and the CMT boxes of CR3 raws. Each test builds
 * its file byte by byte from box helpers, so every size, version and offset is under the test's
 * control. Movie tests write the bytes to a file in the test tree and read it back by path, as the
 * engine does. Still-image tests read through a ByteSource over the in-memory bytes. Each reader's
 * count of reads is checked against its budget of extra reads.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "core/TestTree.h"
#include "core/metadata/ContainerFiles.h"
#include "engine/CaptureDate.h"
#include "metadata/IsoBoxes.h"

namespace tessavo {
namespace {

using namespace test;
using namespace std::string_literals;

// Seconds in a day. A creation time is accepted up to one day past Now; one second later it is
// rejected.
constexpr std::int64_t OneDay = 86400;

// Fixture that turns a byte string into a movie file and reads its header date, checking the read
// budget on every call.
class IsoMovieTest : public TestTree {
protected:
    /// The header date of `bytes` written to a file, read as the engine reads it; the reads
    /// stay within the budget.
    std::optional<std::string> DateOf(const std::string& bytes, bool extended) {
        // Now is the reference clock for the plausibility window. `extended` lets the QuickTime
        // creation date item take precedence over mvhd.
        const HeaderDate read = VideoHeaderDateOfFile(
            Write("v/" + std::to_string(m_index++) + ".mp4", bytes), Now, extended);
        // A non-fatal check, so a read over budget is reported while the date is still compared by
        // the caller.
        EXPECT_LE(read.Reads, metadata::VideoExtraReads);
        return read.Date;
    }

private:
    // Counter that gives each written file its own name (v/0.mp4, v/1.mp4, ...), so no case reads
    // another case's bytes.
    int m_index = 0;
};

// One table covers every layout: moov before or after the media data, values out of range, damaged
// headers, box sizes that lie, and bytes that are not ISO at all.
TEST_F(IsoMovieTest, CreationTimeIsFoundWhereverMoovLies) {
    // A well-formed file that the truncation case below shortens by 150 bytes, so its moov ends
    // early.
    const std::string complete = Ftyp() + Mdat(1000) + Moov(Taken);
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> expected;
    };
    // Calls to Mvhd take a time counted from 1904, hence `+ SecondsFrom1904`; Moov takes Unix
    // seconds. Times of zero, the Unix epoch and earlier are rejected, and so is anything more
    // than a day past Now. The accepted case renders Now + OneDay - 1 as "2024:01:01 23:59:59",
    // which shows the UTC "YYYY:MM:DD HH:MM:SS" format.
    const Case cases[] = {
        {"moov before mdat, version 0", Ftyp() + Moov(Taken) + Mdat(1000), TakenText},
        {"moov after mdat, version 1", Ftyp() + Mdat(1000) + Moov(Taken, 1), TakenText},
        {"moov after 200 KB of media data", Ftyp() + Mdat(200000) + Moov(Taken, 1), TakenText},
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
        {"64-bit time past any clock", Ftyp() + Box("moov", Mvhd(1, ~0ull)), std::nullopt},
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
        {"moov behind more boxes than are looked at",
         Ftyp() +
             [] {
                 // One hundred empty free boxes placed ahead of moov: the scan gives up before it
                 // reaches moov, so no date is found.
                 std::string many;
                 for (int i = 0; i < 100; ++i) {
                     many += Box("free", "");
                 }
                 return many;
             }() +
             Moov(Taken),
         std::nullopt},

        {"MPEG program stream", "\0\0\x01\xba\x44\0\x04\0\x04\x01"s + std::string(100, '\0'),
         std::nullopt},
        {"text that happens to hold moov", "moov mvhd " + TakenText, std::nullopt},
        {"too short for a box", "\0\0\0"s, std::nullopt},
        {"empty", "", std::nullopt},
    };
    // None of these files has a creation date item, so the extended read must give the same answer
    // as the plain one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DateOf(c.bytes, false), c.expected);
        EXPECT_EQ(DateOf(c.bytes, true), c.expected) << "no creation date item to prefer";
    }
}

// The length of a movie, as the pairing of a Live Photo's video reads it: its movie header's
// duration over its time scale, wherever moov lies; nothing for a damaged or foreign file.
TEST_F(IsoMovieTest, LengthComesFromTheMovieHeader) {
    // Duration 3000 with its time scale zeroed below; the length would then be a division by zero,
    // so no length is expected.
    std::string noScale = Mvhd(0, Taken + SecondsFrom1904, 3000);
    noScale.replace(8 + 12, 4, BigEndian(0, 4));  // header, then version, flags and two times
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<double> expected;
    };
    // The expected values imply that the built header uses a time scale of 1000: 2500 gives 2.5 s
    // and 30000 gives 30.0 s.
    const Case cases[] = {
        {"version 0", Ftyp() + Moov(Taken, 0, 2500), 2.5},
        {"version 1 after media data", Ftyp() + Mdat(100000) + Moov(Taken, 1, 30000), 30.0},
        {"time scale 0", Ftyp() + Box("moov", noScale), std::nullopt},
        {"header cut short", Ftyp() + Box("moov", Box("mvhd", std::string(10, '\0'))),
         std::nullopt},
        {"no movie box", Ftyp() + Mdat(100), std::nullopt},
        {"not a movie", "just some bytes", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // VideoDuration takes only a path. Naming the file after the case keeps every case's file
        // distinct.
        EXPECT_EQ(VideoDuration(Write("v/" + std::string(c.name) + ".mp4", c.bytes)), c.expected);
    }
}

// With extended reading, a valid com.apple.quicktime.creationdate item under an mdta handler wins,
// and its local wall-clock time is kept as written, with the offset dropped. Any flaw in the item
// falls back to the mvhd time in UTC.
TEST_F(IsoMovieTest, CreationDateItemIsTheWallClockTimeWrittenAndWinsOverMvhd) {
    // Shot at 01:30 local time at +02:00: UTC (and so mvhd, shown here in UTC) says the day
    // before.
    const std::int64_t utc = 1566257400;  // 2019-08-19 23:30:00 UTC
    // Key that the cases write into the keys box of meta.
    const std::string key = "com.apple.quicktime.creationdate";
    // Every movie puts a wide box and media data before moov, so the reader must skip ahead to
    // find moov.
    const auto movie = [&](const std::string& meta) {
        return Ftyp() + Box("wide", "") + Mdat(3000) + MoovWith(utc, meta);
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> extended;
    };
    // A -0700 offset yields the same 01:30:00 as +0200, which shows the offset plays no part in
    // the result. Unparseable text, a time more than a day past Now, and the Unix epoch all fall
    // back to mvhd's 23:30:00.
    const Case cases[] = {
        {"offset without a colon",
         movie(QuickTimeMeta({{"com.apple.quicktime.make", "Apple"},
                              {key, "2019-08-20T01:30:00+0200"},
                              {"com.apple.quicktime.model", "iPhone"}})),
         "2019:08:20 01:30:00"},
        {"offset with a colon, meta as a full box",
         movie(QuickTimeMeta({{key, "2019-08-20T01:30:00+02:00"}}, true)), "2019:08:20 01:30:00"},
        {"in the user data box, as a full box",
         movie(Box("udta", Box("\xa9xyz", "+48.8+002.3/") +
                               QuickTimeMeta({{key, "2019-08-20T01:30:00+0200"}}, true))),
         "2019:08:20 01:30:00"},
        {"after a user data box and a large track",
         Ftyp() + Mdat(100) +
             MoovWith(utc, Box("trak", std::string(150000, 't')) + Box("udta", "x") +
                               QuickTimeMeta({{key, "2019-08-20T01:30:00-0700"}})),
         "2019:08:20 01:30:00"},
        {"no creation date key", movie(QuickTimeMeta({{"com.apple.quicktime.make", "Apple"}})),
         "2019:08:19 23:30:00"},
        {"creation date that is no date", movie(QuickTimeMeta({{key, "yesterday"}})),
         "2019:08:19 23:30:00"},
        {"creation date more than a day ahead",
         movie(QuickTimeMeta({{key, "2024-01-02T00:00:01+0000"}})), "2019:08:19 23:30:00"},
        {"creation date in 1970 at midnight", movie(QuickTimeMeta({{key, "1970-01-01T00:00:00Z"}})),
         "2019:08:19 23:30:00"},
        {"handler other than mdta",
         movie(QuickTimeMeta({{key, "2019-08-20T01:30:00+0200"}}, false, "mdir")),
         "2019:08:19 23:30:00"},
        {"key list overrunning its box",
         movie(Box("meta", FullBox("hdlr", 0, BigEndian(0, 4) + "mdta" + std::string(13, '\0')) +
                               FullBox("keys", 0,
                                       BigEndian(1000000, 4) + BigEndian(500, 4) + "mdta" + key) +
                               Box("ilst", Box(BigEndian(1, 4), "")))),
         "2019:08:19 23:30:00"},
        {"item without a data box",
         movie(Box(
             "meta",
             FullBox("hdlr", 0, BigEndian(0, 4) + "mdta" + std::string(13, '\0')) +
                 FullBox("keys", 0, BigEndian(1, 4) + BigEndian(8 + key.size(), 4) + "mdta" + key) +
                 Box("ilst", Box(BigEndian(1, 4), Box("name", "x"))))),
         "2019:08:19 23:30:00"},
        {"item of binary type",
         movie(Box(
             "meta",
             FullBox("hdlr", 0, BigEndian(0, 4) + "mdta" + std::string(13, '\0')) +
                 FullBox("keys", 0, BigEndian(1, 4) + BigEndian(8 + key.size(), 4) + "mdta" + key) +
                 Box("ilst", Box(BigEndian(1, 4), Box("data", BigEndian(0, 4) + BigEndian(0, 4) +
                                                                  "2019-08-20T01:30:00Z"))))),
         "2019:08:19 23:30:00"},
    };
    // Each case runs twice, because a creation date item must never change the plain read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DateOf(c.bytes, true), c.extended);
        EXPECT_EQ(DateOf(c.bytes, false), "2019:08:19 23:30:00") << "only mvhd without extended";
    }
}

// A 6 GiB file with moov at its end: reaching moov must cost a seek past mdat, not a read through
// it.
TEST_F(IsoMovieTest, MediaDataIsJumpedOverNotRead) {
    // A 6 GiB recording with moov at the end, after a sparse mdat of 64-bit size.
    const std::uint64_t mdatSize = 6ull << 30;
    // The 64-bit size declares 6 GiB of media data while the head holds only its header; the rest
    // stays unwritten.
    const std::string head = Ftyp() + RawLargeBox(mdatSize, "mdat", "");
    const std::string tail = MoovWith(
        Taken, QuickTimeMeta({{"com.apple.quicktime.creationdate", "2012-05-04T23:49:19+0200"}}));
    const std::string path = Write("long.mp4", head);
    // The size of an ISO box includes its header, so the next box starts at the size of ftyp plus
    // mdatSize. That is where moov is written, leaving a gap between.
    WriteAt(path, Ftyp().size() + mdatSize, tail);

    // The counter is taken around both reads, so the 64 KiB bound covers the plain and the
    // extended read together.
    const std::optional<std::uint64_t> before = BytesReadByProcess();
    const HeaderDate plain = VideoHeaderDateOfFile(path, Now, false);
    const HeaderDate extended = VideoHeaderDateOfFile(path, Now, true);
    const std::optional<std::uint64_t> after = BytesReadByProcess();
    EXPECT_EQ(plain.Date, TakenText);
    // The item's wall-clock time of 23:49:19 is kept although its +0200 offset would make it
    // 21:49:19 UTC.
    EXPECT_EQ(extended.Date, "2012:05:04 23:49:19");
    EXPECT_EQ(plain.Reads, 1);
    EXPECT_EQ(extended.Reads, 1);
    // The skip comes after the date checks, so those still run on systems that do not count bytes
    // read.
    if (!before || !after) {
        GTEST_SKIP() << "the system does not count the bytes a process reads";
    }
    EXPECT_LE(*after - *before, 64u * 1024) << "a few small reads, never the media data";
}

// ---- Still images ----

/// A HEIF file: ftyp, meta (hdlr, pitm, iinf, iloc, and `idat` when given), then mdat with the
/// Exif item (offset 6, "Exif\0\0", TIFF 'E') and the XMP item. `iloc` builds the location box
/// from where the two items' data start in the file.
struct HeifCase {
    // Label shown by SCOPED_TRACE.
    const char* name;
    // Bytes of the complete iinf box.
    std::string iinf;
    // Builds the iloc box from the file offsets of the Exif and XMP data. It must give a box of
    // the same size whatever the offsets, because BuildHeif sizes meta with zeros first.
    std::function<std::string(std::uint64_t exif, std::uint64_t xmp)> iloc;
    // Whether FindHeifItems should find the Exif item; the XMP flag below works the same way.
    bool exif = true;
    bool xmp = true;
};

// Exif item payload: a 4-byte offset of 6 skips the six bytes "Exif\0\0" to reach the TIFF header.
const std::string ExifItem = BigEndian(6, 4) + "Exif"s + '\0' + '\0' + Tiff('E');
const std::string XmpItem = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";

// The built file together with the file offsets where the Exif and XMP data start.
struct HeifFile {
    std::string Bytes;
    std::uint64_t Exif = 0;
    std::uint64_t Xmp = 0;
};

// Where the items start depends on the size of meta, and meta's iloc holds those offsets. So meta
// is first built with zero offsets just to measure it, then rebuilt with the real ones.
HeifFile BuildHeif(const HeifCase& c) {
    const std::string ftyp = Box("ftyp", "heic"s + BigEndian(0, 4) + "mif1heic");
    const auto meta = [&](std::uint64_t exif, std::uint64_t xmp) {
        return FullBox("meta", 0,
                       FullBox("hdlr", 0, BigEndian(0, 4) + "pict" + std::string(13, '\0')) +
                           FullBox("pitm", 0, BigEndian(1, 2)) + c.iinf + c.iloc(exif, xmp));
    };
    HeifFile file;
    // Payload start of mdat: ftyp, then meta, then mdat's own 8-byte header.
    const std::uint64_t mdat = ftyp.size() + meta(0, 0).size() + 8;
    // The Exif data follows 4000 filler bytes, and the XMP data follows the Exif item directly,
    // which makes XMP the last bytes of the file.
    file.Exif = mdat + 4000;  // after some image data
    file.Xmp = file.Exif + ExifItem.size();
    file.Bytes = ftyp + meta(file.Exif, file.Xmp) +
                 Box("mdat", std::string(4000, '\x33') + ExifItem + XmpItem);
    return file;
}

// Items are found by type in iinf, which maps them to item ids, and then by id in iloc, which
// gives their place in the file. iinf versions 0 and 1, infe versions 2 and 3, and iloc versions 0
// to 2 are covered, along with items that must be rejected.
TEST(HeifItemsTest, ExifAndXmpItemsAreLocatedThroughIinfAndIloc) {
    // Three version-2 entries: id 1 is the image, id 2 is Exif and id 3 is XMP, marked by its mime
    // type.
    const std::string infos = FullBox("iinf", 0,
                                      BigEndian(3, 2) + Infe(2, 1, "hvc1") + Infe(2, 2, "Exif") +
                                          Infe(2, 3, "mime", "application/rdf+xml"));
    // iinf version 1 has a 32-bit entry count, and infe version 3 has ids above 65535; the XMP
    // entry comes before the Exif one.
    const std::string infos3 = FullBox(
        "iinf", 1,
        BigEndian(2, 4) + Infe(3, 70000, "mime", "application/rdf+xml") + Infe(3, 70001, "Exif"));
    const std::size_t exifSize = ExifItem.size();
    const std::size_t xmpSize = XmpItem.size();
    const HeifCase cases[] = {
        {"iloc version 0, 32-bit offsets", infos,
         [&](std::uint64_t exif, std::uint64_t xmp) {
             return Iloc(0, 4, 4, 0, 0,
                         {{1, 0, 0, {{100, 50}}},
                          {2, 0, 0, {{exif, exifSize}}},
                          {3, 0, 0, {{xmp, xmpSize}}}});
         }},
        {"iloc version 1, base offsets and extent indexes", infos,
         [&](std::uint64_t exif, std::uint64_t xmp) {
             // A base offset of exif - 10 plus an extent offset of 10 lands on the Exif data. The
             // expected length of exifSize matches the first extent alone.
             return Iloc(
                 1, 4, 4, 8, 4,
                 {{2, 0, exif - 10, {{10, exifSize}, {9999, 5}}}, {3, 0, xmp, {{0, xmpSize}}}});
         }},
        {"iloc version 2, 32-bit ids, 64-bit offsets, length 0 to the end", infos3,
         [&](std::uint64_t exif, std::uint64_t xmp) {
             // The XMP extent has length 0, meaning it runs to the end of the file. XMP is last,
             // so the expected length is still xmpSize.
             return Iloc(2, 8, 8, 0, 0,
                         {{70001, 0, 0, {{exif, exifSize}}}, {70000, 0, 0, {{xmp, 0}}}});
         }},
        {"only an Exif item", FullBox("iinf", 0, BigEndian(1, 2) + Infe(2, 2, "Exif")),
         [&](std::uint64_t exif, std::uint64_t) {
             return Iloc(0, 4, 4, 0, 0, {{2, 0, 0, {{exif, exifSize}}}});
         },
         true, false},
        {"mime item of another type",
         FullBox("iinf", 0, BigEndian(1, 2) + Infe(2, 3, "mime", "image/jpeg")),
         [&](std::uint64_t, std::uint64_t xmp) {
             return Iloc(0, 4, 4, 0, 0, {{3, 0, 0, {{xmp, xmpSize}}}});
         },
         false, false},
        {"item located in another file", infos,
         [&](std::uint64_t exif, std::uint64_t) {
             // The trailing 1 is a data reference index other than 0, so the data lies in another
             // file and the item is not returned.
             return Iloc(0, 4, 4, 0, 0, {{2, 0, 0, {{exif, exifSize}}, 1}});
         },
         false, false},
        {"item count of a million", infos,
         [&](std::uint64_t exif, std::uint64_t) {
             // Bytes 14 to 17 hold the 32-bit item count of a version-2 iloc, after the 8-byte
             // header, version and flags, and two bytes of field sizes. Raised to a million, the
             // count still lets the one real item be found.
             std::string box = Iloc(2, 4, 4, 0, 0, {{2, 0, 0, {{exif, exifSize}}}});
             box.replace(14, 4, BigEndian(1000000, 4));
             return box;
         },
         true, false},
        {"offset past the end of the file", infos,
         [&](std::uint64_t, std::uint64_t) {
             // The offset lies far beyond the few kilobytes of file, so the item is rejected.
             return Iloc(0, 4, 4, 0, 0, {{2, 0, 0, {{0xFFFFFF00, exifSize}}}});
         },
         false, false},
        {"base and offset overflowing", infos,
         [&](std::uint64_t, std::uint64_t) {
             // A base offset of ~0 plus an extent offset of 16 wraps past 2^64, so the item is
             // rejected rather than placed at a small offset.
             return Iloc(1, 8, 4, 8, 0, {{2, 0, ~0ull, {{16, exifSize}}}});
         },
         false, false},
        {"field width 2, which iloc does not have", infos,
         [&](std::uint64_t exif, std::uint64_t) {
             // Byte 12 packs the offset and length sizes in its two nibbles. 0x42 gives a length
             // size of 2, which is not one of the widths iloc allows.
             return Iloc(0, 4, 4, 0, 0, {{2, 0, 0, {{exif, exifSize}}}}).replace(12, 1, "\x42");
         },
         false, false},
    };
    for (const HeifCase& c : cases) {
        SCOPED_TRACE(c.name);
        const HeifFile file = BuildHeif(c);
        metadata::ByteSource source = SourceOver(file.Bytes, metadata::PhotoExtraReads, 1000);
        const metadata::HeifItems items = metadata::FindHeifItems(source);
        ASSERT_EQ(items.Exif.has_value(), c.exif);
        ASSERT_EQ(items.Xmp.has_value(), c.xmp);
        if (c.exif) {
            EXPECT_EQ(items.Exif->Offset, file.Exif);
            EXPECT_EQ(items.Exif->Length, exifSize);
            // ExifItemTiff follows the item's leading offset and returns the file offset of the
            // TIFF header, which is compared against the expected header bytes.
            const std::optional<std::uint64_t> tiff = metadata::ExifItemTiff(source, *items.Exif);
            ASSERT_TRUE(tiff);
            EXPECT_EQ(file.Bytes.substr(*tiff, 26), Tiff('E'));
        }
        if (c.xmp) {
            EXPECT_EQ(items.Xmp->Offset, file.Xmp);
            EXPECT_EQ(items.Xmp->Length, xmpSize);
        }
        // Checked for every case, including those where nothing is found.
        EXPECT_LE(source.ReadsMade(), metadata::PhotoExtraReads);
    }
}

// The returned offsets are file offsets even for data in idat: the extent offset of 3, counted
// from the start of the idat payload, skips "pad".
TEST(HeifItemsTest, ItemsInIdatAndExifPrefixes) {
    // Construction method 1: the Exif item in the idat box of meta, without an offset before
    // its TIFF header but with "Exif\0\0" all the same.
    const std::string exif = BigEndian(0, 4) + "Exif"s + '\0' + '\0' + Tiff('I');
    const std::string meta = FullBox(
        "meta", 0,
        FullBox("hdlr", 0, BigEndian(0, 4) + "pict" + std::string(13, '\0')) +
            FullBox("iinf", 0, BigEndian(1, 2) + Infe(2, 5, "Exif")) +
            Iloc(1, 4, 4, 0, 0, {{5, 1, 0, {{3, exif.size()}}}}) + Box("idat", "pad" + exif));
    const std::string bytes = Box("ftyp", "avif"s + BigEndian(0, 4) + "avifmif1") + meta;
    // A budget of zero extra reads.
    metadata::ByteSource source = SourceOver(bytes, 0);
    const metadata::HeifItems items = metadata::FindHeifItems(source);
    ASSERT_TRUE(items.Exif);
    EXPECT_EQ(bytes.substr(items.Exif->Offset, items.Exif->Length), exif);
    const std::optional<std::uint64_t> tiff = metadata::ExifItemTiff(source, *items.Exif);
    ASSERT_TRUE(tiff);
    EXPECT_EQ(bytes.substr(*tiff, 26), Tiff('I'));

    // An offset that leaves the item is no TIFF.
    const std::string overrun = BigEndian(1000, 4) + Tiff('X');
    metadata::ByteSource other = SourceOver(overrun, 0);
    EXPECT_FALSE(metadata::ExifItemTiff(other, {0, overrun.size()}));
}

// Only the uuid box with this exact 16-byte id inside moov is searched. The file offsets of the
// TIFF data in CMT1 and CMT2 are returned, and the other child boxes are passed over.
TEST(Cr3Test, CmtBoxesOfTheCanonUuidBoxAreHandedOn) {
    const std::string canon = "\x85\xc0\xb6\x87\x82\x0f\x11\xe0\x81\x11\xf4\xce\x46\x2b\x6a\x48";
    // The uuid box comes before mvhd in moov, and media data follows moov.
    const auto cr3 = [](const std::string& uuid, const std::string& children) {
        return Box("ftyp", "crx "s + BigEndian(1, 4) + "crx isom") +
               Box("moov", Box("uuid", uuid + children) + Box("mvhd", std::string(100, '\0'))) +
               Mdat(2000);
    };
    const std::string children = Box("CNCV", "CanonCR3_001/00.09.00/00.00.00") +
                                 Box("CCTP", std::string(40, '\0')) + Box("CMT1", Tiff('1')) +
                                 Box("CMT2", Tiff('2')) + Box("CMT3", Tiff('3'));
    {
        const std::string bytes = cr3(canon, children);
        metadata::ByteSource source = SourceOver(bytes, metadata::PhotoExtraReads);
        const metadata::Cr3Tiffs tiffs = metadata::FindCr3Tiffs(source);
        ASSERT_TRUE(tiffs.Cmt1 && tiffs.Cmt2);
        // The returned values are file offsets of the CMT payloads, which are checked by comparing
        // the bytes found there.
        EXPECT_EQ(bytes.substr(*tiffs.Cmt1, 26), Tiff('1'));
        EXPECT_EQ(bytes.substr(*tiffs.Cmt2, 26), Tiff('2'));
    }
    {
        // Changing one byte of the id makes it another uuid box, so its children must be ignored.
        std::string other = canon;
        other[0] = '\x86';
        const std::string bytes = cr3(other, children);
        metadata::ByteSource source = SourceOver(bytes, metadata::PhotoExtraReads);
        const metadata::Cr3Tiffs tiffs = metadata::FindCr3Tiffs(source);
        EXPECT_FALSE(tiffs.Cmt1 || tiffs.Cmt2) << "another uuid box";
    }
}

}  // namespace
}  // namespace tessavo
