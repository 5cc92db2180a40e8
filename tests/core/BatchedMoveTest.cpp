#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/PlacementFixture.h"
#include "core/TestTree.h"
#include "engine/JobJournal.h"
#include "engine/JournalFormat.h"
#include "engine/MoveBatch.h"
#include "engine/Placement.h"
#include "platform/FileSystem.h"

namespace tessavo {
namespace {

using test::HeadWithDate;

class MoveBatchTest : public test::TestTree {};

// However the renames are shared out between the threads, each ends as the one rename would:
// moved, refused because the name is taken (both files left as they were), or not made.
TEST_F(MoveBatchTest, EachRenameEndsAsItWouldAlone) {
    MoveBatch mover;
    for (const int count : {0, 1, 300, 7}) {
        SCOPED_TRACE(count);
        std::filesystem::remove_all(Path("in"));
        std::filesystem::remove_all(Path("out"));
        std::vector<BatchedMove> moves;
        std::vector<std::optional<platform::FileIdentity>> before;
        for (int i = 0; i < count; ++i) {
            const std::string name = std::to_string(i) + ".jpg";
            BatchedMove move;
            move.Source = Path("in/" + name);
            move.Destination = Path("out/" + name);
            if (i % 3 != 1) {
                Write("in/" + name, "photo " + std::to_string(i));
            }
            if (i % 3 == 2) {
                Write("out/" + name, "another photo");
            }
            before.push_back(platform::IdentityOf(move.Source));
            moves.push_back(std::move(move));
        }
        std::filesystem::create_directories(test::FsPath(Path("out")));
        mover.CarryOut(moves);
        for (int i = 0; i < count; ++i) {
            const BatchedMove& move = moves[static_cast<std::size_t>(i)];
            SCOPED_TRACE(move.Source);
            switch (i % 3) {
                case 0:
                    ASSERT_EQ(move.Status, platform::MoveStatus::Moved);
                    EXPECT_FALSE(platform::Exists(move.Source));
                    EXPECT_EQ(Read(move.Destination), "photo " + std::to_string(i));
                    EXPECT_TRUE(move.Moved.SameFileAs(*before[static_cast<std::size_t>(i)]));
                    break;
                case 1:
                    EXPECT_EQ(move.Status, platform::MoveStatus::NotMoved);
                    EXPECT_FALSE(move.Error.empty());
                    EXPECT_FALSE(platform::Exists(move.Destination));
                    break;
                default:
                    EXPECT_EQ(move.Status, platform::MoveStatus::NameTaken);
                    EXPECT_EQ(Read(move.Source), "photo " + std::to_string(i));
                    EXPECT_EQ(Read(move.Destination), "another photo");
            }
        }
    }
}

class BatchedPlacementTest : public test::PlacementTest {
protected:
    /// What a placement handed over, in the order it did.
    struct Handed {
        std::string Source;
        PlacementResult Result;
    };

