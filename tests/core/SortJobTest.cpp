/*
 * Runs the sort job Tessavo against a RecordingHost, which supplies the source list and result
 * folder and records messages, progress calls, copies, failures and opened folders. Run builds a
 * job over the fixture's JobState, host and Settings, executes it on the calling thread and
 * returns its outcome. Other tests Start it and Wait instead. The checks cover refusals before any
 * work, dropping duplicates, the copy order, list order under parallel collection, the comparison
 * estimate, the three stop points, thread names, bad entries, the failure summary, and settings
 * read for each file.
 */
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/RecordingHost.h"
#include "core/TestTree.h"
#include "core/metadata/ContainerFiles.h"
#include "engine/CaptureDate.h"
#include "engine/Collector.h"
#include "engine/FileCompare.h"
#include "engine/Tessavo.h"
#include "platform/FileSystem.h"
#include "platform/FolderScan.h"
#include "settings/Settings.h"

namespace tessavo {
namespace {

using test::ProgressCall;
using test::RecordingHost;

class SortJobTest : public test::TestTree {
protected:
    void SetUp() override {
        TestTree::SetUp();
        // Tests that check refusals overwrite this default result folder.
        m_host.Result = Path("result");
    }

    /// Runs a job; a dry run copies nothing (for files too big to copy in a test).
    Tessavo::Outcome Run(bool dryRun = false) {
        // The job lives only inside Run, so m_job points at it just while Execute runs and is
        // cleared before the job is destroyed. Host callbacks use it to call RequestStop.
        Tessavo job(m_state, m_host, m_settings, nullptr);
        m_job = &job;
        // Dry run must be set before Execute; it skips the copies for files too big to copy in a
        // test.
        job.SetDryRun(dryRun);
        job.Execute();
        m_job = nullptr;
        return job.Result();
    }

