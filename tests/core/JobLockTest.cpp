/*
 * Tests the lock a job takes on its result folder: two locks contending for one folder, a waiting
 * Take that polls its callback until the holder lets go, and a lock file with no holder being
 * taken over. They also check that OtherJobMayWriteIn reports a possible writer only when another
 * job holds the folder or a folder above it. Whole Tessavo jobs run through the fixture's Run to
 * show a busy folder refused, waited for or stopped, and to show whether a leftover temporary is
 * kept or removed.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "core/RecordingHost.h"
#include "core/TestTree.h"
#include "engine/Tessavo.h"
#include "platform/FileSystem.h"
#include "platform/FolderScan.h"
#include "platform/JobLock.h"
#include "platform/SafeCopy.h"
#include "settings/Settings.h"

namespace tessavo {
namespace {

using platform::ResultFolderLock;
using State = platform::ResultFolderLock::State;

class JobLockTest : public test::TestTree {
protected:
    void SetUp() override {
        TestTree::SetUp();
        // Each test gets a fresh result folder; every lock and job below targets it.
        m_host.Result = MakeFolder("result");
    }

    Tessavo::Outcome Run(bool wait) {
        Tessavo job(m_state, m_host, m_settings, nullptr);
        // m_job points at a local, so it is set only while Execute runs and is reset before the
        // job is destroyed; host callbacks use it to call RequestStop.
        m_job = &job;
        job.SetWaitForResultFolder(wait);
        job.Execute();
        m_job = nullptr;
        return job.Result();
    }

    bool LockFileLeft() const {
        return platform::Exists(platform::JoinPath(m_host.Result, platform::LockFileName));
    }

    JobState m_state;
    test::RecordingHost m_host;
    Settings m_settings;
    /// The job running now, for the host's calls to stop it.
    Tessavo* m_job = nullptr;
};

TEST_F(JobLockTest, OneHolderAtATimeAndTheWaiterGetsItWhenItIsLetGo) {
    ResultFolderLock first;
    ResultFolderLock second;
    ASSERT_EQ(first.TryTake(m_host.Result), State::Held);
    EXPECT_TRUE(LockFileLeft());
    EXPECT_EQ(second.TryTake(m_host.Result), State::Busy);

    // The holder lets go while the other waits; the waiter then holds a lock file of its own.
    int asked = 0;
    // Take calls the callback each time it finds the folder busy, and true means keep waiting. The
    // third call releases first, so Take returns Held and asked ends at 3.
    EXPECT_EQ(second.Take(m_host.Result,
                          [&] {
                              if (++asked == 3) {
                                  first.Release();
                              }
                              return true;
                          }),
              State::Held);
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(LockFileLeft());
    EXPECT_EQ(first.TryTake(m_host.Result), State::Busy);
    // A callback returning false gives up at once, so Take reports Busy instead of blocking.
    EXPECT_EQ(first.Take(m_host.Result, [] { return false; }), State::Busy);
    second.Release();
    EXPECT_FALSE(LockFileLeft());

    // A lock file left by a killed job is taken over.
    Write("result/.tessavo.lock", "");
    EXPECT_EQ(first.TryTake(m_host.Result), State::Held);
}

TEST_F(JobLockTest, OnlyALockHeldHereOrAboveByAnotherJobMeansSomeoneMayWrite) {
    const std::string folder = MakeFolder("result/2012/05");
    ResultFolderLock own;
    EXPECT_TRUE(platform::OtherJobMayWriteIn(folder, own));  // without a lock nothing is known
    ASSERT_EQ(own.TryTake(m_host.Result), State::Held);
    EXPECT_FALSE(platform::OtherJobMayWriteIn(folder, own));

    ResultFolderLock below;  // a job whose result folder is deeper writes only there
    ASSERT_EQ(below.TryTake(MakeFolder("result/2012/06")), State::Held);
    EXPECT_FALSE(platform::OtherJobMayWriteIn(folder, own));

    ResultFolderLock above;
    // m_root is the parent of result, so this lock covers folder from above.
    ASSERT_EQ(above.TryTake(m_root), State::Held);
    EXPECT_TRUE(platform::OtherJobMayWriteIn(folder, own));
    above.Release();
    EXPECT_FALSE(platform::OtherJobMayWriteIn(folder, own));
}

TEST_F(JobLockTest, ABusyResultFolderIsRefusedOrWaitedFor) {
    const std::string photo = Write("photos/a.jpg", "Exif 2012:05:04 21:49:19 a");
    m_host.Sources = {photo};
    const std::string busy = "Папка результата занята другой сортировкой: " + m_host.Result;
    const std::string waiting = "Ожидание другой сортировки в папке " + m_host.Result;
    ResultFolderLock other;
    ASSERT_EQ(other.TryTake(m_host.Result), State::Held);

    // Without waiting, the busy folder stops the job before it starts: one StartCheck message, and
    // JobRunning stays false.
    EXPECT_EQ(Run(false), Tessavo::Outcome::NotStarted);
    ASSERT_EQ(m_host.Messages.size(), 1u);
    EXPECT_EQ(m_host.Messages[0], std::make_pair(busy, MessageKind::StartCheck));
    EXPECT_FALSE(m_state.JobRunning);

    // Waiting, and stopped while it waits.
    m_host.Messages.clear();
    // The stop is asked for on the wait notice, so the job ends Stopped with that notice as its
    // only message.
    m_host.OnMessage = [&](const std::string&, MessageKind kind) {
        if (kind == MessageKind::Notice) {
            m_job->RequestStop();
        }
    };
    EXPECT_EQ(Run(true), Tessavo::Outcome::Stopped);
    ASSERT_EQ(m_host.Messages.size(), 1u);
    EXPECT_EQ(m_host.Messages[0], std::make_pair(waiting, MessageKind::Notice));

    // Waiting until the other job ends, then sorting.
    std::vector<std::string> found;
    // The stopped run copied nothing: the other job's lock file is the result folder's only entry.
    platform::ScanFolder(m_host.Result, found);
    EXPECT_EQ(found, std::vector<std::string>{platform::JoinPath(m_host.Result, ".tessavo.lock")});
    m_host.Messages.clear();
    // Releasing the other lock on the wait notice lets the waiting job take it and finish. The
    // result then holds one sorted photo and no lock file.
    m_host.OnMessage = [&](const std::string&, MessageKind kind) {
        if (kind == MessageKind::Notice) {
            other.Release();
        }
    };
    EXPECT_EQ(Run(true), Tessavo::Outcome::Completed);
    ASSERT_EQ(m_host.Messages.size(), 2u);
    EXPECT_EQ(m_host.Messages[0], std::make_pair(waiting, MessageKind::Notice));
    EXPECT_EQ(m_host.Messages[1].second, MessageKind::Summary);
    found.clear();
    platform::ScanFolder(m_host.Result, found);
    EXPECT_EQ(found.size(), 1u);
    EXPECT_FALSE(LockFileLeft());
}

TEST_F(JobLockTest, TemporariesOfAKilledCopyGoAtOnceWhenNoOtherJobCanWriteThere) {
    m_host.Sources = {Write("photos/a.jpg", "Exif 2012:05:04 21:49:19 a")};
    ASSERT_EQ(Run(false), Tessavo::Outcome::Completed);
    std::vector<std::string> found;
    platform::ScanFolder(m_host.Result, found);
    ASSERT_EQ(found.size(), 1u);
    const std::string folder(platform::FolderPart(found[0]));
    // The name uses TemporaryPrefix, and it is placed in the folder the first run sorted its photo
    // into.
    const std::string temporary = folder + platform::TemporaryPrefix + "0123456789abcdef.tmp";

    // Another job holds a folder above the result: its copy may be running. Kept.
    ResultFolderLock above;
    ASSERT_EQ(above.TryTake(m_root), State::Held);
    // Write takes a path relative to m_root, so the root and its separator are cut off.
    Write(temporary.substr(m_root.size() + 1), "partial");
    m_host.Sources = {Write("photos/b.jpg", "Exif 2012:05:04 21:49:19 b")};
    ASSERT_EQ(Run(false), Tessavo::Outcome::Completed);
    EXPECT_TRUE(platform::Exists(temporary));

    // No other job: this run's own lock proves the temporary is a dead one's.
    above.Release();
    // With only this run's own lock in place, the temporary cannot belong to a live job and is
    // removed.
    m_host.Sources = {Write("photos/c.jpg", "Exif 2012:05:04 21:49:19 c")};
    ASSERT_EQ(Run(false), Tessavo::Outcome::Completed);
    EXPECT_FALSE(platform::Exists(temporary));
}

}  // namespace
}  // namespace tessavo
