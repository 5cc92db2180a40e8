/*
 * Table-driven checks of two path helpers: NextFreeName, which numbers a name that is already
 * taken, and BuildTargetPath, which turns a file's date, the special dates and the folder settings
 * into a destination relative to the target root. BuildTargetPath also writes the parsed year,
 * month and day back into the record it is given. Every row runs under SCOPED_TRACE, so a failure
 * names its row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ExifData.h"
#include "engine/TargetPath.h"
#include "settings/Settings.h"
#include "specialdates/Event.h"

namespace tessavo {
namespace {

// The rows show the rule. A last component ending in an underscore and a number has that number
// raised by one, with leading zeros dropped: "DSC_0042" gives "DSC_43", and "x_-1" gives "x_0".
// Anything else gets "_1" before the extension: an empty number, a number too long to count, or a
// date joined by dashes. A dot in a folder name is not taken for an extension.
TEST(NextFreeName, NumbersTheLastComponentOnly) {
    struct Case {
        const char* path;
        const char* next;
    };
    // clang-format off
    const Case cases[] = {
        {"/r/IMG.JPG", "/r/IMG_1.JPG"},
        {"/r/IMG_1.JPG", "/r/IMG_2.JPG"},
        {"/r/IMG_0001_2.JPG", "/r/IMG_0001_3.JPG"},
        {"/r/DSC_0042.JPG", "/r/DSC_43.JPG"},
        {"/r/my_photo.jpg", "/r/my_photo_1.jpg"},
        {"/r/a_b.c.jpg", "/r/a_b.c_1.jpg"},
        {"/r/scan", "/r/scan_1"},
        {"/r/scan_1", "/r/scan_2"},
        {"/r/IMG_.JPG", "/r/IMG__1.JPG"},
        {"/r/x_-1.jpg", "/r/x_0.jpg"},
        {"/r/x_99999999999999999999.jpg", "/r/x_99999999999999999999_1.jpg"},
        {"/r/2012-05-04.JPG", "/r/2012-05-04_1.JPG"},
        {"/my_dir.v2/IMG.JPG", "/my_dir.v2/IMG_1.JPG"},
        {"/r/.jpg", "/r/_1.jpg"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(NextFreeName(c.path), c.next);
    }
    // The two smaller helpers are checked here as well. ReverseText reverses the bytes, and
    // NumberedName joins base, underscore, number and extension.
    EXPECT_EQ(ReverseText("abc"), "cba");
    EXPECT_EQ(NumberedName("IMG", 7, ".JPG"), "IMG_7.JPG");
}

TEST(BuildTargetPath, GivesTheShapesOfDatedUndatedVideoAndSpecialDates) {
    // clang-format off
    const std::vector<Event> dates = {
        Event("Anna", 15, 3, 1980, true),
        Event("Boris", 15, 3, 2012, false),
        Event("Новый год", 1, 1, 2000, true),
        Event("../../escape", 2, 2, 2000, true),
        Event("bad\xff", 3, 3, 2000, true),
    };
    // clang-format on
    struct Case {
        const char* name;
        const char* file;
        bool video;
        const char* date;
        std::vector<std::string> levels;
        bool videoFolder;
        const char* expected;
        int year, month, day;
    };
    // clang-format off
    const Case cases[] = {
        {"dated photo", "/in/IMG_0001.JPG", false, "2012:05:04 21:49:19", {"$YYYY", "$MM"}, true,
         "2012/05/IMG_0001.JPG", 2012, 5, 4},
        {"dated video with its folder", "/in/MVI_0001.AVI", true, "2012:05:04 21:49:19",
         {"$YYYY", "$MM"}, true, "video/2012/05/MVI_0001.AVI", 2012, 5, 4},
        {"dated video without", "/in/MVI_0001.AVI", true, "2012:05:04 21:49:19",
         {"$YYYY", "$MM"}, false, "2012/05/MVI_0001.AVI", 2012, 5, 4},
        {"undated photo", "/in/IMG_0002.JPG", false, "", {"$YYYY"}, true,
         "unsorted/IMG_0002.JPG", 0, 0, 0},
        {"undated video", "/in/MVI_0002.AVI", true, "", {"$YYYY"}, true,
         "unsorted/MVI_0002.AVI", 0, 0, 0},
        {"no levels", "/in/IMG.JPG", false, "2012:05:04 21:49:19", {}, true, "IMG.JPG", 2012, 5,
         4},
        {"periodic date in a later year", "/in/IMG.JPG", false, "2011:03:15 10:00:00",
         {"$YYYY", "$MM"}, true, "2011/03/Anna/IMG.JPG", 2011, 3, 15},
        {"periodic date before its year", "/in/IMG.JPG", false, "1979:03:15 10:00:00",
         {"$YYYY"}, true, "1979/IMG.JPG", 1979, 3, 15},
        {"two dates on one day: the first", "/in/IMG.JPG", false, "2012:03:15 10:00:00", {},
         true, "Anna/IMG.JPG", 2012, 3, 15},
        {"Cyrillic name", "/in/IMG.JPG", false, "2010:01:01 00:00:01", {}, true,
         "Новый год/IMG.JPG", 2010, 1, 1},
        {"a date name never climbs", "/in/IMG.JPG", false, "2010:02:02 00:00:00", {}, true,
         "escape/IMG.JPG", 2010, 2, 2},
        {"a name that is not UTF-8 gives no folder", "/in/IMG.JPG", false, "2010:03:03 00:00:00",
         {}, true, "IMG.JPG", 2010, 3, 3},
        {"levels never climb, empty ones vanish", "/in/IMG.JPG", false, "2010:04:04 00:00:00",
         {"..", "$YYYY\\$MM", "", "$NAME", "./x"}, true, "2010/04/x/IMG.JPG", 2010, 4, 4},
        {"month 00", "/in/IMG.JPG", false, "2010:00:17 00:00:00", {"$MM"}, true, "00/IMG.JPG",
         2010, 0, 17},
        {"month 13", "/in/IMG.JPG", false, "2010:13:17 00:00:00", {"$MM"}, true, "13/IMG.JPG",
         2010, 13, 17},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsValues options;
        options.Levels = c.levels;
        options.VideoWithPhotoCheckBox = c.videoFolder;
        options.UndefFileEdit = "unsorted";
        ExifData record;
        record.FileName = c.file;
        record.IsVideo = c.video;
        // An empty date text makes the file undated. It then goes to the UndefFileEdit folder, and
        // year, month and day stay 0.
        record.DateText = record.PlacementDateText = c.date;
        // Relative() is the path under the target root. The Year, Month and Day checks below show
        // that the record is filled in as a side effect, even for month 0 or 13, which pass into
        // the folder name unchanged.
        EXPECT_EQ(BuildTargetPath(record, dates, options).Relative(), c.expected);
        EXPECT_EQ(record.Year, c.year);
        EXPECT_EQ(record.Month, c.month);
        EXPECT_EQ(record.Day, c.day);
    }

    // Only these two options are set, so Levels keeps its default. The expected results show that
    // ".." components are dropped and that a backslash also separates components, which leaves
    // "video" and "lost".
    SettingsValues climbing;
    climbing.VideoPathEdit = "../../video";
    climbing.UndefFileEdit = "..\\..\\lost";
    ExifData video;
    video.FileName = "/in/MVI.MOV";
    video.IsVideo = true;
    video.DateText = "2012:05:04 21:49:19";
    EXPECT_EQ(BuildTargetPath(video, {}, climbing).Relative(), "video/MVI.MOV");
    video.DateText.clear();
    EXPECT_EQ(BuildTargetPath(video, {}, climbing).Relative(), "lost/MVI.MOV");
}

}  // namespace
}  // namespace tessavo