    // JobState outlives each job, so tests read records, counters and JobRunning after the job is
    // gone.
    JobState m_state;
    RecordingHost m_host;
    Settings m_settings;
    /// The job running now, for the host's calls to stop it.
    Tessavo* m_job = nullptr;
};

TEST_F(SortJobTest, EmptyListIsRefusedBeforeAnythingHappens) {
    // With no sources the job stops before creating the result folder and leaves a single
    // StartCheck message.
    EXPECT_EQ(Run(), Tessavo::Outcome::NotStarted);
    ASSERT_EQ(m_host.Messages.size(), 1u);
    EXPECT_EQ(m_host.Messages[0].first, "Необходимо добавить файлы для обработки");
    EXPECT_EQ(m_host.Messages[0].second, MessageKind::StartCheck);
    EXPECT_FALSE(platform::Exists(m_host.Result));
    EXPECT_FALSE(m_state.JobRunning);
}

TEST_F(SortJobTest, BlankResultDirectoryIsRefusedAndNothingIsCollected) {
    m_host.Sources = {Write("a.jpg", "a")};
    // A result of only blanks counts as empty once trimmed, and it is refused before any file is
    // collected.
    m_host.Result = "   ";
    EXPECT_EQ(Run(), Tessavo::Outcome::NotStarted);
    ASSERT_EQ(m_host.Messages.size(), 1u);
    EXPECT_EQ(m_host.Messages[0].first,
              "Выберите директорию, в которой будет расположена структура фотографий.");
    EXPECT_EQ(m_state.JobRecordCount(), 0u);
    EXPECT_FALSE(m_state.JobRunning);
}

TEST_F(SortJobTest, DuplicatesAreDroppedAndDistinctFilesVisitedBySizeThenContent) {
    const std::string first = Write("a/x.jpg", "same");
    const std::string copy = Write("b/y.jpg", "same");
    const std::string other = Write("c.jpg", "diff");  // same size, other bytes
    const std::string longer = Write("d.mov", "longer");
    const std::string empty1 = Write("e1.jpg", "");
    const std::string empty2 = Write("e2.jpg", "");
    // Seven entries with first listed twice give 6 records. copy and first hold the same bytes;
    // copy is listed earlier, so first is dropped. empty2 is dropped in the same way, which makes
    // 2 duplicates. The rest copy by size, then by bytes: empty1 (0), other ("diff" sorts before
    // "same"), copy, longer (6).
    m_host.Sources = {longer, copy, first, other, empty1, first, empty2};
    m_host.Result = "  " + Path("new/result") + " ";

    EXPECT_EQ(Run(), Tessavo::Outcome::Completed);
    EXPECT_TRUE(platform::IsDirectory(Path("new/result")));  // trimmed, with its parents

    // The path listed twice is collected once; of identical files the first listed wins.
    EXPECT_EQ(m_state.JobRecordCount(), 6u);
    const std::vector<std::string> expectedOrder = {empty1, other, copy, longer};
    EXPECT_EQ(m_host.CopiedPaths(), expectedOrder);

    ASSERT_EQ(m_host.Messages.size(), 1u);
    EXPECT_EQ(m_host.Messages[0].first, "Обработка завершена, найдено 2 дубликатов.");
    EXPECT_EQ(m_host.Messages[0].second, MessageKind::Summary);
    EXPECT_TRUE(m_host.Cleared);
    // The opened folder is the string the host gave, blanks included, while the folder itself is
    // made from the trimmed path.
    EXPECT_EQ(m_host.Opened, std::vector<std::string>{"  " + Path("new/result") + " "});
    EXPECT_FALSE(m_state.JobRunning);

    // Collection reports every listed item, the repeated one too.
    int collected = 0;
    // Progress labelled "обработано" comes once per listed item, so the repeated path also counts
    // and the total is 7, not 6.
    for (const ProgressCall& call : m_host.Progress) {
        collected += call.Label == "обработано";
    }
    EXPECT_EQ(collected, 7);
}

TEST_F(SortJobTest, SetOrderMatchesThePlainOrderingOfRecords) {
    // Random contents of a few sizes, with identical files among them.
    std::vector<ExifData> expected;
    // Repeats "bb" and "ab" make the 2 duplicates in the message below.
    const char* contents[] = {"bb", "ab", "bb", "a", "zzz", "ab", "", "aaa", "b"};
    int i = 0;
    for (const char* content : contents) {
        m_host.Sources.push_back(Write("f" + std::to_string(i++) + ".jpg", content));
    }
    EXPECT_EQ(Run(), Tessavo::Outcome::Completed);

    std::vector<ExifData> records = m_state.JobRecords();
    std::vector<std::string> plain;
    // This rebuilds the expected order without the job: keep the first of each group that
    // LessExifData finds equal both ways, then stable-sort the names with the same comparison.
    for (const ExifData& record : records) {
        const bool seen = std::any_of(records.begin(), records.end(), [&](const ExifData& r) {
            // Comparing addresses picks out only earlier elements of the same vector, which relies
            // on records being in list order.
            return &r < &record && !LessExifData(r, record) && !LessExifData(record, r);
        });
        if (!seen) {
            plain.push_back(record.FileName);
        }
    }
    std::stable_sort(plain.begin(), plain.end(), [&](const std::string& a, const std::string& b) {
        // The records here hold only a name and a size, so the comparison has just those and the
        // files they name to go on.
        ExifData ra, rb;
        ra.FileName = a;
        ra.FileSize = FileSizeOf(a);
        rb.FileName = b;
        rb.FileSize = FileSizeOf(b);
        return LessExifData(ra, rb);
    });
    EXPECT_EQ(m_host.CopiedPaths(), plain);
    EXPECT_EQ(m_host.Messages.at(0).first, "Обработка завершена, найдено 2 дубликатов.");
}

TEST_F(SortJobTest, CollectionOnWorkerThreadsKeepsListOrder) {
    // More items than the collection looks ahead, with repeats and entries passed over.
    std::vector<ExifData> expected;
    std::set<std::string> seen;
    // Worked case: i=5 gives a missing path (5 % 97 == 5); i=7 lists Sources[3] again. The other
    // items go into nine folders, holding either a header with a date (i % 3 nonzero) or i % 5
    // bytes of 'u'.
    for (int i = 0; i < 700; ++i) {
        std::string path;
        if (i % 97 == 5) {
            path = Path("missing-" + std::to_string(i) + ".jpg");
        } else if (i % 50 == 7 && !m_host.Sources.empty()) {
            path = m_host.Sources[i / 2];  // listed again
        } else {
            path = Write("d" + std::to_string(i % 9) + "/IMG_" + std::to_string(i) + ".JPG",
                         i % 3 ? test::HeadWithDate(40 + i % 13, i % 7, "2012:05:04 21:49:19")
                               : std::string(i % 5, 'u'));
        }
        m_host.Sources.push_back(path);
        // Missing paths fail IsRegularFile, and set insertion skips repeats, so expected holds one
        // record per distinct existing file in the order it was first listed.
        if (platform::IsRegularFile(path) && seen.insert(path).second) {
            expected.push_back(
                CollectFile(path, {.DateByFileTimes = false}, MediaTables::Extended));
        }
    }
    m_settings.Update([](SettingsValues& v) { v.UndefFileBox = false; });
    // A dry run skips the 700 copies; only the collected records are compared.
    ASSERT_EQ(Run(/*dryRun=*/true), Tessavo::Outcome::Completed);
    const std::vector<ExifData> records = m_state.JobRecords();
    ASSERT_EQ(records.size(), expected.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].FileName, expected[i].FileName);
        EXPECT_EQ(records[i].FileSize, expected[i].FileSize);
        EXPECT_EQ(records[i].DateText, expected[i].DateText);
    }
}

