/*
 * Checks how a file's kind is picked from its name. The kind comes from the text after the last
 * dot of the final path component, matched without regard to case, once with the classic tables
 * alone and once with the modern formats added. A second test checks that the extension lists
 * never overlap and never include the companion extension. A third checks that the file-type
 * filter admits only its own kinds. IsMediaFile is expected to agree with MediaKindOf being
 * anything but Other.
 */
#include <gtest/gtest.h>

#include "engine/MediaKinds.h"
#include "platform/CompanionFinder.h"

namespace tessavo {
namespace {

// Shorthands for the two table sets. Every case below is run under both.
constexpr MediaTables Classic = MediaTables::Classic;
constexpr MediaTables Extended = MediaTables::Extended;

// Only the last extension counts. "archive.tar.gz" ends in gz and is Other, while "clip.avi.jpg"
// ends in jpg and is a Photo. Case is ignored, so "scan.Tiff" and "pic.WebP" still match.
TEST(MediaKinds, KindIsDecidedByTheLastExtensionOfTheFileName) {
    struct Case {
        const char* path;
        MediaKind classic;   // the classic tables alone
        MediaKind extended;  // with the modern formats
    };
    // Entries that differ between the columns, such as tif, heic, m4v and mkv, exist only in the
    // modern tables. wmv and THM are media under neither table set.
    const Case cases[] = {
        {"IMG_0001.JPG", MediaKind::Photo, MediaKind::Photo},
        {"/a/img_0001.jpeg", MediaKind::Photo, MediaKind::Photo},
        {"scan.Tiff", MediaKind::Photo, MediaKind::Photo},
        {"raw.cr2", MediaKind::Photo, MediaKind::Photo},
        {"scan.tif", MediaKind::Other, MediaKind::Photo},
        {"IMG_0001.HEIC", MediaKind::Other, MediaKind::Photo},
        {"img.heif", MediaKind::Other, MediaKind::Photo},
        {"DSCF0001.HIF", MediaKind::Other, MediaKind::Photo},
        {"pic.avif", MediaKind::Other, MediaKind::Photo},
        {"pic.WebP", MediaKind::Other, MediaKind::Photo},
        {"raw.dng", MediaKind::Other, MediaKind::Photo},
        {"raw.CR3", MediaKind::Other, MediaKind::Photo},
        {"raw.arw", MediaKind::Other, MediaKind::Photo},
        {"raw.sr2", MediaKind::Other, MediaKind::Photo},
        {"raw.nrw", MediaKind::Other, MediaKind::Photo},
        {"raw.orf", MediaKind::Other, MediaKind::Photo},
        {"raw.rw2", MediaKind::Other, MediaKind::Photo},
        {"raw.pef", MediaKind::Other, MediaKind::Photo},
        {"raw.srw", MediaKind::Other, MediaKind::Photo},
        {"raw.raf", MediaKind::Other, MediaKind::Photo},
        {"raw.3fr", MediaKind::Other, MediaKind::Photo},
        {"MVI_0001.MOV", MediaKind::Video, MediaKind::Video},
        {"clip.3gp", MediaKind::Video, MediaKind::Video},
        {"clip.Mp4", MediaKind::Video, MediaKind::Video},
        {"clip.mpeg", MediaKind::Video, MediaKind::Video},
        {"clip.m4v", MediaKind::Other, MediaKind::Video},
        {"00001.MTS", MediaKind::Other, MediaKind::Video},
        {"00001.m2ts", MediaKind::Other, MediaKind::Video},
        {"clip.mkv", MediaKind::Other, MediaKind::Video},
        {"clip.webm", MediaKind::Other, MediaKind::Video},
        {"clip.3g2", MediaKind::Other, MediaKind::Video},
        {"clip.wmv", MediaKind::Other, MediaKind::Other},
        {"MVI_0001.THM", MediaKind::Other, MediaKind::Other},
        {"scan", MediaKind::Other, MediaKind::Other},
        {"archive.tar.gz", MediaKind::Other, MediaKind::Other},
        {"clip.avi.jpg", MediaKind::Photo, MediaKind::Photo},
        {"photo.jpg.bak", MediaKind::Other, MediaKind::Other},
        {"photo.heic.bak", MediaKind::Other, MediaKind::Other},
        {"my.photos/scan", MediaKind::Other, MediaKind::Other},  // a dot in a folder name
        {"holiday.jpg/scan", MediaKind::Other, MediaKind::Other},
        {".jpg", MediaKind::Photo, MediaKind::Photo},
        {"photo.", MediaKind::Other, MediaKind::Other},
        {"photo.JPG\xff", MediaKind::Other, MediaKind::Other},
        {"photo.HEICS", MediaKind::Other, MediaKind::Other},
    };
    // The trace names the failing path, since the four checks share one loop body.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(MediaKindOf(c.path, Classic), c.classic);
        EXPECT_EQ(MediaKindOf(c.path, Extended), c.extended);
        EXPECT_EQ(IsMediaFile(c.path, Classic), c.classic != MediaKind::Other);
        EXPECT_EQ(IsMediaFile(c.path, Extended), c.extended != MediaKind::Other);
    }
}

// Under Extended, each listed extension must be exactly one of photo or video, and the modern
// lists must be unknown to Classic.
TEST(MediaKinds, TheTablesShareNoEntryAndNeverTakeTheCompanion) {
    // Asserts photo and not-photo together, so an extension placed in both tables fails one of the
    // two checks.
    const auto kindIs = [](std::string_view extension, bool photo) {
        EXPECT_EQ(IsPhotoExtension(extension, Extended), photo) << extension;
        EXPECT_EQ(IsVideoExtension(extension, Extended), !photo) << extension;
    };
    for (std::string_view photo : PhotoExtensions) {
        kindIs(photo, true);
    }
    for (std::string_view video : VideoExtensions) {
        kindIs(video, false);
    }
    for (std::string_view photo : ModernPhotoExtensions) {
        kindIs(photo, true);
        EXPECT_FALSE(IsPhotoExtension(photo, Classic)) << photo;  // new, not a classic one
    }
    for (std::string_view video : ModernVideoExtensions) {
        kindIs(video, false);
        EXPECT_FALSE(IsVideoExtension(video, Classic)) << video;
    }
    // The companion extension is neither a photo nor a video, so a companion is never taken as
    // media on its own.
    EXPECT_FALSE(IsPhotoExtension(platform::CompanionExtension, Extended));
    EXPECT_FALSE(IsVideoExtension(platform::CompanionExtension, Extended));
}

// Each filter value is checked against one photo, one video and one text file, under both table
// sets.
TEST(MediaKinds, FilterAdmitsItsKindsAndNeverOtherFiles) {
    struct Case {
        int filter;
        bool photo, video, text;
    };
    // The filter value 7 admits nothing at all, and text files pass under no filter.
    const Case cases[] = {
        {AllMediaTypes, true, true, false},
        {PhotosOnly, true, false, false},
        {VideosOnly, false, true, false},
        {7, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        // jpg and avi are in the classic tables, so they behave the same under both table sets.
        for (const MediaTables tables : {Classic, Extended}) {
            EXPECT_EQ(PassesFileTypeFilter("a/IMG.jpg", c.filter, tables), c.photo);
            EXPECT_EQ(PassesFileTypeFilter("a/MVI.avi", c.filter, tables), c.video);
            EXPECT_EQ(PassesFileTypeFilter("a/notes.txt", c.filter, tables), c.text);
        }
        EXPECT_EQ(PassesFileTypeFilter("a/IMG.heic", c.filter, Extended), c.photo);
        EXPECT_EQ(PassesFileTypeFilter("a/MVI.mkv", c.filter, Extended), c.video);
        EXPECT_FALSE(PassesFileTypeFilter("a/IMG.heic", c.filter, Classic));
        EXPECT_FALSE(PassesFileTypeFilter("a/MVI.mkv", c.filter, Classic));
    }
}

}  // namespace
}  // namespace tessavo
