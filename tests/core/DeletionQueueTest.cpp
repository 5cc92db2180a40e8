#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/DeletionQueue.h"
#include "platform/FileSystem.h"
#include "platform/SafeCopy.h"
#include "TestTree.h"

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
        for (const Entry& entry : entries) {
            SCOPED_TRACE(entry.Source);
            EXPECT_EQ(platform::Exists(entry.Source), entry.Kind != Case::Deleted);
        }
    }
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

}  // namespace
}  // namespace tessavo