TEST(ComparisonEstimate, IsTwoNLnN) {
    // The estimate is 2·n·ln n, truncated: for 10 it is 46.05, giving 46; for 1000 it is 13815.5,
    // giving 13815, which shows truncation rather than rounding. For 1, ln 1 is 0.
    EXPECT_EQ(ComparisonEstimateFor(0), 0);
    EXPECT_EQ(ComparisonEstimateFor(1), 0);
    EXPECT_EQ(ComparisonEstimateFor(10), 46);
    EXPECT_EQ(ComparisonEstimateFor(100), 921);
    EXPECT_EQ(ComparisonEstimateFor(1000), 13815);
}

TEST_F(SortJobTest, DuplicateSearchReportsItsProgressEveryEleventhComparison) {
    for (int i = 0; i < 30; ++i) {
        // Thirty files of only seven sizes (0 to 6 'x' bytes) make equal groups that the search
        // must compare.
        m_host.Sources.push_back(Write("f" + std::to_string(i) + ".jpg", std::string(i % 7, 'x')));
    }
    ASSERT_EQ(Run(), Tessavo::Outcome::Completed);
    int searchCalls = 0;
    for (const ProgressCall& call : m_host.Progress) {
        // Progress calls with neither a label nor a path are the search's, and each must give the
        // estimate for 30 as its maximum.
        if (call.Label.empty() && call.Path.empty()) {
            ++searchCalls;
            EXPECT_EQ(call.Maximum, ComparisonEstimateFor(30));
        }
    }
    EXPECT_GT(searchCalls, 0);
    // The counter is cleared before the copy phase, so it reads 0 after a finished job.
    EXPECT_EQ(m_state.ComparisonCount, 0);  // reset before the copy phase
}

