#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "TestTree.h"
#include "engine/DeletionQueue.h"
#include "platform/FileSystem.h"
#include "platform/SafeCopy.h"

namespace tessavo {
namespace {

class DeletionQueueTest : public test::TestTree {};

// Enough sources for several batches on several threads; some of them must survive.
TEST_F(DeletionQueueTest, DeletesOnlyVerifiedUnchangedSourcesAcrossBatches) {
    enum class Case { Deleted, CopyDiffers, SourceChangedSinceCopy, CopyMissing, SameFile };
    constexpr int Count = 1100;
    struct Entry {
        std::string Source;
        Case Kind;
    };
    std::vector<Entry> entries;
    {
        DeletionQueue queue;
        for (int i = 0; i < Count; ++i) {
            const std::string name = std::to_string(i);
            const std::string content = "photo " + name + std::string(i % 300, 'x');
            const std::string source = Write("in/" + name + ".JPG", content);
            Case kind = Case::Deleted;
            if (i % 7 == 1) {
                kind = Case::CopyDiffers;
            } else if (i % 7 == 2) {
                kind = Case::SourceChangedSinceCopy;
            } else if (i % 97 == 3) {
                kind = Case::CopyMissing;
            } else if (i % 101 == 4) {
                kind = Case::SameFile;
            }
            std::string written = Path("out/" + name + ".JPG");
            if (kind == Case::SameFile) {
                written = source;
            } else if (kind != Case::CopyMissing) {
                Write("out/" + name + ".JPG", kind == Case::CopyDiffers ? content + "!" : content);
            }
            platform::FileIdentity seen = *platform::IdentityOf(source);
            if (kind == Case::SourceChangedSinceCopy) {
                seen.Modification.tv_sec -= 10;  // the source was touched after it was copied
            }
            queue.Add(source, written, seen);
            entries.push_back({source, kind});
        }
        queue.Finish();
        // Finish waits for everything queued so far; nothing is left for the destructor.
        std::set<std::string> failed;
        for (const DeletionFailure& failure : queue.TakeFailures()) {
            EXPECT_FALSE(failure.Reason.empty());
            failed.insert(failure.Source);
        }
        for (const Entry& entry : entries) {
            SCOPED_TRACE(entry.Source);
            EXPECT_EQ(platform::Exists(entry.Source), entry.Kind != Case::Deleted);
            // A source that is its own copy is simply left alone; every other one kept is told.
            const bool told = entry.Kind != Case::Deleted && entry.Kind != Case::SameFile;
            EXPECT_EQ(failed.contains(entry.Source), told);
        }
        EXPECT_TRUE(queue.TakeFailures().empty());  // each told once
    }
}

TEST_F(DeletionQueueTest, AFailedRemovalIsToldAndTheSourceKept) {
    TESSAVO_SKIP_ON_WINDOWS("the removal is made to fail by a folder's permissions");
    const std::string source = Write("in/a.JPG", "a");
    const std::string copy = Write("out/a.JPG", "a");
    ASSERT_EQ(::chmod(Path("in").c_str(), 0555), 0);
    test::WithoutFilePowers powers;
    DeletionQueue queue;
    queue.Add(source, copy, *platform::IdentityOf(source));
    queue.Finish();
    EXPECT_TRUE(platform::Exists(source));
    const std::vector<DeletionFailure> failures = queue.TakeFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].Source, source);
    EXPECT_EQ(failures[0].Reason, platform::ErrorText(EACCES));
}

// A file found in place that one deletion relied on stays, even when its own deletion comes
// later with a copy of its own: the content of the source removed first lives only there.
TEST_F(DeletionQueueTest, AFileReliedUponIsNeverRemovedLater) {
    const std::string first = Write("2012/05/M.THM", "thumbnail");
    const std::string relied = Write("2011/01/M.THM", "thumbnail");
    const std::string fresh = Write("2012/05/copy/M.THM", "thumbnail");
    DeletionQueue queue;
    queue.Add(first, relied, *platform::IdentityOf(first), DeletionQueue::Origin::FoundInPlace);
    queue.Finish();
    queue.Add(relied, fresh, *platform::IdentityOf(relied));
    queue.Finish();
    EXPECT_FALSE(platform::Exists(first));
    EXPECT_EQ(Read(relied), "thumbnail");
    EXPECT_TRUE(queue.TakeFailures().empty());
}

TEST_F(DeletionQueueTest, DestructorCarriesOutWhatWaits) {
    const std::string source = Write("in/a.JPG", "a");
    const std::string copy = Write("out/a.JPG", "a");
    {
        DeletionQueue queue;
        queue.Add(source, copy, *platform::IdentityOf(source));
    }
    EXPECT_FALSE(platform::Exists(source));
    EXPECT_EQ(Read(copy), "a");
}

// Two identical files, each the copy the other's deletion relies on (a re-sort in place, where
// each is "already in place" for the other): whatever the threads do, one of them must survive.
// The two deletions of a pair are queued a run of deletions apart, so that two removing threads
// take them up side by side, many times over.
TEST_F(DeletionQueueTest, FilesThatHoldEachOthersContentAreNeverBothRemoved) {
    constexpr int Blocks = 100;
    constexpr int Run = 16;
    std::vector<std::pair<std::string, std::string>> pairs;
    {
        DeletionQueue queue;
        for (int block = 0; block < Blocks; ++block) {
            const std::size_t first = pairs.size();
            for (int k = 0; k < Run; ++k) {
                const std::string name = "M" + std::to_string(pairs.size()) + ".THM";
                const std::string content = "thumbnail " + name;
                pairs.emplace_back(Write("2011/01/" + name, content),
                                   Write("2012/05/" + name, content));
            }
            for (bool forth : {true, false}) {
                for (std::size_t i = first; i < pairs.size(); ++i) {
                    const auto& [a, b] = pairs[i];
                    const std::string& source = forth ? a : b;
                    queue.Add(source, forth ? b : a, *platform::IdentityOf(source),
                              DeletionQueue::Origin::FoundInPlace);
                }
            }
        }
        queue.Finish();
    }
    for (const auto& [a, b] : pairs) {
        SCOPED_TRACE(a);
        EXPECT_TRUE(platform::Exists(a) || platform::Exists(b));
    }
}

}  // namespace
}  // namespace tessavo