    Placement::PlacedFunction Collect(std::vector<Handed>& handed) {
        return [&handed](std::span<const ExifData* const> records,
                         std::vector<PlacementResult> results) {
            for (std::size_t i = 0; i < records.size(); ++i) {
                handed.push_back({records[i]->FileName, results[i]});
            }
        };
    }
};

// The moves of a job wait in a batch, while the groups that cannot wait (a video with its
// companion) are placed at once; the results still come in the order the groups were placed.
// Where the result lies on another file system, the batch's renames fail and each file is
// copied to the same name instead, its source deleted once the copy is flushed and verified.
TEST_F(BatchedPlacementTest, ResultsComeInTheOrderPlacedAndEachFileWhereItWouldGoAtOnce) {
    Configure([](SettingsValues& v) { v.DeleteOriginalFile = true; });
    const std::string may = HeadWithDate(64, 0, "2012:05:04 21:49:19");
    const std::string june = HeadWithDate(64, 1, "2012:06:01 08:00:00");
    for (const bool across : {false, true}) {
        SCOPED_TRACE(across ? "across two file systems" : "on one file system");
        std::filesystem::remove_all(Path("result"));
        std::filesystem::remove_all(Path("in"));
        if (across && !LinkToAnotherFileSystem("result")) {
            GTEST_SKIP() << "no second file system here";
        }
        const ExifData first = Record("in/a/IMG.JPG", may);
        const ExifData second = Record("in/b/IMG.JPG", may + "other bytes");
        // Its own name is the name the second file was numbered to: taken, though not yet.
        const ExifData third = Record("in/c/IMG_1.JPG", may + "third bytes");
        Write("in/MVI_0005.THM", june);
        const ExifData video = Record("in/MVI_0005.AVI", "video bytes", true);
        const ExifData last = Record("in/d/IMG.JPG", june);
        std::vector<Handed> handed;
        const std::string journalPath = Path(across ? "across.journal" : "one.journal");
        std::unique_ptr<JobJournal> journal = JobJournal::Create(journalPath, "job", nullptr);
        ASSERT_TRUE(journal);
        {
            Placement placement(m_settings, nullptr, false);
            placement.SetJournal(journal.get());
            for (const ExifData* record : {&first, &second, &third, &video, &last}) {
                const ExifData* const group[] = {record};
                placement.PlaceGroupThen(group, Path("result"), Collect(handed));
            }
            EXPECT_TRUE(handed.empty());
            EXPECT_TRUE(platform::Exists(first.FileName));  // its move waits in the batch
            placement.FlushMoves();
            placement.FinishDeletions();
        }
        struct Expected {
            const ExifData* Record;
            const char* Destination;
            std::string Bytes;
        };
        const Expected expected[] = {
            {&first, "result/2012/05/IMG.JPG", may},
            {&second, "result/2012/05/IMG_1.JPG", may + "other bytes"},
            {&third, "result/2012/05/IMG_2.JPG", may + "third bytes"},
            {&video, "result/video/2012/06/MVI_0005.AVI", "video bytes"},
            {&last, "result/2012/06/IMG.JPG", june},
        };
        ASSERT_EQ(handed.size(), std::size(expected));
        for (std::size_t i = 0; i < handed.size(); ++i) {
            SCOPED_TRACE(expected[i].Destination);
            EXPECT_EQ(handed[i].Source, expected[i].Record->FileName);
            EXPECT_EQ(handed[i].Result.Kind, PlacementKind::Copied);
            EXPECT_EQ(handed[i].Result.Destination, Path(expected[i].Destination));
            EXPECT_EQ(Read(Path(expected[i].Destination)), expected[i].Bytes);
            EXPECT_FALSE(platform::Exists(expected[i].Record->FileName));
        }
        EXPECT_EQ(Read(Path("result/video/2012/06/MVI_0005.THM")), june);

        // Each destination was announced once, and every announced change was made: no name was
        // chosen twice while its move waited.
        journal.reset();
        const std::optional<journal::Contents> lines = journal::ReadJournal(journalPath, nullptr);
        ASSERT_TRUE(lines);
        std::map<std::string, int> announced;
        for (const journal::Line& line : lines->Lines) {
            EXPECT_NE(line.Kind.rfind("not-", 0), 0u) << line.Kind << " " << line.Fields[0];
            if (line.Kind == "move") {
                ++announced[line.Fields.at(1)];
            }
        }
        EXPECT_EQ(announced.size(), 6u);  // five files and the video's companion
        for (const auto& [destination, times] : announced) {
            EXPECT_EQ(times, 1) << destination;
        }
    }
}

// A file that another program puts at a name after the job chose it for a move in the batch
// is never replaced: it is looked at as any taken name, as holding these very bytes or not.
TEST_F(BatchedPlacementTest, ANameTakenBeforeTheBatchIsCarriedOutIsNeverReplaced) {
    Configure([](SettingsValues& v) { v.DeleteOriginalFile = true; });
    const std::string photo = HeadWithDate(64, 0, "2012:05:04 21:49:19");
    struct Case {
        const char* name;
        std::string stranger;
        PlacementKind kind;
        const char* destination;
    };
    const Case cases[] = {
        {"different bytes", "a stranger's photo", PlacementKind::Copied,
         "result/2012/05/IMG_1.JPG"},
        {"the same bytes", photo, PlacementKind::AlreadyThere, "result/2012/05/IMG.JPG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Path("result"));
        const ExifData record = Record("in/IMG.JPG", photo);
        std::vector<Handed> handed;
        {
            Placement placement(m_settings, nullptr, false);
            const ExifData* const group[] = {&record};
            placement.PlaceGroupThen(group, Path("result"), Collect(handed));
            Write("result/2012/05/IMG.JPG", c.stranger);
            placement.FlushMoves();
            placement.FinishDeletions();
        }
        ASSERT_EQ(handed.size(), 1u);
        EXPECT_EQ(handed[0].Result.Kind, c.kind);
        EXPECT_EQ(handed[0].Result.Destination, Path(c.destination));
        EXPECT_EQ(Read(Path("result/2012/05/IMG.JPG")), c.stranger);
        EXPECT_EQ(Read(Path(c.destination)), c.kind == PlacementKind::Copied ? photo : c.stranger);
        EXPECT_FALSE(platform::Exists(record.FileName));
    }
}

}  // namespace
}  // namespace tessavo