TEST_F(SortJobTest, StopIsHonouredAtEachOfItsThreePoints) {
    struct Case {
        const char* name;
        std::function<bool(const ProgressCall&)> stopWhen;
        std::size_t records;
        bool cleared;
        std::size_t copies;
    };
    // Stopping at the second item leaves 1 record. Stopping at item position 3 lets all three be
    // collected, but the job ends after the search and before the view is cleared. Stopping at the
    // second copy leaves one copy, with the view already cleared.
    const Case cases[] = {
        {"before the second item",
         [](const ProgressCall& c) { return c.Label == "обработано" && c.Position == 1; }, 1, false,
         0},
        {"after the duplicate search",
         [](const ProgressCall& c) { return c.Label == "обработано" && c.Position == 3; }, 3, false,
         0},
        {"before the second copy",
         [](const ProgressCall& c) { return c.Label == "скопировано" && c.Position == 1; }, 3, true,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh host per case clears what the last case recorded; m_state is reused and reset by
        // the next job.
        m_host = RecordingHost();
        m_host.Result = Path("result");
        m_host.Sources = {Write("a.jpg", "a"), Write("b.jpg", "bb"), Write("c.jpg", "ccc")};
        // The callback captures this case and m_job by reference, and m_job is set only during
        // Run.
        m_host.OnProgress = [&](const ProgressCall& call) {
            if (c.stopWhen(call)) {
                m_job->RequestStop();
            }
        };
        EXPECT_EQ(Run(), Tessavo::Outcome::Stopped);
        EXPECT_EQ(m_state.JobRecordCount(), c.records);
        EXPECT_EQ(m_host.Cleared, c.cleared);
        EXPECT_EQ(m_host.CopiedPaths().size(), c.copies);
        EXPECT_TRUE(m_host.Messages.empty());
        EXPECT_TRUE(m_host.Opened.empty());
        EXPECT_FALSE(m_state.JobRunning);
    }
}

// A stop asked for before the job's thread even runs is kept: each job has its own request,
// which nothing takes back.
TEST_F(SortJobTest, AStopAskedBeforeTheStartHolds) {
    m_host.Sources = {Write("a.jpg", "a"), Write("b.jpg", "bb")};
    Tessavo job(m_state, m_host, m_settings, nullptr);
    // The request shows up in the shared state at once, before Start launches the job's thread.
    job.RequestStop();
    EXPECT_TRUE(m_state.StopRequested);
    job.Start();
    // Wait blocks until the job's thread is done, so Result and the host's records are final.
    job.Wait();
    EXPECT_EQ(job.Result(), Tessavo::Outcome::Stopped);
    EXPECT_TRUE(m_host.CopiedPaths().empty());
    EXPECT_FALSE(m_state.JobRunning);
    // The next job starts with the view cleared.
    Tessavo next(m_state, m_host, m_settings, nullptr);
    // Just building the next job clears the shared stop flag.
    EXPECT_FALSE(m_state.StopRequested);
}

/// The names of this process's threads now.
std::set<std::string> ThreadNames() {
    std::set<std::string> names;
    // Each entry of /proc/self/task is one thread, and its comm file holds that thread's name, so
    // this works only where that folder exists.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.insert(name);
    }
    return names;
}

// Every pool of a job names its threads, so that a process listing tells what each does.
TEST_F(SortJobTest, EveryThreadOfAJobCarriesItsName) {
    // The skip message says deletes happen only when the result is on another file system; without
    // deletes the delete pool never runs.
    if (!LinkToAnotherFileSystem("result")) {
        GTEST_SKIP() << "no second file system here: sources would be renamed, not deleted";
    }
    m_settings.Update([](SettingsValues& v) { v.DeleteOriginalFile = true; });
    // Every content is "photo " plus three digits, so all forty files are the same size.
    for (int i = 0; i < 40; ++i) {  // equal sizes, so that groups are compared
        m_host.Sources.push_back(
            Write("in/" + std::to_string(i) + ".jpg", "photo " + std::to_string(100 + i)));
    }
    std::set<std::string> seen;
    // Each pool lives only through its step: the names are gathered at every step.
    m_host.OnProgress = [&](const ProgressCall&) { seen.merge(ThreadNames()); };
    Tessavo job(m_state, m_host, m_settings, nullptr);
    job.Start();
    job.Wait();
    ASSERT_EQ(job.Result(), Tessavo::Outcome::Completed);
    for (const char* name :
         {"tessavo-sort", "tessavo-collect", "tessavo-copy", "tessavo-delete", "tessavo-flush"}) {
        EXPECT_TRUE(seen.contains(name)) << name;
    }
}

