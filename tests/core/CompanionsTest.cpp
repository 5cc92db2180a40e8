#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

#include "core/PlacementFixture.h"
#include "core/RecordingHost.h"
#include "core/TestTree.h"
#include "core/metadata/ContainerFiles.h"
#include "engine/FileGroup.h"
#include "engine/PairedFiles.h"
#include "engine/Tessavo.h"
#include "platform/CompanionFinder.h"
#include "platform/FileSystem.h"

namespace tessavo {
namespace {

using test::HeadWithDate;

class CompanionFinderTest : public test::TestTree {};

// Each naming form of an edit file, in any letter case, and the names that are not one.
TEST_F(CompanionFinderTest, EditFilesMatchByReplacedOrAddedExtensionInAnyCase) {
    for (const char* name :
         {"IMG_0001.CR2", "IMG_0001.xmp", "IMG_0001.CR2.xmp", "img_0001.AAE", "IMG_0001.Pp3",
          "IMG_0001.CR2.DOP", "IMG_0001.JPG.xmp", "IMG_00011.xmp", "IMG_0001.xmp.bak",
          "IMG_0001.txt", "IMG_0001.THM", "x/IMG_0001.xmp"}) {
        Write(std::string("a/") + name, "x");
    }
    MakeFolder("a/IMG_0001.dop");  // a folder is no companion
    Write("b/IMG.xmp", "x");       // a name without an extension: both forms are one name

    platform::CompanionFinder finder;
    const std::vector<std::string> expected = {Path("a/IMG_0001.CR2.DOP"),
                                               Path("a/IMG_0001.CR2.xmp"), Path("a/IMG_0001.Pp3"),
                                               Path("a/IMG_0001.xmp"), Path("a/img_0001.AAE")};
    EXPECT_EQ(finder.SidecarsOf(Path("a/IMG_0001.CR2")), expected);
    EXPECT_EQ(finder.SidecarsOf(Path("a/img_0001.cr2")), expected);
    EXPECT_EQ(finder.SidecarsOf(Path("b/IMG")), std::vector<std::string>{Path("b/IMG.xmp")});
    EXPECT_TRUE(finder.SidecarsOf(Path("a/IMG_0002.CR2")).empty());
    EXPECT_TRUE(finder.SidecarsOf(Path("missing/IMG_0001.CR2")).empty());
    // The ".THM" keeps its own rule: an exact name before the extension.
    EXPECT_EQ(finder.Find(Path("a/IMG_0001.THM")), Path("a/IMG_0001.THM"));
}

ExifData Media(const std::string& path, bool video = false, const std::string& thumb = {},
               std::vector<std::string> sidecars = {}) {
    ExifData record;
    record.FileName = path;
    record.IsVideo = video;
    record.SetThumbFileName(thumb);
    record.SetSidecars(std::move(sidecars));
    return record;
}

// Every file of a group follows the name its main file is given.
TEST(FileGroupTest, NamesFollowTheMainFile) {
    const ExifData raw = Media("in/IMG_0001.CR2", false, "in/IMG_0001.THM",
                               {"in/IMG_0001.CR2.xmp", "in/IMG_0001.xmp", "in/img_0001.AAE"});
    const ExifData jpeg = Media("in/IMG_0001.JPG", false, "in/IMG_0001.THM", {"in/IMG_0001.xmp"});
    const ExifData video = Media("in/IMG_0001.mov", true);
    const ExifData* const records[] = {&raw, &jpeg, &video};

    const FileGroup group = FileGroup::Of(records, true);
    std::map<std::string, std::string> names;
    const std::vector<std::string> numbered = group.NamesFor("IMG_2.CR2");
    for (std::size_t i = 0; i < group.Size(); ++i) {
        names[group.Files()[i].Source] = numbered[i];
    }
    // The shared ".THM" and edit file are in the group once.
    EXPECT_EQ(names, (std::map<std::string, std::string>{
                         {"in/IMG_0001.CR2", "IMG_2.CR2"},
                         {"in/IMG_0001.JPG", "IMG_2.JPG"},
                         {"in/IMG_0001.mov", "IMG_2.mov"},
                         {"in/IMG_0001.THM", "IMG_2.THM"},
                         {"in/IMG_0001.CR2.xmp", "IMG_2.CR2.xmp"},
                         {"in/IMG_0001.xmp", "IMG_2.xmp"},
                         {"in/img_0001.AAE", "IMG_2.AAE"},
                     }));
    EXPECT_EQ(group.Size(), 7u);
    EXPECT_EQ(FileGroup::Of(records, false).Size(), 4u);  // without edit files
    const ExifData* const alone[] = {&raw};
    EXPECT_EQ(FileGroup::Of(alone, true).NamesFor("2012-05-04.CR2"),
              (std::vector<std::string>{"2012-05-04.CR2", "2012-05-04.THM", "2012-05-04.CR2.xmp",
                                        "2012-05-04.xmp", "2012-05-04.AAE"}));
}

TEST(PairedFilesTest, PhotosOfOneDayAndShortVideosOfOneNameGoTogether) {
    auto dated = [](ExifData record, const std::string& date) {
        record.HasDate = !date.empty();
        record.DateText = record.PlacementDateText = date;
        return record;
    };
    const std::vector<ExifData> records = {
        dated(Media("a/IMG_0001.HEIC"), "2012:05:04 10:00:00"),       // 0: main
        dated(Media("a/img_0001.MOV", true), "2012:05:04 10:00:00"),  // 1: 3 s: with 0
        dated(Media("a/IMG_0002.JPG"), "2012:05:04 10:00:00"),        // 2: main
        dated(Media("a/IMG_0002.CR2"), "2012:05:04 11:00:00"),        // 3: same day: with 2
        dated(Media("a/IMG_0002.MOV", true), "2012:05:04 10:00:00"),  // 4: 60 s: alone
        dated(Media("a/IMG_0003.JPG"), "2012:05:04 10:00:00"),        // 5
        dated(Media("a/IMG_0003.CR2"), "2013:01:01 10:00:00"),        // 6: another day: alone
        dated(Media("b/IMG_0001.MOV", true), "2012:05:04 10:00:00"),  // 7: other folder: alone
        dated(Media("c/MVI_0001.MOV", true), ""),                     // 8: no photo: alone
        dated(Media("c/MVI_0001.AVI", true), ""),                     // 9
        dated(Media("A/IMG_0001.MOV", true), ""),                     // 10: folder case differs
        Media("d/scan.jpg"),                                          // 11: undated pair
        Media("d/scan.tif"),                                          // 12: with 11
    };
    const std::map<std::string, double> lengths = {
        {"a/img_0001.MOV", 3}, {"a/IMG_0002.MOV", 60}, {"b/IMG_0001.MOV", 1}};
    std::vector<std::size_t> order = {3, 1, 0, 2, 4, 5, 6, 7, 8, 9, 10, 12, 11};
    const PairedFiles pairs =
        PairedFiles::Find(records, order, [&](const std::string& path) -> std::optional<double> {
            const auto it = lengths.find(path);
            return it == lengths.end() ? std::nullopt : std::optional(it->second);
        });

    // The first photo of a name in placement order leads its group.
    std::map<std::size_t, std::vector<std::size_t>> groups;
    for (const std::size_t index : order) {
        const auto paired = pairs.PairedWith(index);
        if (!paired.empty()) {
            groups[index].assign(paired.begin(), paired.end());
        }
        EXPECT_EQ(pairs.Follows(index), index == 1 || index == 2 || index == 11) << index;
    }
    EXPECT_EQ(groups,
              (std::map<std::size_t, std::vector<std::size_t>>{{0, {1}}, {3, {2}}, {12, {11}}}));
}

/// Placement of records with their edit files, one group at a time.
class CompanionPlacementTest : public test::PlacementTest {
protected:
    ExifData Photo(const std::string& relative, const std::string& content) {
        ExifData record = Record(relative, content);
        record.SetSidecars(platform::CompanionFinder().SidecarsOf(record.FileName));
        return record;
    }

