#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/RecordingHost.h"
#include "core/TestTree.h"
#include "engine/JobJournal.h"
#include "engine/JournalFormat.h"
#include "engine/Tessavo.h"
#include "engine/Undo.h"
#include "platform/FileSystem.h"
#include "settings/Settings.h"

namespace tessavo {
namespace {

namespace fs = std::filesystem;

/// The paths of the journal's "source" lines, in order.
std::vector<std::string> SourcesIn(const journal::Contents& contents) {
    std::vector<std::string> sources;
    for (const journal::Line& line : contents.Lines) {
        if (line.Kind == "source") {
            sources.push_back(line.Fields[0]);
        }
    }
    return sources;
}

TEST(JournalFormatTest, AnyPathSurvivesTheTripAndDamagedLinesAreToldNotFatal) {
    const fs::path folder =
        fs::temp_directory_path() / ("journal-format-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string path = (folder / "j.tsv").string();
    const std::vector<std::string> awkward = {
        "plain/IMG_0001.JPG", "tab\there", "new\nline", "back\\slash\\t", "cr\r", "\xff\xfe bytes",
    };
    {
        std::string error;
        auto journal = JobJournal::Create(path, "job", &error);
        ASSERT_TRUE(journal) << error;
        for (const std::string& name : awkward) {
            journal->Add("source", {name});
        }
        journal->Add("duplicate", {"a", "b"});
    }
    // Damage: an unknown kind, a wrong field count, a broken escape, a last line cut short.
    std::ofstream(path, std::ios::app) << "frobnicate\tx\n"
                                       << "copy\tonly-one\n"
                                       << "source\tbad\\q\n"
                                       << "source\tcut";
    std::string error;
    const auto contents = journal::ReadJournal(path, &error);
    ASSERT_TRUE(contents) << error;
    EXPECT_EQ(contents->Kind, "job");
    EXPECT_EQ(SourcesIn(*contents), awkward);
    ASSERT_EQ(contents->Problems.size(), 4u);
    EXPECT_NE(contents->Problems[0].find("line 9: an unknown kind"), std::string::npos);
    EXPECT_NE(contents->Problems[1].find("line 10: a line of copy with 1 fields"),
              std::string::npos);
    EXPECT_NE(contents->Problems[2].find("line 11: a broken escape"), std::string::npos);
    EXPECT_NE(contents->Problems[3].find("line 12: cut short"), std::string::npos);
    // A journal is never written over: a second one at that path is refused.
    EXPECT_FALSE(JobJournal::Create(path, "job", &error));
    fs::remove_all(folder);
}

TEST(JournalFormatTest, AJournalOfManyMegabytesIsReadLineByLine) {
    // Lines across the reader's chunks, and lines longer than any a job writes (a file that is
    // no journal), one far longer and one just longer than a chunk, passed over without losing
    // the lines after them.
    const fs::path folder =
        fs::temp_directory_path() / ("journal-long-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string path = (folder / "j.tsv").string();
    std::vector<std::string> written;
    {
        std::string error;
        auto journal = JobJournal::Create(path, "job", &error);
        ASSERT_TRUE(journal) << error;
        for (int i = 0; i < 30000; ++i) {
            written.push_back("photos/" + std::string(i % 97, 'x') + "/IMG_" + std::to_string(i));
            journal->Add("source", {written.back()});
        }
    }
    std::ofstream(path, std::ios::app | std::ios::binary)
        << "source\t" << std::string(3 << 20, 'y') << "\n"
        << "source\t" << std::string((1 << 20) + 100, 'z') << "\n"
        << "source\tafter\n";
    written.push_back("after");
    std::string error;
    const auto contents = journal::ReadJournal(path, &error);
    ASSERT_TRUE(contents) << error;
    ASSERT_GT(fs::file_size(folder / "j.tsv"), 4u << 20);
    EXPECT_EQ(SourcesIn(*contents), written);
    ASSERT_EQ(contents->Problems.size(), 2u);
    EXPECT_NE(contents->Problems[0].find("line 30002: too long"), std::string::npos)
        << contents->Problems[0];
    EXPECT_NE(contents->Problems[1].find("line 30003: too long"), std::string::npos)
        << contents->Problems[1];
    fs::remove_all(folder);
}

TEST(UndoPlanTest, EachOutcomeFindsTheLatestAnnouncementOfItsDestinationHoweverFarBack) {
    // Outcomes written long after their announcements (beyond the recent ones looked through
    // first), a destination announced again, and outcomes that match no announcement.
    const fs::path folder = fs::temp_directory_path() / ("undo-plan-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string path = (folder / "j.tsv").string();
    const auto identity = [](int i) { return "\t10\t1.000000000\t1\t" + std::to_string(i + 1); };
    std::string text = "journal\ttessavo-journal\t1\tjob\nworking\t/photos\n";
    for (int i = 0; i < 600; ++i) {
        text += "copy\ts" + std::to_string(i) + "\tout/d" + std::to_string(i) + "\n";
    }
    text += "copy\tagain\tout/d0\n";
    for (int i = 1; i < 600; ++i) {
        text +=
            "copied\ts" + std::to_string(i) + "\tout/d" + std::to_string(i) + identity(i) + "\n";
    }
    text += "copied\ts0\tout/d0" + identity(0) + "\n";         // the earlier announcement's
    text += "copied\tagain\tout/d0" + identity(0) + "\n";      // the latest one's
    text += "copied\ts7\tout/elsewhere" + identity(7) + "\n";  // never announced
    std::ofstream(path, std::ios::binary) << text;
    std::string error;
    const std::optional<UndoPlan> plan = UndoPlan::Read(path, &error);
    ASSERT_TRUE(plan) << error;
    ASSERT_EQ(plan->Problems().size(), 2u);
    EXPECT_NE(plan->Problems()[0].find("line 1203: copied without its announcement"),
              std::string::npos)
        << plan->Problems()[0];
    EXPECT_NE(plan->Problems()[1].find("line 1205: copied without its announcement"),
              std::string::npos)
        << plan->Problems()[1];
    fs::remove_all(folder);
}

/// Sort jobs with a journal, and their undo, on real files.
class UndoTest : public test::TestTree {
protected:
    void SetUp() override {
        TestTree::SetUp();
        m_host.Result = Path("result");
        // Below a folder whose name has letters beyond any single-byte code page, as a
        // Windows user's profile may.
        m_journal = Path("state/журналы/job.tsv");
    }

    /// A small library: dated photos in two folders, an undated one, a duplicate, a video with
    /// its companion, an edit file; each with an old modification time.
    void MakeLibrary() {
        const std::map<std::string, std::string> files = {
            {"src/DCIM/IMG_0001.JPG", "\xff\xd8 2012:05:04 21:49:19 one"},
            {"src/DCIM/IMG_0001.xmp", "<x:xmpmeta> edit of one"},
            {"src/DCIM/IMG_0002.JPG", "\xff\xd8 2011:12:31 23:59:59 two"},
            {"src/Holiday/beach.jpg", "\xff\xd8 2010:07:14 10:00:00 beach"},
            {"src/Holiday/copy of beach.jpg", "\xff\xd8 2010:07:14 10:00:00 beach"},
            {"src/scans/scan.jpg", "no date inside"},
            {"src/DCIM/MVI_0003.AVI", "RIFF video bytes"},
            {"src/DCIM/MVI_0003.THM", "\xff\xd8 2012:05:05 10:00:00 thumb"},
        };
        std::int64_t time = 1300000000;
        for (const auto& [relative, content] : files) {
            const std::string path = Write(relative, content);
            SetTimes(path, time, time);
            time += 86400;
        }
        m_host.Sources = {Path("src")};
    }

    /// Every file below `relative`, with its content and modification time.
    std::map<std::string, std::string> StateOf(const std::string& relative) const {
        std::map<std::string, std::string> state;
        const fs::path root = test::FsPath(Path(relative));
        if (!fs::exists(root)) {
            return state;
        }
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file() || entry.path().filename() == ".tessavo.lock") {
                continue;
            }
            const std::string path = test::PathText(entry.path());
            platform::FileStatus status;
            platform::StatPath(path, status);
            state[path.substr(Path(relative).size() + 1)] =
                Read(path) + "@" + std::to_string(status.Modification.tv_sec) + "." +
                std::to_string(status.Modification.tv_nsec);
        }
        return state;
    }

    void Sort(bool deleting) {
        m_settings.Update([&](SettingsValues& v) {
            v.DeleteOriginalFile = deleting;
            v.UndefFileBox = true;
        });
        // The host names the files of the folder, as the front ends do.
        std::vector<std::string> listed;
        for (const auto& entry : fs::recursive_directory_iterator(test::FsPath(Path("src")))) {
            if (entry.is_regular_file() && entry.path().extension() != ".THM" &&
                entry.path().extension() != ".xmp") {
                listed.push_back(test::PathText(entry.path()));
            }
        }
        std::sort(listed.begin(), listed.end());
        m_host.Sources = listed;
        JobState state;
        Tessavo job(state, m_host, m_settings, nullptr);
        job.SetJournal(m_journal, Path("state/settings.ini"));
        job.Execute();
        ASSERT_EQ(job.Result(), Tessavo::Outcome::Completed);
        ASSERT_EQ(job.JournalWritten(), m_journal);
    }

    UndoReport Undo(const std::string& undoJournal = {}) {
        std::string error;
        const std::optional<UndoPlan> plan = UndoPlan::Read(m_journal, &error);
        EXPECT_TRUE(plan) << error;
        if (!plan) {
            return {};
        }
        std::unique_ptr<JobJournal> journal;
        if (!undoJournal.empty()) {
            journal = JobJournal::Create(undoJournal, "undo", &error);
        }
        m_problems = plan->Problems();
        m_progress.clear();
        return CarryOutUndo(*plan, journal.get(), nullptr,
                            [&](std::size_t done, std::size_t total, const std::string& path) {
                                m_progress.push_back({done, total, path});
                            });
    }

    /// The progress the last undo told: one step for each file it looked at, counted up to a
    /// total known from the start.
    void ExpectSteadyProgress() const {
        ASSERT_FALSE(m_progress.empty());
        for (std::size_t i = 0; i < m_progress.size(); ++i) {
            EXPECT_EQ(m_progress[i].Done, i + 1);
            EXPECT_EQ(m_progress[i].Total, m_progress.size());
            EXPECT_FALSE(m_progress[i].Path.empty());
        }
    }

    /// The result's files, by name.
    std::vector<std::string> ResultFiles() const {
        std::vector<std::string> names;
        for (const auto& [name, state] : StateOf("result")) {
            names.push_back(name);
        }
        return names;
    }

    test::RecordingHost m_host;
    Settings m_settings;
    std::string m_journal;
    std::vector<std::string> m_problems;
    struct Step {
        std::size_t Done;
        std::size_t Total;
        std::string Path;
    };
    std::vector<Step> m_progress;
};

TEST_F(UndoTest, EverySourceComesBackAsItWasAndNoResultFileStays) {
    // Moved by renaming (one file system), and copied then deleted (the result elsewhere).
    for (const bool otherFileSystem : {false, true}) {
        SCOPED_TRACE(otherFileSystem ? "copied and deleted" : "moved");
        fs::remove_all(Path("src"));
        fs::remove_all(Path("result"));
        fs::remove_all(Path("state"));
        MakeLibrary();
        if (otherFileSystem && !LinkToAnotherFileSystem("result")) {
            GTEST_SKIP() << "no second file system here";
        }
        const auto before = StateOf("src");
        Sort(true);
        ASSERT_LT(StateOf("src").size(), before.size());  // the sources went
        const UndoReport report = Undo(Path("state/journals/undo.tsv"));
        EXPECT_TRUE(report.Left.empty());
        EXPECT_TRUE(m_problems.empty());
        EXPECT_EQ(StateOf("src"), before);
        EXPECT_TRUE(ResultFiles().empty());
        ExpectSteadyProgress();
        // Run again, it finds nothing left to do.
        const UndoReport again = Undo();
        EXPECT_EQ(again.Restored + again.Removed + again.Left.size(), 0u);
        EXPECT_EQ(StateOf("src"), before);
    }
}

// A source whose bytes the result already held, written there at another time, is deleted as
// found in place; the undo copies it back from that file and gives it its own time again.
TEST_F(UndoTest, ASourceFoundInPlaceComesBackWithItsOwnTime) {
    MakeLibrary();
    const std::string there = Write("result/IMG_0002.JPG", "\xff\xd8 2011:12:31 23:59:59 two");
    SetTimes(there, 1600000000, 1600000000);
    const auto before = StateOf("src");
    const auto resultBefore = StateOf("result");
    Sort(true);
    ASSERT_FALSE(fs::exists(test::FsPath(Path("src/DCIM/IMG_0002.JPG"))));
    const UndoReport report = Undo();
    EXPECT_TRUE(report.Left.empty());
    EXPECT_TRUE(m_problems.empty()) << (m_problems.empty() ? "" : m_problems.front());
    EXPECT_EQ(StateOf("src"), before);
    EXPECT_EQ(StateOf("result"), resultBefore);  // the file found there stays, and only it
}

TEST_F(UndoTest, WithoutDeletionOnlyTheCopiesAndTheFoldersMadeForThemGo) {
    MakeLibrary();
    MakeFolder("result/mine");
    Write("result/mine/note.txt", "the user's own file");
    const auto before = StateOf("src");
    Sort(false);
    ASSERT_GT(ResultFiles().size(), 1u);
    const UndoReport report = Undo();
    EXPECT_TRUE(report.Left.empty());
    EXPECT_EQ(StateOf("src"), before);
    EXPECT_EQ(ResultFiles(), std::vector<std::string>{"mine/note.txt"});
    EXPECT_GT(report.FoldersRemoved, 0u);
    EXPECT_TRUE(fs::exists(Path("result/mine")));
}

TEST_F(UndoTest, AResultFileEditedOrDeletedSinceIsLeftAndTold) {
    TESSAVO_SKIP_ON_WINDOWS("no second volume is known to be here");
    MakeLibrary();
    ASSERT_TRUE(LinkToAnotherFileSystem("result"));  // copied, then the sources deleted
    const auto before = StateOf("src");
    Sort(true);
    const std::vector<std::string> results = ResultFiles();
    ASSERT_GE(results.size(), 3u);
    // One photo edited by the user, another deleted.
    std::vector<std::string> photos;
    std::copy_if(results.begin(), results.end(), std::back_inserter(photos),
                 [](const std::string& name) { return name.ends_with(".JPG"); });
    ASSERT_GE(photos.size(), 2u);
    const std::string edited = photos[0];
    const std::string deleted = photos[1];
    const std::string editedPath = Path("result/" + edited);
    const std::string editedContent = "edited by the user";
    { std::ofstream(editedPath, std::ios::trunc) << editedContent; }
    fs::remove(Path("result/" + deleted));

    const UndoReport report = Undo();
    // The edited file stays; it and the two sources whose only copies changed are told of.
    EXPECT_EQ(Read(editedPath), editedContent);
    std::vector<std::string> left;
    for (const auto& [path, reason] : report.Left) {
        left.push_back(path + ": " + reason.substr(0, reason.find(':')));
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left.size(), 3u);
    EXPECT_NE(std::find(left.begin(), left.end(), editedPath + ": kept"), left.end());
    EXPECT_EQ(
        std::count_if(left.begin(), left.end(),
                      [](const std::string& line) { return line.ends_with(": not restorable"); }),
        2);
    // Everything else is as it was.
    auto after = StateOf("src");
    EXPECT_EQ(after.size(), before.size() - 2);
    for (const auto& [name, state] : after) {
        EXPECT_EQ(state, before.at(name)) << name;
    }
    EXPECT_EQ(ResultFiles(), std::vector<std::string>{edited});
}

TEST_F(UndoTest, CopiesGoOnSeveralThreadsAndADestinationAnnouncedTwiceIsNoFailure) {
    // Enough copies for every removing thread. Every other destination is announced a second
    // time, just before its own announcement, for a twin of its source: the twin has the same
    // bytes, so both announcements find the copy theirs, and side by side one would compare it
    // while the other removes it.
    constexpr int Photos = 48;
    for (int i = 0; i < Photos; ++i) {
        const std::string name = "IMG_" + std::to_string(1000 + i) + ".JPG";
        const std::string content = "\xff\xd8 2012:05:" + std::to_string(10 + i % 20) +
                                    " 10:00:00 photo " + std::to_string(i);
        Write("src/many/" + name, content);
        if (i % 2 == 0) {
            Write("src/twins/" + name, content);
        }
    }
    const auto before = StateOf("src");
    Sort(false);
    ASSERT_EQ(ResultFiles().size(), static_cast<std::size_t>(Photos));
    std::string twice;
    std::istringstream lines(Read(m_journal));
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("copy\t")) {
            std::string twin = line;
            twin.replace(twin.find("/many/"), 6, "/twins/");
            const std::string twinSource = twin.substr(5, twin.find('\t', 5) - 5);
            if (fs::exists(test::FsPath(twinSource))) {
                twice += twin + "\n";
            }
        }
        twice += line + "\n";
    }
    { std::ofstream(test::FsPath(m_journal), std::ios::binary | std::ios::trunc) << twice; }