TEST_F(SortJobTest, BadEntriesArePassedOverAndTheJobGoesOn) {
    // The content is itself a date string, which becomes the record's date.
    const std::string good = Write("good.jpg", "2010:03:17 10:00:00");
    const std::string folderNamedPhoto = MakeFolder("folder.jpg");
    const std::string vanished = Path("vanished.jpg");
    // Windows names are Unicode: there the name is a UTF-8 one that is not ASCII.
    const std::string notUtf8 = Write(test::OnWindows ? "caf\xc3\xa9.jpg" : "caf\xe9.jpg", "x");
    // 5 << 30 is 5,368,709,120 bytes, too big for 32 bits, so the size must come through in 64
    // bits.
    const std::uint64_t fiveGiB = 5ull << 30;
    const std::string huge = WriteSparse("huge.mov", fiveGiB, 'v');
    m_host.Sources = {good, folderNamedPhoto, vanished, notUtf8, huge};
    if (test::MakeFifo(Path("pipe.jpg"))) {
        // The FIFO goes among the bad entries so it too is passed over. Where none can be made,
        // the test requires Windows.
        m_host.Sources.insert(m_host.Sources.begin() + 3, Path("pipe.jpg"));
    } else {
        ASSERT_TRUE(test::OnWindows);  // which has no FIFOs
    }

    // The sparse file is too big to copy, hence the dry run.
    EXPECT_EQ(Run(/*dryRun=*/true), Tessavo::Outcome::Completed);
    const std::vector<ExifData> records = m_state.JobRecords();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].FileName, good);
    EXPECT_EQ(records[0].DateText, "2010:03:17 10:00:00");
    EXPECT_EQ(records[1].FileName, notUtf8);
    EXPECT_EQ(records[2].FileSize, fiveGiB);
    EXPECT_TRUE(records[2].IsVideo);
    // The copies go by size: notUtf8 (1 byte), good (19), huge (5 GiB).
    EXPECT_EQ(m_host.CopiedPaths(), (std::vector<std::string>{notUtf8, good, huge}));
    // Folders and FIFOs are passed over in silence; a file that is not there is not.
    EXPECT_EQ(m_host.Failures,
              std::vector<std::string>{"read " + vanished + ": " + platform::ErrorText(ENOENT)});
}

// Nothing that fails is passed over in silence: each file or folder is told with its reason,
// and the final message counts each kind on a line of its own.
TEST_F(SortJobTest, EveryFailureIsToldAndCountedInTheSummary) {
    TESSAVO_SKIP_ON_WINDOWS("Windows keeps no permission bits to lock a folder with");
    const std::string good = Write("good.jpg", "2010:03:17 10:00:00");
    const std::string hidden = Write("closed/inside.jpg", "2010:03:17 10:00:01");
    const std::string kept = Write("readonly/kept.jpg", "2010:03:17 10:00:02");
    const std::string missing = Path("typo.jpg");
    // Without the execute bit, "closed" cannot be entered, so inside.jpg cannot be read. Mode 0555
    // on "readonly" stops kept.jpg from being removed after it is copied.
    ASSERT_EQ(::chmod(Path("closed").c_str(), 0600), 0);  // listed, but cannot be entered
    ASSERT_EQ(::chmod(Path("readonly").c_str(), 0555), 0);
    m_host.Sources = {good, hidden, missing, kept};
    // A scan failure from the host is counted as a read failure like the others, which makes
    // three.
    m_host.ScanFailures = {{Path("unlistable"), platform::ErrorText(EACCES)}};
    m_settings.Update([](SettingsValues& v) { v.DeleteOriginalFile = true; });
    {
        test::WithoutFilePowers powers;
        EXPECT_EQ(Run(), Tessavo::Outcome::Completed);
    }
    // A set is used so the check does not depend on the order failures are reported.
    const std::set<std::string> failures(m_host.Failures.begin(), m_host.Failures.end());
    EXPECT_EQ(failures, (std::set<std::string>{
                            "read " + Path("unlistable") + ": " + platform::ErrorText(EACCES),
                            "read " + hidden + ": " + platform::ErrorText(EACCES),
                            "read " + missing + ": " + platform::ErrorText(ENOENT),
                            "delete " + kept + ": " + platform::ErrorText(EACCES),
                        }));
    ASSERT_EQ(m_host.Messages.size(), 1u);
    EXPECT_EQ(m_host.Messages[0].first,
              "Обработка завершена, найдено 0 дубликатов.\n"
              "Не удалось прочитать: 3\n"
              "Не удалось удалить исходных файлов: 1");
    // good is deleted after its copy since DeleteOriginalFile is on, while kept stays because its
    // folder forbids removal.
    EXPECT_FALSE(platform::Exists(good));
    EXPECT_TRUE(platform::Exists(kept));
}