    std::vector<PlacementResult> PlaceTogether(std::vector<const ExifData*> records) {
        Placement placement(m_settings, nullptr, false);
        return placement.PlaceGroup(records, Path("result"));
    }

    const std::string m_jpeg = HeadWithDate(60, 0, "2012:05:04 21:49:19");
    const std::string m_raw = HeadWithDate(90, 0, "2012:05:04 21:49:20");
};

// Where the names of a group are taken, the group moves on together; a file already in place is
// recognised; the sources go only once every file of the group is in place.
TEST_F(CompanionPlacementTest, AGroupTakesTheFirstNameFreeForAllOfItsFiles) {
    Configure([](SettingsValues& v) { v.DeleteOriginalFile = true; });
    struct Case {
        const char* what;
        std::map<std::string, std::string> result;  // what the result folder holds first
        std::string expectedStem;
    };
    const Case cases[] = {
        {"all names free", {}, "IMG_0001"},
        {"the edit file's name holds another file", {{"IMG_0001.xmp", "other edits"}}, "IMG_2"},
        {"the added form's name holds another file", {{"IMG_0001.CR2.xmp", "other"}}, "IMG_2"},
        {"the edit file is already there", {{"IMG_0001.xmp", "edits"}}, "IMG_0001"},
        {"the whole group is already there",
         {{"IMG_0001.CR2", ""}, {"IMG_0001.xmp", "edits"}, {"IMG_0001.CR2.xmp", "raw edits"}},
         "IMG_0001"},
        {"the raw file's name holds another file", {{"IMG_0001.CR2", "other raw"}}, "IMG_2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(Path("in"));
        std::filesystem::remove_all(Path("result"));
        for (const auto& [name, content] : c.result) {
            Write("result/2012/05/" + name, content.empty() ? m_raw : content);
        }
        Write("in/IMG_0001.xmp", "edits");
        Write("in/IMG_0001.CR2.xmp", "raw edits");
        const ExifData raw = Photo("in/IMG_0001.CR2", m_raw);

        const PlacementResult result = PlaceTogether({&raw}).front();
        ASSERT_NE(result.Kind, PlacementKind::Failed) << result.Error;
        const std::string folder = Path("result/2012/05/") + c.expectedStem;
        EXPECT_EQ(result.Destination, folder + ".CR2");
        EXPECT_EQ(Read(folder + ".CR2"), m_raw);
        EXPECT_EQ(Read(folder + ".xmp"), "edits");
        EXPECT_EQ(Read(folder + ".CR2.xmp"), "raw edits");
        ASSERT_EQ(result.Companions.size(), 2u);
        EXPECT_EQ(result.Companions[0].Destination, folder + ".CR2.xmp");
        for (const auto& [name, content] : c.result) {
            EXPECT_EQ(Read(Path("result/2012/05/" + name)), content.empty() ? m_raw : content);
        }
        EXPECT_FALSE(platform::Exists(Path("in/IMG_0001.CR2")));
        EXPECT_FALSE(platform::Exists(Path("in/IMG_0001.xmp")));
        EXPECT_FALSE(platform::Exists(Path("in/IMG_0001.CR2.xmp")));
    }
}

// A raw file and its JPEG keep matching names when the JPEG's name is taken.
TEST_F(CompanionPlacementTest, ARawAndJpegPairIsNumberedTogether) {
    Write("result/2012/05/IMG_0001.JPG", "another photo");
    const ExifData jpeg = Photo("in/IMG_0001.JPG", m_jpeg);
    const ExifData raw = Photo("in/IMG_0001.CR2", m_raw);
    const std::vector<PlacementResult> results = PlaceTogether({&jpeg, &raw});
    EXPECT_EQ(results[0].Destination, Path("result/2012/05/IMG_2.JPG"));
    EXPECT_EQ(results[1].Destination, Path("result/2012/05/IMG_2.CR2"));
    EXPECT_EQ(Read(Path("result/2012/05/IMG_2.CR2")), m_raw);
    EXPECT_FALSE(platform::Exists(Path("result/2012/05/IMG_0001.CR2")));
}

// An edit file that cannot be copied keeps its photos in the source, and the failure is told:
// across file systems, an unreadable one; on one file system, where the photos are renamed, a
// link to an unreadable file (a link is never renamed in place of its file), after which the
// photo already moved goes back.
TEST_F(CompanionPlacementTest, AnEditFileThatCannotBeCopiedKeepsTheWholeGroup) {
    TESSAVO_SKIP_ON_WINDOWS("an unreadable file is made by permission bits");
    Configure([](SettingsValues& v) { v.DeleteOriginalFile = true; });
    for (const bool across : {true, false}) {
        SCOPED_TRACE(across ? "across two file systems" : "on one file system");
        std::filesystem::remove_all(Path("in"));
        std::filesystem::remove_all(Path("result"));
        if (across && !LinkToAnotherFileSystem("result")) {
            continue;  // the other layout still runs
        }
        const std::string sidecar = Path("in/IMG_0001.CR2.xmp");
        const std::string unreadable =
            Write(across ? "in/IMG_0001.CR2.xmp" : "edits/IMG_0001.CR2.xmp", "raw edits");
        if (!across) {
            MakeFolder("in");
            std::filesystem::create_symlink(unreadable, sidecar);
        }
        ASSERT_EQ(::chmod(unreadable.c_str(), 0), 0);
        const ExifData raw = Photo("in/IMG_0001.CR2", m_raw);
        const ExifData jpeg = Photo("in/IMG_0001.JPG", m_jpeg);
        std::vector<PlacementResult> results;
        {
            test::WithoutFilePowers asAnyUser;
            results = PlaceTogether({&raw, &jpeg});
        }
        for (const PlacementResult& result : results) {
            EXPECT_EQ(result.Kind, PlacementKind::Failed);
            EXPECT_NE(result.Error.find(sidecar), std::string::npos) << result.Error;
            EXPECT_TRUE(result.Companions.empty());
        }
        EXPECT_EQ(Read(raw.FileName), m_raw);
        EXPECT_EQ(Read(jpeg.FileName), m_jpeg);
        EXPECT_TRUE(std::filesystem::is_symlink(sidecar) || platform::Exists(sidecar));
        EXPECT_FALSE(platform::Exists(Path("result/2012/05/IMG_0001.CR2")) && !across);
    }
}

// With the option off only a ".THM" travels; the edit files stay where they are.
TEST_F(CompanionPlacementTest, WithTheOptionOffEditFilesStayBehind) {
    Configure([](SettingsValues& v) {
        v.Sidecars = false;
        v.DeleteOriginalFile = true;
    });
    Write("in/IMG_0001.xmp", "edits");
    const ExifData raw = Photo("in/IMG_0001.CR2", m_raw);
    const PlacementResult result = PlaceTogether({&raw}).front();
    EXPECT_EQ(result.Kind, PlacementKind::Copied);
    EXPECT_TRUE(result.Companions.empty());
    EXPECT_FALSE(platform::Exists(Path("result/2012/05/IMG_0001.xmp")));
    EXPECT_TRUE(platform::Exists(Path("in/IMG_0001.xmp")));
}

class PairedJobTest : public test::TestTree {
protected:
    /// A movie of `milliseconds` recorded at metadata::Taken (a short header, no media data).
    std::string Movie(const std::string& relative, std::uint64_t milliseconds) {
        return Write(relative, test::Ftyp() + test::Moov(test::Taken, 0, milliseconds));
    }

    Tessavo::Outcome Run() {
        Tessavo job(m_state, m_host, m_settings, nullptr);
        job.Execute();
        return job.Result();
    }

    JobState m_state;
    test::RecordingHost m_host;
    Settings m_settings;
};

// A Live Photo's short video goes into the photo's folder with the photo's new name, though
// videos have a folder of their own; a long video of that name goes to the video folder, and
// with the option off the short ones do too.
TEST_F(PairedJobTest, ALivePhotosVideoGoesWithItsPhoto) {
    for (const bool sidecars : {true, false}) {
        SCOPED_TRACE(sidecars);
        std::filesystem::remove_all(Path("in"));
        std::filesystem::remove_all(Path("result"));
        m_settings.Update([&](SettingsValues& v) {
            v.Levels = {"$YYYY"};
            v.VideoWithPhotoCheckBox = true;
            v.VideoPathEdit = "video";
            v.RenameOriginalFile = true;
            v.RenameExpression = "$YYYY$MM$DD";
            v.Sidecars = sidecars;
        });
        m_host.Result = Path("result");
        m_host.Sources = {Write("in/IMG_0001.JPG", HeadWithDate(60, 0, "2011:01:02 10:00:00")),
                          Movie("in/IMG_0001.MOV", 2500),
                          Movie("in/img_0002.mov", 3000),
                          Write("in/IMG_0002.JPG", HeadWithDate(70, 0, "2011:01:02 10:00:01")),
                          Movie("in/IMG_0003.MOV", 30000),
                          Write("in/IMG_0003.JPG", HeadWithDate(80, 0, "2011:01:02 10:00:02"))};
        ASSERT_EQ(Run(), Tessavo::Outcome::Completed);

        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Path("result"))) {
            if (entry.is_regular_file() && entry.path().filename() != ".tessavo.lock") {
                files.push_back(test::PathText(entry.path().lexically_relative(Path("result"))));
            }
        }
        std::ranges::sort(files);
        if (sidecars) {
            EXPECT_EQ(files,
                      (std::vector<std::string>{"2011/20110102.JPG", "2011/20110102.MOV",
                                                "2011/20110102_1.JPG", "2011/20110102_1.mov",
                                                "2011/20110102_2.JPG", "video/2012/20120504.MOV"}));
        } else {
            EXPECT_EQ(std::ranges::count_if(
                          files, [](const std::string& f) { return f.starts_with("video/2012/"); }),
                      3);
            EXPECT_EQ(files.size(), 6u);
        }
    }
}

// A companion that two groups take along: IMG_1.xmp beside a JPEG and a raw file of other days
// (not placed together), MVI_1.THM beside two videos. With deletion on, the first group copies it
// and leaves its source for the second, which moves it (one file system) or copies it and
// deletes it (two): before, the first group moved it away and the second failed.
TEST_F(PairedJobTest, ACompanionOfTwoGroupsGoesWithBothAndItsSourceAfterTheLast) {
    for (const bool otherFileSystem : {false, true}) {
        SCOPED_TRACE(otherFileSystem ? "copied and deleted" : "moved");
        std::filesystem::remove_all(Path("in"));
        std::filesystem::remove_all(Path("result"));
        if (otherFileSystem && !LinkToAnotherFileSystem("result")) {
            GTEST_SKIP() << "no second file system here";
        }
        m_settings.Update([](SettingsValues& v) {
            v.Levels = {"$YYYY"};
            v.Sidecars = true;
            v.DeleteOriginalFile = true;
        });
        m_host.Result = Path("result");
        const std::string edit = "<x:xmpmeta>crop</x:xmpmeta>";
        const std::string thumb = HeadWithDate(40, 0, "2014:03:04 05:06:07");
        m_host.Sources = {Write("in/IMG_1.JPG", HeadWithDate(60, 0, "2012:01:02 10:00:00")),
                          Write("in/IMG_1.CR2", HeadWithDate(70, 0, "2013:01:02 10:00:00")),
                          Write("in/MVI_1.AVI", "RIFF video one"),
                          Write("in/MVI_1.MOV", "a second video")};
        Write("in/IMG_1.xmp", edit);
        Write("in/MVI_1.THM", thumb);
        Tessavo job(m_state, m_host, m_settings, nullptr);
        job.Execute();
        ASSERT_EQ(job.Result(), Tessavo::Outcome::Completed);
        EXPECT_FALSE(job.AnyFailed());
        EXPECT_TRUE(m_host.Failures.empty());

        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Path("result"))) {
            if (entry.is_regular_file() && entry.path().filename() != ".tessavo.lock") {
                files[test::PathText(entry.path().lexically_relative(Path("result")))] =
                    Read(test::PathText(entry.path()));
            }
        }
        EXPECT_EQ(files["2012/IMG_1.xmp"], edit);
        EXPECT_EQ(files["2013/IMG_1.xmp"], edit);
        // Both videos are dated by the companion: one folder, where the second finds it in place.
        EXPECT_EQ(files["video/2014/MVI_1.THM"], thumb);
        EXPECT_TRUE(files.contains("video/2014/MVI_1.AVI"));
        EXPECT_TRUE(files.contains("video/2014/MVI_1.MOV"));
        EXPECT_EQ(files.size(), 7u);
        EXPECT_TRUE(std::filesystem::is_empty(Path("in")));
    }
}