    const UndoReport report = Undo();
    EXPECT_TRUE(m_problems.empty());
    for (const auto& [path, reason] : report.Left) {
        ADD_FAILURE() << path << ": " << reason;
    }
    EXPECT_EQ(report.Removed, static_cast<std::size_t>(Photos));
    EXPECT_TRUE(ResultFiles().empty());
    EXPECT_EQ(StateOf("src"), before);
    ExpectSteadyProgress();
}

TEST_F(UndoTest, CopiesThatRelyOnEachOtherKeepOneOfEachPhoto) {
    // Two journals joined into one: the first job copied each photo from src to result (and
    // deleted its source), the second copied it back from result to src. Each copy's source is
    // the other's copy: side by side, both could be compared before either went, and both go.
    // The second job may have named the two folders otherwise, through linked folders, so that
    // only the files themselves show the chain.
    TESSAVO_SKIP_ON_WINDOWS("linked folders need rights a test does not have there");
    constexpr int Photos = 32;
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "through linked folders" : "the same paths");
        fs::remove_all(Path("src"));
        fs::remove_all(Path("result"));
        MakeFolder("src");
        MakeFolder("result");
        const std::string back = linked ? "src-link" : "src";
        const std::string from = linked ? "result-link" : "result";
        if (linked && !fs::exists(test::FsPath(Path(back)))) {
            fs::create_directory_symlink(test::FsPath(Path("src")), test::FsPath(Path(back)));
            fs::create_directory_symlink(test::FsPath(Path("result")), test::FsPath(Path(from)));
        }
        fs::remove(test::FsPath(m_journal));
        std::string error;
        std::unique_ptr<JobJournal> joined = JobJournal::Create(m_journal, "job", &error);
        ASSERT_TRUE(joined) << error;
        std::vector<std::string> contents;
        for (int i = 0; i < Photos; ++i) {
            contents.push_back(std::string(64 * 1024, static_cast<char>('a' + i % 26)) +
                               std::to_string(i));
            const std::string name = "p" + std::to_string(i) + ".jpg";
            const std::string source = Write("src/" + name, contents.back());
            const std::string copy = Write("result/" + name, contents.back());
            joined->Add("copy", {source, copy});
            joined->AddWithIdentity("copied", source, copy, *platform::IdentityOf(copy));
            joined->AddWithIdentity("delete", source, copy, *platform::IdentityOf(copy));
            const std::string copyBack = Path(back + "/" + name);
            joined->Add("copy", {Path(from + "/" + name), copyBack});
            joined->AddWithIdentity("copied", Path(from + "/" + name), copyBack,
                                    *platform::IdentityOf(copyBack));
        }
        joined->Sync();
        joined.reset();

