/*
 * Tests Collector, which takes paths through Submit and reads their dates on worker threads. Next
 * hands the records back in submission order, and Pending counts the files submitted but not yet
 * taken. A file submitted with Collect false, or one that is missing, comes back from Next as an
 * empty optional. The tests vary the thread count and how far submission runs ahead, add options
 * that stall the workers, and destroy a collector with work still queued.
 */
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/TestTree.h"
#include "engine/Collector.h"
#include "settings/Settings.h"

namespace tessavo {
namespace {

class CollectorTest : public test::TestTree {
protected:
    struct Listed {
        std::string Path;
        bool Collect = true;
        std::string Date;  // empty: no record expected
    };

    /// Photos with a date of their own, with now and then a missing file and a repeat that is
    /// only passed through.
    std::vector<Listed> MakeList(int count) {
        std::vector<Listed> list;
        for (int i = 0; i < count; ++i) {
            if (i % 37 == 11) {
                list.push_back({Path("missing-" + std::to_string(i) + ".jpg"), true, ""});
            } else if (i % 29 == 13) {
                list.push_back({list[i / 2].Path, false, ""});
            } else {
                char date[20];
                // Years run from 2000 to 2019, months 1 to 12 and days 1 to 28, so every date is
                // valid and exactly 19 characters.
                std::snprintf(date, sizeof date, "20%02d:%02d:%02d %02d:%02d:%02d", i % 20,
                              1 + i % 12, 1 + i % 28, i % 24, i % 60, (i * 7) % 60);
                const std::string path =
                    Write("d" + std::to_string(i % 7) + "/IMG_" + std::to_string(i) + ".JPG",
                          test::HeadWithDate(50 + i % 300, i % 40, date));
                list.push_back({path, true, date});
            }
        }
        return list;
    }

    // The settings are built by an immediately invoked lambda, so the member can be set up where
    // it is declared.
    Settings m_settings{[] {
        SettingsValues values;
        values.UndefFileBox = false;  // a missing date stays missing
        return values;
    }()};
};

TEST_F(CollectorTest, RecordsComeBackInSubmissionOrderWhateverThePace) {
    const std::vector<Listed> list = MakeList(400);
    struct Case {
        unsigned threads;
        std::size_t lookAhead;  // files kept submitted ahead of the one taken back
    };
    const Case cases[] = {{1, 1}, {2, 1}, {2, 7}, {3, 100}, {2, 256}, {4, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.lookAhead << " ahead");
        Collector collector(m_settings, c.threads);
        std::size_t submitted = 0;
        for (std::size_t taken = 0; taken < list.size(); ++taken) {
            // Keeps up to lookAhead files submitted past the one being taken. With 1 the run is
            // serial, and with 1000 all 400 files go in before the first Next.
            for (; submitted < list.size() && submitted < taken + c.lookAhead; ++submitted) {
                collector.Submit(list[submitted].Path, list[submitted].Collect);
            }
            // Pending must count exactly the files submitted but not yet taken back.
            ASSERT_EQ(collector.Pending(), submitted - taken);
            const std::optional<ExifData> record = collector.Next();
            const Listed& expected = list[taken];
            ASSERT_EQ(record.has_value(), !expected.Date.empty()) << expected.Path;
            if (record) {
                EXPECT_EQ(record->FileName, expected.Path);
                EXPECT_EQ(record->DateText, expected.Date);
            }
        }
        EXPECT_EQ(collector.Pending(), 0u);
    }
}

TEST_F(CollectorTest, WorkersThatMostlyWaitGetCompanyAndTheOrderHolds) {
    // The workers take the options at each run; an edit that holds them for a while makes the
    // workers sleep as reads from a slow disk would.
    const std::vector<Listed> list = MakeList(600);
    // Starts with one worker. The closing checks expect Threads to end above one and no higher
    // than four.
    Collector collector(m_settings, 1, 4);
    std::atomic<bool> done = false;
    std::atomic<bool> holding = false;
    // Each Update holds the settings for 15 ms, so workers that take the options while this runs
    // are kept waiting.
    std::thread slowOptions([&] {
        while (!done) {
            m_settings.Update([&](SettingsValues&) {
                holding = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(15));
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Waits for the first hold, so the workers meet a stall from the start.
    while (!holding) {
        std::this_thread::yield();
    }
    std::size_t submitted = 0;
    for (std::size_t taken = 0; taken < list.size(); ++taken) {
        for (; submitted < list.size() && submitted < taken + 16; ++submitted) {
            collector.Submit(list[submitted].Path, list[submitted].Collect);
        }
        const std::optional<ExifData> record = collector.Next();
        ASSERT_EQ(record.has_value(), !list[taken].Date.empty()) << list[taken].Path;
        if (record) {
            EXPECT_EQ(record->FileName, list[taken].Path);
            EXPECT_EQ(record->DateText, list[taken].Date);
        }
    }
    done = true;
    slowOptions.join();
    EXPECT_GT(collector.Threads(), 1u);
    EXPECT_LE(collector.Threads(), 4u);
}

TEST_F(CollectorTest, StopsCleanlyWithFilesStillQueued) {
    const std::vector<Listed> list = MakeList(300);
    // Zero, one and 150 records are taken before the collector is destroyed, with the rest still
    // pending.
    for (const std::size_t taken : {0u, 1u, 150u}) {
        SCOPED_TRACE(taken);
        Collector collector(m_settings, 2);
        for (const Listed& item : list) {
            collector.Submit(item.Path, item.Collect);
        }
        for (std::size_t i = 0; i < taken; ++i) {
            EXPECT_EQ(collector.Next().has_value(), !list[i].Date.empty());
        }
        EXPECT_EQ(collector.Pending(), list.size() - taken);
    }  // the destructor must return with work still queued or in progress
}

}  // namespace
}  // namespace tessavo
