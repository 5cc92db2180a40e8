#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/mount.h>
#endif

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "core/PlacementFixture.h"
#include "core/TestTree.h"
#include "engine/CaptureDate.h"
#include "engine/Placement.h"
#include "engine/TargetPath.h"
#include "engine/Tessavo.h"
#include "platform/FileSystem.h"
#include "platform/FolderScan.h"

namespace tessavo {
namespace {

using test::HeadWithDate;
using test::PlacementTest;

TEST_F(PlacementTest, CopiesIntoTheDateFoldersKeepingTheModificationTime) {
    const ExifData photo = Record("in/IMG_0001.JPG", HeadWithDate(300, 6, "2012:05:04 21:49:19"));
    SetTimes(photo.FileName, 1336160959, 1336160959);
    const PlacementResult result = Place(photo);
    EXPECT_EQ(result.Kind, PlacementKind::Copied);
    EXPECT_EQ(result.Destination, Path("result/2012/05/IMG_0001.JPG"));
    EXPECT_EQ(Read(result.Destination), Read(photo.FileName));
    platform::FileStatus status;
    ASSERT_TRUE(platform::StatPath(result.Destination, status));
    EXPECT_EQ(status.Modification.tv_sec, 1336160959);
    EXPECT_TRUE(platform::Exists(photo.FileName));  // deletion is off
}

TEST_F(PlacementTest, RenamedFilesOfOneDayAreNumberedInTurn) {
    Configure([](SettingsValues& v) {
        v.RenameOriginalFile = true;
        v.RenameExpression = "$YYYY-$MM-$DD";
    });
    const char* expected[] = {"2012-05-04.JPG", "2012-05-04_1.JPG", "2012-05-04_2.JPG"};
    for (int i = 0; i < 3; ++i) {
        const ExifData photo = Record("in/IMG_" + std::to_string(i) + ".JPG",
                                      HeadWithDate(100 + i, 0, "2012:05:04 21:49:19"));
        EXPECT_EQ(Place(photo).Destination, Path(std::string("result/2012/05/") + expected[i]));
    }
    // Undated files keep their names.
    EXPECT_EQ(Place(Record("in/scan.jpg", "no date")).Destination,
              Path("result/unsorted/scan.jpg"));
}

TEST_F(PlacementTest, IdenticalFileInPlaceIsADuplicateDifferentOneIsKept) {
    const std::string date = HeadWithDate(64, 0, "2012:05:04 21:49:19");
    Write("result/2012/05/IMG.JPG", date);          // identical
    Write("result/2012/05/DSC_0042.JPG", "other");  // different
    const ExifData same = Record("in/IMG.JPG", date);
    const ExifData differs = Record("in/DSC_0042.JPG", date + "!");

    EXPECT_EQ(Place(same).Kind, PlacementKind::AlreadyThere);
    EXPECT_TRUE(platform::Exists(same.FileName));  // deletion is off
    const PlacementResult numbered = Place(differs);
    EXPECT_EQ(numbered.Kind, PlacementKind::Copied);
    EXPECT_EQ(numbered.Destination, Path("result/2012/05/DSC_43.JPG"));
    EXPECT_EQ(Read(Path("result/2012/05/DSC_0042.JPG")), "other");

    Configure([](SettingsValues& v) { v.DeleteOriginalFile = true; });
    EXPECT_EQ(Place(same).Kind, PlacementKind::AlreadyThere);
    EXPECT_FALSE(platform::Exists(same.FileName));
}

TEST_F(PlacementTest, ManyFilesOfOneNameTakeTheNumbersInTurnAndDuplicatesAreFound) {
    Configure([](SettingsValues& v) { v.Levels.clear(); });
    Write("result/IMG.JPG", "from an earlier run");
    Placement placement(m_settings, nullptr, false);
    std::vector<ExifData> photos;
    for (int i = 0; i < 30; ++i) {
        // Sizes repeat, so that equal-size files at other numbers are really compared.
        const ExifData photo = Record("card" + std::to_string(i) + "/IMG.JPG",
                                      HeadWithDate(100 + i % 3, 0, "2012:05:04 21:49:19") +
                                          std::to_string(i % 10) + std::to_string(i / 10));
        photos.push_back(photo);
        const PlacementResult placed = placement.PlaceAndCopy(photo, Path("result"));
        EXPECT_EQ(placed.Kind, PlacementKind::Copied);
        EXPECT_EQ(placed.Destination, Path("result/IMG_" + std::to_string(i + 1) + ".JPG"));
    }
    // The same bytes again, from elsewhere, in the next job: found at its number, whatever the
    // chain's length.
    Write("again/IMG.JPG", Read(photos[13].FileName));
    ExifData again = photos[13];
    again.FileName = Path("again/IMG.JPG");
    const PlacementResult placed =
        Placement(m_settings, nullptr, false).PlaceAndCopy(again, Path("result"));
    EXPECT_EQ(placed.Kind, PlacementKind::AlreadyThere);
    EXPECT_EQ(placed.Destination, Path("result/IMG_14.JPG"));
    EXPECT_EQ(Read(Path("result/IMG.JPG")), "from an earlier run");
}

// Sorting again into a folder where hundreds of files of one size share a name finds each file
// at its number reading each about once, not once for every earlier file of that name: a file
// already matched to a record holds no other record's bytes.
TEST_F(PlacementTest, SortingAgainReadsEachFileOfACrowdedNameAboutOnce) {
    Configure([](SettingsValues& v) { v.Levels.clear(); });
    std::vector<ExifData> photos;
    std::uint64_t total = 0;
    for (int i = 0; i < 300; ++i) {
        photos.push_back(
            Record("card" + std::to_string(i) + "/IMG.JPG",
                   HeadWithDate(1000, 0, "2012:05:04 21:49:19") + std::to_string(100000 + i)));
        total += photos.back().FileSize;
    }
    for (const bool again : {false, true}) {
        Placement placement(m_settings, nullptr, false);
        const std::optional<std::uint64_t> before = test::BytesReadByProcess();
        for (const ExifData& photo : photos) {
            EXPECT_EQ(placement.PlaceAndCopy(photo, Path("result")).Kind,
                      again ? PlacementKind::AlreadyThere : PlacementKind::Copied);
        }
        const std::optional<std::uint64_t> after = test::BytesReadByProcess();
        if (before && after) {
            EXPECT_LE(*after - *before, 4 * total) << (again ? "again" : "first");
        }
    }
}

TEST_F(PlacementTest, NamesTakenBehindTheJobsBackAreNeverReplaced) {
    // One placement throughout: it knows the folders it created itself.
    Placement placement(m_settings, nullptr, false);
    for (const char* date : {"2012:05:01 10:00:00", "2012:06:01 10:00:00", "2012:08:01 10:00:00"}) {
        // Named by the month alone: a colon cannot stand in a Windows file name.
        const ExifData first =
            Record(std::string("in/first/") + std::string(date).substr(5, 2) + ".JPG",
                   HeadWithDate(40, 0, date));
        ASSERT_EQ(placement.PlaceAndCopy(first, Path("result")).Kind, PlacementKind::Copied);
    }

    // Another program writes into the result meanwhile: into folders this job created, and into
    // one it creates itself.
    struct Case {
        const char* name;
        const char* date;
        bool identical;
        PlacementKind kind;
        const char* destination;
    };
    // clang-format off
    const Case cases[] = {
        {"a different file in a folder the job made", "2012:05:04 10:00:00", false,
         PlacementKind::Copied, "result/2012/05/IMG_1.JPG"},
        {"the same bytes in a folder the job made", "2012:06:04 10:00:00", true,
         PlacementKind::AlreadyThere, "result/2012/06/IMG.JPG"},
        {"a different file in a folder made by the other program", "2012:07:04 10:00:00", false,
         PlacementKind::Copied, "result/2012/07/IMG_1.JPG"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = HeadWithDate(64, 0, c.date);
        const std::string month = std::string(c.date).substr(5, 2);
        const std::string theirs = Write("result/2012/" + month + "/IMG.JPG",
                                         c.identical ? bytes : "someone else's photo");
        const ExifData photo = Record("in/" + month + "/IMG.JPG", bytes);
        const PlacementResult placed = placement.PlaceAndCopy(photo, Path("result"));
        EXPECT_EQ(placed.Kind, c.kind);
        EXPECT_EQ(placed.Destination, Path(c.destination));
        EXPECT_EQ(Read(placed.Destination), bytes);
        EXPECT_EQ(Read(theirs), c.identical ? bytes : "someone else's photo");
    }

    // A first choice that this job has already given to a numbered file is found taken too.
    const std::string date = HeadWithDate(64, 0, "2012:08:04 10:00:00");
    const char* sequence[][3] = {
        {"p/IMG.JPG", "a", "result/2012/08/IMG.JPG"},
        {"q/IMG.JPG", "b", "result/2012/08/IMG_1.JPG"},
        {"r/IMG_1.JPG", "c", "result/2012/08/IMG_2.JPG"},
        {"s/IMG_1.JPG", "b", "result/2012/08/IMG_1.JPG"},  // the same bytes as q's: in place
    };
    for (const auto& [source, tail, destination] : sequence) {
        SCOPED_TRACE(source);
        const PlacementResult placed =
            placement.PlaceAndCopy(Record(source, date + tail), Path("result"));
        EXPECT_EQ(placed.Destination, Path(destination));
        EXPECT_EQ(Read(placed.Destination), date + tail);
    }
}

TEST_F(PlacementTest, CopiesMadeAheadLandWhereTheyWouldWithoutThem) {
    // Files and folders below `folder`, hidden ones included.
    auto tree = [](const std::string& folder) {
        std::vector<std::string> entries;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            entries.push_back(entry.path().string().substr(folder.size() + 1));
        }
        std::sort(entries.begin(), entries.end());
        return entries;
    };
    struct Case {
        const char* name;
        const char* year;
        // The levels changed after the records were announced, before they are placed.
        bool changed;
    };
    // clang-format off
    const Case cases[] = {
        {"options kept", "2012", false},
        {"levels changed meanwhile", "2013", true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Configure([&](SettingsValues& v) {
            v.Levels = {"$YYYY"};
            if (c.changed) {
                v.Levels.push_back("$MM");
            }
        });
        const std::string date = HeadWithDate(64, 0, std::string(c.year) + ":08:04 10:00:00");
        const std::string year = c.year;
        struct Step {
            std::string source, tail, destination;
            PlacementKind kind;
        };
        const Step steps[] = {
            {"p/IMG.JPG", "a", "IMG.JPG", PlacementKind::Copied},
            {"q/IMG.JPG", "b", "IMG_1.JPG", PlacementKind::Copied},
            // Its first choice was given to a numbered file: the copy goes to the next name.
            {"r/IMG_1.JPG", "c", "IMG_2.JPG", PlacementKind::Copied},
            {"s/IMG_1.JPG", "b", "IMG_1.JPG", PlacementKind::AlreadyThere},
            {"t/IMG_2.JPG", "d", "IMG_3.JPG", PlacementKind::Copied},
        };
        std::vector<ExifData> records;
        for (const Step& step : steps) {
            records.push_back(Record("in/" + year + "/" + step.source, date + step.tail));
        }
        {
            Placement placement(m_settings, nullptr, false);
            for (const ExifData& record : records) {
                ASSERT_TRUE(placement.WantsAhead());
                placement.Announce(record, Path("result"));
            }
            if (c.changed) {
                Configure([](SettingsValues& v) { v.Levels = {"$YYYY"}; });
            }
            for (std::size_t i = 0; i < records.size(); ++i) {
                SCOPED_TRACE(steps[i].source);
                const PlacementResult placed = placement.PlaceAndCopy(records[i], Path("result"));
                EXPECT_EQ(placed.Kind, steps[i].kind);
                EXPECT_EQ(placed.Destination, Path("result/" + year + "/" + steps[i].destination));
                EXPECT_EQ(Read(placed.Destination), date + steps[i].tail);
            }
        }
        // Nothing else: no copy made ahead, and no folder made for the month it no longer uses.
        EXPECT_EQ(tree(Path("result/" + year)),
                  (std::vector<std::string>{"IMG.JPG", "IMG_1.JPG", "IMG_2.JPG", "IMG_3.JPG"}));
    }

    // A job that stops with records announced and unplaced leaves nothing of them behind.
    const ExifData late = Record("in/late.JPG", HeadWithDate(64, 0, "2014:08:04 10:00:00"));
    {
        Placement placement(m_settings, nullptr, false);
        placement.Announce(late, Path("result"));
    }
    EXPECT_FALSE(platform::Exists(Path("result/2014")));
    // A dry run copies nothing ahead.
    Placement dryRun(m_settings, nullptr, true);
    EXPECT_FALSE(dryRun.WantsAhead());
}

TEST_F(PlacementTest, VideoAndCompanionTakeTheFirstNameFreeForBoth) {
    const std::string thumb = HeadWithDate(80, 0, "2012:05:04 21:49:19");
    Write("in/MVI_0001.thm", thumb);
    const ExifData video = Record("in/MVI_0001.AVI", "video bytes", true);
    ASSERT_EQ(video.DateText, "2012:05:04 21:49:19");
    // Another video's companion already holds the companion name.
    Write("result/video/2012/05/MVI_0001.THM", "someone else's thumbnail");

    Configure([](SettingsValues& v) { v.DeleteOriginalFile = true; });
    const PlacementResult result = Place(video);
    EXPECT_EQ(result.Kind, PlacementKind::Copied);
    EXPECT_EQ(result.Destination, Path("result/video/2012/05/MVI_2.AVI"));
    EXPECT_EQ(Read(Path("result/video/2012/05/MVI_2.THM")), thumb);
    EXPECT_EQ(Read(Path("result/video/2012/05/MVI_0001.THM")), "someone else's thumbnail");
    EXPECT_FALSE(platform::Exists(video.FileName));
    EXPECT_FALSE(platform::Exists(video.ThumbFileName()));
}

// Across file systems a source is copied, and goes only once its copy is flushed and verified.
TEST_F(PlacementTest, SourcesGoOnlyAfterTheFlushAndOnlyIfUnchanged) {
    if (!LinkToAnotherFileSystem("result")) {
        GTEST_SKIP() << "no second file system here";
    }
    Configure([](SettingsValues& v) { v.DeleteOriginalFile = true; });
    const std::string date = HeadWithDate(64, 0, "2012:05:04 21:49:19");
    const ExifData kept = Record("in/a.JPG", date + "a");
    const ExifData changed = Record("in/b.JPG", date + "b");
    const ExifData edited = Record("in/c.JPG", date + "c");
    {
        Placement placement(m_settings, nullptr, false);
        for (const ExifData& photo : {kept, changed, edited}) {
            EXPECT_EQ(placement.PlaceAndCopy(photo, Path("result")).Kind, PlacementKind::Copied);
        }
        EXPECT_TRUE(platform::Exists(kept.FileName));  // waits for the flush
        // Between the copy and the deletion: one source is rewritten, one copy is edited.
        Write("in/b.JPG", date + "B, edited by someone");
        Write("result/2012/05/c.JPG", date + "C");
        placement.FinishDeletions();
    }
    EXPECT_FALSE(platform::Exists(kept.FileName));
    EXPECT_EQ(Read(changed.FileName), date + "B, edited by someone");
    EXPECT_EQ(Read(edited.FileName), date + "c");
}

TEST_F(PlacementTest, FailuresKeepTheSource) {
    Configure([](SettingsValues& v) { v.DeleteOriginalFile = true; });
    // The source vanished after it was dated.
    ExifData gone = Record("in/gone.JPG", HeadWithDate(40, 0, "2012:05:04 21:49:19"));
    ASSERT_TRUE(platform::RemoveFile(gone.FileName));
    EXPECT_EQ(Place(gone).Kind, PlacementKind::Failed);
    EXPECT_FALSE(platform::Exists(Path("result/2012/05/gone.JPG")));

    // A file where a folder should be.
    Write("result/2013", "not a folder");
    const ExifData blocked = Record("in/blocked.JPG", HeadWithDate(40, 0, "2013:01:01 00:00:00"));
    const PlacementResult result = Place(blocked);
    EXPECT_EQ(result.Kind, PlacementKind::Failed);
    EXPECT_FALSE(result.Error.empty());
    EXPECT_TRUE(platform::Exists(blocked.FileName));
}

// On one file system the sources that are to go are renamed, not copied: the copy is the very
// file, and nothing waits for a flush. Across two they are copied and verified as above.
TEST_F(PlacementTest, OnOneFileSystemSourcesAreMovedAcrossTwoCopied) {
    Configure([](SettingsValues& v) { v.DeleteOriginalFile = true; });
    const std::string date = HeadWithDate(64, 0, "2012:05:04 21:49:19");
    for (const bool across : {false, true}) {
        SCOPED_TRACE(across ? "across two file systems" : "on one file system");
        std::filesystem::remove_all(Path("result"));
        if (across && !LinkToAnotherFileSystem("result")) {
            GTEST_SKIP() << "no second file system here";
        }
        Write("in/MVI_0005.THM", date);
        const ExifData video = Record("in/MVI_0005.AVI", "video bytes", true);
        const auto before = platform::IdentityOf(video.FileName);
        ASSERT_TRUE(before);
        {
            Placement placement(m_settings, nullptr, false);
            ASSERT_EQ(placement.PlaceAndCopy(video, Path("result")).Kind, PlacementKind::Copied);
            // A renamed source is gone at once; a copied one waits for the flush.
            EXPECT_EQ(platform::Exists(video.FileName), across);
        }
        const auto after = platform::IdentityOf(Path("result/video/2012/05/MVI_0005.AVI"));
        ASSERT_TRUE(after);
        EXPECT_EQ(after->SameFileAs(*before), !across);
        EXPECT_EQ(Read(Path("result/video/2012/05/MVI_0005.THM")), date);
        EXPECT_FALSE(platform::Exists(video.FileName));
        EXPECT_FALSE(platform::Exists(video.ThumbFileName()));
    }
}

TEST_F(PlacementTest, AVideoWhoseCompanionCannotBeCopiedKeepsBothSources) {
    if (!LinkToAnotherFileSystem("result")) {
        GTEST_SKIP() << "no second file system here";
    }
    Configure([](SettingsValues& v) { v.DeleteOriginalFile = true; });
    Write("in/MVI_0002.THM", HeadWithDate(80, 0, "2012:05:04 21:49:19"));
    const ExifData video = Record("in/MVI_0002.AVI", "video bytes", true);
    ASSERT_EQ(::chmod(video.ThumbFileName().c_str(), 0), 0);
    PlacementResult result;
    {
        test::WithoutFilePowers asAnyUser;
        result = Place(video);
    }
    EXPECT_EQ(result.Kind, PlacementKind::Failed);
    EXPECT_NE(result.Error.find(video.ThumbFileName()), std::string::npos) << result.Error;
    EXPECT_TRUE(platform::Exists(video.FileName));
    EXPECT_TRUE(platform::Exists(video.ThumbFileName()));
}

// A video found already in place has its companion put beside it; where another video's
// companion holds that name, the pair is a different pair and takes the next name free for both.
TEST_F(PlacementTest, AVideoFoundInPlaceGoesOnlyWithItsCompanion) {
    Configure([](SettingsValues& v) { v.DeleteOriginalFile = true; });
    const std::string thumb = HeadWithDate(80, 0, "2012:05:04 21:49:19");
    Write("in/a/MVI_0003.THM", thumb);
    Write("in/b/MVI_0003.THM", thumb);
    const ExifData alone = Record("in/a/MVI_0003.AVI", "video bytes", true);
    const ExifData clash = Record("in/b/MVI_0003.AVI", "video bytes", true);
    Write("result/video/2012/05/MVI_0003.AVI", "video bytes");  // the video is in place

    EXPECT_EQ(Place(alone).Kind, PlacementKind::AlreadyThere);
    EXPECT_EQ(Read(Path("result/video/2012/05/MVI_0003.THM")), thumb);
    EXPECT_FALSE(platform::Exists(alone.FileName));
    EXPECT_FALSE(platform::Exists(alone.ThumbFileName()));

    Write("result/video/2012/05/MVI_0003.THM", "another video's thumbnail");
    const PlacementResult result = Place(clash);
    EXPECT_EQ(result.Kind, PlacementKind::Copied);
    EXPECT_EQ(result.Destination, Path("result/video/2012/05/MVI_4.AVI"));
    EXPECT_EQ(Read(Path("result/video/2012/05/MVI_4.THM")), thumb);
    EXPECT_EQ(Read(Path("result/video/2012/05/MVI_0003.THM")), "another video's thumbnail");
    EXPECT_FALSE(platform::Exists(clash.FileName));
    EXPECT_FALSE(platform::Exists(clash.ThumbFileName()));
}

// A level list of any length is handled in time linear in it: a destination beyond the longest
// path the system takes fails that file with its reason, before any folder is made, while a
// long list that fits still works.
TEST_F(PlacementTest, AnEndlessLevelListFailsTheFileNotTheJob) {
    Configure([](SettingsValues& v) { v.Levels.assign(30000, "$YYYY"); });
    const ExifData photo = Record("in/IMG.JPG", HeadWithDate(40, 0, "2012:05:04 21:49:19"));
    const PlacementResult result = Place(photo);
    EXPECT_EQ(result.Kind, PlacementKind::Failed);
    EXPECT_NE(result.Error.find("longer than"), std::string::npos) << result.Error;
    EXPECT_FALSE(platform::Exists(Path("result/2012")));

    Configure([](SettingsValues& v) { v.Levels.assign(600, "$MM"); });
    const PlacementResult deep = Place(photo);
    EXPECT_EQ(deep.Kind, PlacementKind::Copied) << deep.Error;
    EXPECT_EQ(Read(deep.Destination), Read(photo.FileName));
}

// A small file system to fill needs a memory file system mounted: Linux only.
#ifndef _WIN32

TEST_F(PlacementTest, AFullDiskKeepsEverySource) {
    const std::string result = MakeFolder("result");
    if (::mount("tessavo-test", result.c_str(), "tmpfs", 0, "size=256k") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    }
    Configure([](SettingsValues& v) { v.DeleteOriginalFile = true; });
    std::vector<ExifData> photos;
    for (int i = 0; i < 6; ++i) {
        photos.push_back(
            Record("in/IMG_" + std::to_string(i) + ".JPG",
                   HeadWithDate(100 * 1024, 0, "2012:05:04 21:49:19") + std::to_string(i)));
    }
    int failed = 0;
    for (const ExifData& photo : photos) {
        const PlacementResult placed = Place(photo);
        if (placed.Kind == PlacementKind::Failed) {
            ++failed;
            EXPECT_FALSE(platform::Exists(placed.Destination));
            EXPECT_TRUE(platform::Exists(photo.FileName));
        } else {
            EXPECT_EQ(placed.Kind, PlacementKind::Copied);
            EXPECT_EQ(Read(placed.Destination).size(), photo.FileSize);
        }
    }
    EXPECT_GT(failed, 0);
    ::umount2(result.c_str(), MNT_DETACH);
}

#endif

/// The whole job over a tree, with deletion on: the cases where a source and its destination
/// may be one file.
class DeletionJobTest : public test::TestTree {
protected:
    struct Host : SortHost {
        std::vector<std::string> Sources;
        std::string Result;
        std::vector<std::string> Messages;
        std::size_t SourceCount() override { return Sources.size(); }
        std::optional<std::string> SourceItem(std::size_t i) override {
            return i < Sources.size() ? std::optional(Sources[i]) : std::nullopt;
        }
        std::string ResultDirectory() override { return Result; }
        void ShowProgress(int, int, const std::string&, std::uint64_t,
                          const std::string&) override {}
        void ShowMessage(const std::string& text, MessageKind) override {
            Messages.push_back(text);
        }
        void ClearSourceList() override { Sources.clear(); }
        void OpenResultDirectory(const std::string&) override {}
    };

    /// Runs a job over `sources` into `result` and returns its final message.
    std::string RunJob(std::vector<std::string> sources, const std::string& result) {
        Host host;
        host.Sources = std::move(sources);
        host.Result = result;
        JobState state;
        Tessavo job(state, host, m_settings, nullptr);
        job.Execute();
        return host.Messages.empty() ? "" : host.Messages.back();
    }

    /// The contents of every regular file below the tree.
    std::multiset<std::string> AllContents() const {
        std::multiset<std::string> contents;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(test::FsPath(m_root))) {
            if (entry.is_regular_file() && !entry.is_symlink()) {
                contents.insert(Read(test::PathText(entry.path())));
            }
        }
        return contents;
    }

    Settings m_settings{[] {
        SettingsValues v;
        v.Levels = {"$YYYY"};
        v.UndefFileEdit = "unsorted";
        v.DeleteOriginalFile = true;
        return v;
    }()};
};

TEST_F(DeletionJobTest, ResultFolderInsideTheSourceFolderLosesNothing) {
    const std::string a = HeadWithDate(50, 0, "2012:05:04 21:49:19");
    const std::string b = HeadWithDate(60, 0, "2013:05:04 21:49:19");
    Write("photos/a.jpg", a);
    Write("photos/b.jpg", b);
    // A first run sorts into photos/sorted; a second run over the whole folder meets its own
    // result, whose files are their own destinations.
    EXPECT_EQ(RunJob({Path("photos/a.jpg"), Path("photos/b.jpg")}, Path("photos/sorted")),
              "Обработка завершена, найдено 0 дубликатов.");
    EXPECT_EQ(Read(Path("photos/sorted/2012/a.jpg")), a);
    std::vector<std::string> again;
    platform::ScanFolder(Path("photos"), again);
    EXPECT_EQ(RunJob(again, Path("photos/sorted")), "Обработка завершена, найдено 0 дубликатов.");
    EXPECT_EQ(Read(Path("photos/sorted/2012/a.jpg")), a);
    EXPECT_EQ(Read(Path("photos/sorted/2013/b.jpg")), b);
}

TEST_F(DeletionJobTest, HardAndSymbolicLinksToOnePhotoLoseNothing) {
    const std::string content = HeadWithDate(50, 0, "2012:05:04 21:49:19");
    const std::string photo = Write("in/photo.jpg", content);
    std::filesystem::create_hard_link(test::FsPath(photo), test::FsPath(Path("in/hard.jpg")));
    TESSAVO_MAKE_SYMLINK(photo, Path("in/soft.jpg"));
    // The same photo, also already in the result under its own name as a hard link.
    platform::CreateDirectories(Path("result/2012"));
    std::filesystem::create_hard_link(test::FsPath(photo),
                                      test::FsPath(Path("result/2012/soft.jpg")));

    RunJob({Path("in/soft.jpg"), Path("in/hard.jpg"), photo}, Path("result"));
    EXPECT_GE(AllContents().count(content), 1u);
    EXPECT_EQ(Read(Path("result/2012/soft.jpg")), content);
}

TEST_F(DeletionJobTest, TwoSpellingsOfOnePathAreOneFile) {
    const std::string content = HeadWithDate(50, 0, "2012:05:04 21:49:19");
    Write("result/2012/x.jpg", content);
    RunJob({Path("result/2012/../2012/./x.jpg")}, Path("result/"));
    EXPECT_EQ(Read(Path("result/2012/x.jpg")), content);
}

}  // namespace
}  // namespace tessavo