        const UndoReport report = Undo();
        EXPECT_EQ(report.Removed, static_cast<std::size_t>(Photos));
        EXPECT_EQ(report.Left.size(), static_cast<std::size_t>(Photos));
        for (int i = 0; i < Photos; ++i) {
            const std::string name = "p" + std::to_string(i) + ".jpg";
            const std::string inSource = Path("src/" + name);
            const std::string inResult = Path("result/" + name);
            const bool keptInSource = fs::exists(test::FsPath(inSource));
            EXPECT_NE(keptInSource, fs::exists(test::FsPath(inResult))) << name;
            EXPECT_EQ(Read(keptInSource ? inSource : inResult), contents[i]) << name;
        }
    }
}

TEST_F(UndoTest, AFileMovedTwiceGoesBackToTheFirstSourceOfTheJournal) {
    // Two journals joined into one: two jobs moved a photo to one destination (the first move
    // was undone by hand in between). Moves go back on several threads, but the two moves of
    // one destination go in the journal's order, so the first job's source gets the file.
    constexpr int Photos = 32;
    MakeFolder("src");
    MakeFolder("result");
    std::string error;
    std::unique_ptr<JobJournal> joined = JobJournal::Create(m_journal, "job", &error);
    ASSERT_TRUE(joined) << error;
    for (int i = 0; i < Photos; ++i) {
        const std::string name = "p" + std::to_string(i) + ".jpg";
        const std::string moved = Write("result/" + name, "photo " + std::to_string(i));
        for (const std::string& source : {Path("src/first-" + name), Path("src/second-" + name)}) {
            joined->Add("move", {source, moved});
            joined->AddWithIdentity("moved", source, moved, *platform::IdentityOf(moved));
        }
    }
    joined->Sync();
    joined.reset();

    const UndoReport report = Undo();
    for (const auto& [path, reason] : report.Left) {
        ADD_FAILURE() << path << ": " << reason;
    }
    EXPECT_EQ(report.Restored, static_cast<std::size_t>(Photos));
    for (int i = 0; i < Photos; ++i) {
        const std::string name = "p" + std::to_string(i) + ".jpg";
        EXPECT_EQ(Read(Path("src/first-" + name)), "photo " + std::to_string(i));
        EXPECT_FALSE(fs::exists(test::FsPath(Path("src/second-" + name)))) << name;
    }
    EXPECT_TRUE(ResultFiles().empty());
}

