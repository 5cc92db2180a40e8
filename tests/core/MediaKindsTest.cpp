#include <gtest/gtest.h>

#include "engine/MediaKinds.h"

namespace tessavo {
namespace {

TEST(MediaKinds, KindIsDecidedByTheLastExtensionOfTheFileName) {
    struct Case {
        const char* path;
        MediaKind kind;
    };
    const Case cases[] = {
        {"IMG_0001.JPG", MediaKind::Photo},
        {"/a/img_0001.jpeg", MediaKind::Photo},
        {"scan.Tiff", MediaKind::Photo},
        {"raw.cr2", MediaKind::Photo},
        {"scan.tif", MediaKind::Other},
        {"MVI_0001.MOV", MediaKind::Video},
        {"clip.3gp", MediaKind::Video},
        {"clip.Mp4", MediaKind::Video},
        {"clip.mpeg", MediaKind::Video},
        {"clip.mkv", MediaKind::Other},
        {"clip.wmv", MediaKind::Other},
        {"scan", MediaKind::Other},
        {"archive.tar.gz", MediaKind::Other},
        {"clip.avi.jpg", MediaKind::Photo},
        {"photo.jpg.bak", MediaKind::Other},
        {"my.photos/scan", MediaKind::Other},  // a dot in a folder name does not count
        {"holiday.jpg/scan", MediaKind::Other},
        {".jpg", MediaKind::Photo},
        {"photo.", MediaKind::Other},
        {"photo.JPG\xff", MediaKind::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(MediaKindOf(c.path), c.kind);
        EXPECT_EQ(IsMediaFile(c.path), c.kind != MediaKind::Other);
    }
}

TEST(MediaKinds, TheTablesShareNoEntry) {
    for (std::string_view photo : PhotoExtensions) {
        EXPECT_FALSE(IsVideoExtension(photo)) << photo;
    }
}

TEST(MediaKinds, FilterAdmitsItsKindsAndNeverOtherFiles) {
    struct Case {
        int filter;
        bool photo, video, text;
    };
    const Case cases[] = {
        {AllMediaTypes, true, true, false},
        {PhotosOnly, true, false, false},
        {VideosOnly, false, true, false},
        {7, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(PassesFileTypeFilter("a/IMG.jpg", c.filter), c.photo);
        EXPECT_EQ(PassesFileTypeFilter("a/MVI.avi", c.filter), c.video);
        EXPECT_EQ(PassesFileTypeFilter("a/notes.txt", c.filter), c.text);
    }
}

}  // namespace
}  // namespace tessavo
