// A re-sort in place: the result folder is the source folder, with deletion on. Files found "in
// place" may then be sources of the same job, and no content may ever go missing.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/TestTree.h"
#include "engine/Tessavo.h"
#include "settings/Settings.h"

namespace tessavo {
namespace {

/// A front end that lists the tree's files and remembers what the job says.
class InPlaceHost : public SortHost {
public:
    std::vector<std::string> Sources;
    std::string Result;
    std::vector<std::string> Failures;

    std::size_t SourceCount() override { return Sources.size(); }
    std::optional<std::string> SourceItem(std::size_t index) override {
        return index < Sources.size() ? std::optional(Sources[index]) : std::nullopt;
    }
    std::string ResultDirectory() override { return Result; }
    void ShowProgress(int, int, const std::string&, std::uint64_t, const std::string&) override {}
    void ShowMessage(const std::string&, MessageKind) override {}
    void ClearSourceList() override { Sources.clear(); }
    void OpenResultDirectory(const std::string&) override {}
    void ReportFailure(FailureKind, const std::string& path, const std::string& reason) override {
        Failures.push_back(path + ": " + reason);
    }
};

class InPlaceSortTest : public test::TestTree {
protected:
    /// The contents of every file below the tree's root.
    std::multiset<std::string> Contents() const {
        std::multiset<std::string> contents;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(test::FsPath(m_root))) {
            if (entry.is_regular_file()) {
                contents.insert(Read(test::PathText(entry.path())));
            }
        }
        return contents;
    }
};

// A video dated by its companion goes from 2012/05 to 2011/01, where a photo with an identical
// companion leaves for 2012/05: each companion is "already in place" for the other. Many such
// pairs, each with photos between its two files in the job's order, give the deleting threads
// every chance to decide both companions at once. Whatever they do, every content stays.
TEST_F(InPlaceSortTest, CompanionsThatAreEachOthersCopyAreNeverBothDeleted) {
    constexpr int Rounds = 8;
    constexpr int Pairs = 48;
    constexpr int Between = 17;
    Settings settings;
    settings.Update([](SettingsValues& v) {
        v.Levels = {"$YYYY", "$MM"};
        v.VideoWithPhotoCheckBox = false;
        v.DeleteOriginalFile = true;
        v.UndefFileBox = false;
    });
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        TearDown();
        SetUp();
        InPlaceHost host;
        host.Result = m_root;
        std::vector<std::string> thumbnails;
        for (int i = 0; i < Pairs; ++i) {
            const std::string name = "M" + std::to_string(i);
            const std::string thumbnail = test::HeadWithDate(60, 10, "2011:01:01 10:00:00") + name;
            thumbnails.push_back(thumbnail);
            // Sizes put the photos of this pair between its video and its photo.
            const std::size_t base = 1000 * static_cast<std::size_t>(i + 1);
            host.Sources.push_back(Write("2012/05/" + name + ".AVI", std::string(base, 'v')));
            Write("2012/05/" + name + ".THM", thumbnail);
            for (int j = 0; j < i % Between; ++j) {
                host.Sources.push_back(
                    Write("2013/0" + std::to_string(1 + j % 9) + "/P" + std::to_string(i) + "_" +
                              std::to_string(j) + ".JPG",
                          test::HeadWithDate(base + 100 + j, 0, "2014:02:03 10:00:00")));
            }
            host.Sources.push_back(Write("2011/01/" + name + ".JPG",
                                         test::HeadWithDate(base + 500, 0, "2012:05:04 10:00:00")));
            Write("2011/01/" + name + ".THM", thumbnail);
        }
        const std::multiset<std::string> before = Contents();

        JobState state;
        Tessavo job(state, host, settings, nullptr);
        job.Execute();
        ASSERT_EQ(job.Result(), Tessavo::Outcome::Completed);
        EXPECT_EQ(job.FailedCopies(), 0);

        const std::multiset<std::string> after = Contents();

        for (const std::string& content : before) {
            EXPECT_TRUE(after.contains(content)) << "a content is gone: " << content.substr(0, 40);
        }
        for (const std::string& thumbnail : thumbnails) {
            EXPECT_TRUE(after.contains(thumbnail));
        }
    }
}

}  // namespace
}  // namespace tessavo