TEST_F(UndoTest, ADamagedJournalIsUndoneAsFarAsItCanBeRead) {
    MakeLibrary();
    Sort(false);
    const std::size_t copies = ResultFiles().size();
    // The journal cut in the middle of a line, past its first announced copy.
    std::string text = Read(m_journal);
    const std::size_t second = text.find("\ncopy\t", text.find("\ncopied\t"));
    ASSERT_NE(second, std::string::npos);
    text.resize(second + 8);
    { std::ofstream(test::FsPath(m_journal), std::ios::binary | std::ios::trunc) << text; }
    const UndoReport report = Undo();
    ASSERT_EQ(m_problems.size(), 1u);
    EXPECT_NE(m_problems[0].find("cut short"), std::string::npos);
    EXPECT_GE(report.Removed, 1u);
    EXPECT_EQ(ResultFiles().size(), copies - report.Removed);
    EXPECT_TRUE(report.Left.empty());
}

TEST_F(UndoTest, OnlyTheJournalOfASortIsUndone) {
    std::string error;
    const std::string undoJournal = Path("undo.tsv");
    ASSERT_TRUE(JobJournal::Create(undoJournal, "undo", &error));
    EXPECT_FALSE(UndoPlan::Read(undoJournal, &error));
    EXPECT_NE(error.find("the journal of an undo"), std::string::npos);
    Write("other.txt", "not a journal\n");
    EXPECT_FALSE(UndoPlan::Read(Path("other.txt"), &error));
    EXPECT_FALSE(UndoPlan::Read(Path("missing.tsv"), &error));
}

TEST(JournalFilesTest, TheNewestJobJournalIsFoundAmongUndoJournals) {
    const fs::path folder =
        fs::temp_directory_path() / ("journal-files-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const char* name :
         {"2024-05-04_21-49-19.tsv", "2024-05-04_21-49-19_2.tsv", "2024-05-04_21-49-19_10.tsv",
          "2024-05-04_21-50-00-undo.tsv", "notes.txt"}) {
        std::ofstream(folder / name) << "x";
    }
    EXPECT_EQ(LastJobJournal(folder.string()), folder.string() + "/2024-05-04_21-49-19_10.tsv");
    const std::string next = NewJournalPath(folder.string(), "undo");
    EXPECT_TRUE(next.ends_with("-undo.tsv"));
    EXPECT_FALSE(LastJobJournal((folder / "none").string()));
    fs::remove_all(folder);
}

}  // namespace
}  // namespace tessavo