// A paired file's name is a later main file's first choice: with deletion on, single files are
// renamed in batches under names judged free, and one judged free at the paired file's name
// would lose it to the rename and be placed again after the files behind it. The names follow
// the placement order instead, as the dry run plans them.
TEST_F(PairedJobTest, APairedFilesNameIsTakenForLaterFilesOfThatName) {
    m_settings.Update([](SettingsValues& v) {
        v.Levels = {"$YYYY"};  // a folder the job makes, where a first choice is taken unseen
        v.Sidecars = true;
        v.DeleteOriginalFile = true;
        v.RenameOriginalFile = true;
        v.RenameExpression = "photo";
    });
    m_host.Result = Path("result");
    // In placement order (by size): the raw file with its JPEG, then two other JPEGs.
    const std::string second = HeadWithDate(70, 0, "2012:01:02 10:00:00");
    const std::string third = HeadWithDate(80, 0, "2012:01:02 11:00:00");
    m_host.Sources = {Write("in/IMG_1.CR2", HeadWithDate(40, 0, "2012:01:02 09:00:00")),
                      Write("in/IMG_1.JPG", HeadWithDate(60, 0, "2012:01:02 09:00:00")),
                      Write("in/IMG_2.JPG", second), Write("in/IMG_3.JPG", third)};
    Tessavo job(m_state, m_host, m_settings, nullptr);
    job.Execute();
    ASSERT_EQ(job.Result(), Tessavo::Outcome::Completed);
    EXPECT_FALSE(job.AnyFailed());
    EXPECT_EQ(Read(Path("result/2012/photo_1.JPG")), second);
    EXPECT_EQ(Read(Path("result/2012/photo_2.JPG")), third);
}

}  // namespace
}  // namespace tessavo