TEST_F(SortJobTest, SmartSortingOptionIsReadForEachFile) {
    const std::string undated = Write("undated.jpg", "no date");
    m_host.Sources = {undated};
    m_settings.Update([](SettingsValues& v) { v.UndefFileBox = false; });
    // Each run reads the current settings, so changing UndefFileBox between two runs alters the
    // record of the same file.
    Run();
    EXPECT_FALSE(m_state.JobRecords().at(0).HasDate);

    m_settings.Update([](SettingsValues& v) { v.UndefFileBox = true; });
    m_host.Sources = {undated};
    Run();
    EXPECT_TRUE(m_state.JobRecords().at(0).HasDate);
    // 19 characters fit the "YYYY:MM:DD HH:MM:SS" form of the other dates in these tests.
    EXPECT_EQ(m_state.JobRecords().at(0).DateText.size(), 19u);
}

TEST_F(SortJobTest, VideoHeaderOptionIsReadForEachFile) {
    // The header carries the time given to Moov, and the date expected below must be read from it
    // only when the option is on.
    const std::string phone = Write("VID_0001.MP4", test::Ftyp() + test::Moov(1336168159));
    for (const bool useHeader : {true, false}) {
        SCOPED_TRACE(useHeader);
        m_settings.Update([&](SettingsValues& v) {
            v.UndefFileBox = false;
            v.VideoHeaderDate = useHeader;
        });
        m_host.Sources = {phone};
        Run();
        EXPECT_EQ(m_state.JobRecords().at(0).DateText, useHeader ? "2012:05:04 21:49:19" : "");
    }
}

TEST_F(SortJobTest, NameDateAndExtendedFormatsAreReadForEachFile) {
    // The date is only in the file name; the content holds none.
    const std::string named = Write("IMG_20180725_163423.jpg", "no date in the content");
    const std::string clip = Write("00001.MTS", "a transport stream");
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        m_settings.Update([&](SettingsValues& v) {
            v.UndefFileBox = false;
            v.NameDate = on;
            v.ExtendedFormats = on;
        });
        m_host.Sources = {named, clip};
        Run(/*dryRun=*/true);
        const std::vector<ExifData> records = m_state.JobRecords();
        const auto record = [&](const std::string& path) {
            const auto found = std::find_if(records.begin(), records.end(),
                                            [&](const ExifData& r) { return r.FileName == path; });
            // A missing record comes back as an empty ExifData, so the checks below fail on its
            // fields instead of reading past the end.
            return found == records.end() ? ExifData{} : *found;
        };
        EXPECT_EQ(record(named).DateText, on ? "2018:07:25 16:34:23" : "");
        EXPECT_EQ(record(named).DateFrom,
                  on ? metadata::DateSource::Name : metadata::DateSource::None);
        EXPECT_EQ(record(clip).FileName, clip);
        EXPECT_EQ(record(clip).IsVideo, on);  // a listed file of no known kind is taken as a photo
    }
}

}  // namespace
}  // namespace tessavo
