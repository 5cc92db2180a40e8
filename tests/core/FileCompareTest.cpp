#include <fstream>
#include <random>
#include <vector>

#include "core/TestTree.h"
#include "engine/ContentOrder.h"
#include "engine/FileCompare.h"

namespace tessavo {
namespace {

class FileCompareTest : public test::TestTree {};

TEST_F(FileCompareTest, ComparesBytesLexicographically) {
    const std::string big(300 * 1024, 'q');  // crosses the comparison's block boundary
    struct Case {
        const char* name;
        std::string a, b;
        int expected;
    };
    const Case cases[] = {
        {"both empty", "", "", 0},
        {"equal", "abc", "abc", 0},
        {"empty is a prefix", "", "a", -1},
        {"proper prefix", "abc", "abcd", -1},
        {"longer after prefix", "abcd", "abc", 1},
        {"first byte differs", "bbc", "abc", 1},
        {"last byte differs", "abc", "abd", -1},
        {"bytes compare unsigned", "\x7f", "\x80", -1},
        {"equal across blocks", big, big, 0},
        {"last byte after a block", big + "a", big + "b", -1},
        {"prefix across blocks", big, big + "x", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string a = Write("a", c.a);
        const std::string b = Write("b", c.b);
        EXPECT_EQ(CompareFileContents(a, b), c.expected);
        EXPECT_EQ(CompareFileContents(b, a), -c.expected);
    }
}

TEST_F(FileCompareTest, UnreadableFilesAreNeverIdentical) {
    const std::string empty = Write("empty", "");
    const std::string missingA = Path("missing-a");
    const std::string missingB = Path("missing-b");
    const std::string folder = MakeFolder("folder");

    // An unreadable file orders after a readable one, two of them by path.
    EXPECT_EQ(CompareFileContents(empty, missingA), -1);
    EXPECT_EQ(CompareFileContents(missingA, empty), 1);
    EXPECT_EQ(CompareFileContents(missingA, missingB), -1);
    EXPECT_EQ(CompareFileContents(missingB, missingA), 1);
    EXPECT_EQ(CompareFileContents(folder, missingA), -1);  // a folder is unreadable too
}

TEST_F(FileCompareTest, SizesAre64Bit) {
    const std::uint64_t fiveGiB = 5ull << 30;
    EXPECT_EQ(FileSizeOf(WriteSparse("big.mov", fiveGiB, 'z')), fiveGiB);
    EXPECT_EQ(FileSizeOf(Path("missing")), 0u);
    EXPECT_EQ(FileSizeOf(MakeFolder("folder")), 0u);
}

/// ContentOrder must agree with CompareFileContents on every pair, whichever thread ranks a
/// group.
TEST_F(FileCompareTest, ContentOrderAgreesWithPairwiseComparison) {
    std::mt19937 random(7);
    std::vector<ExifData> records;
    const std::string base(70000, 'b');
    for (int i = 0; i < 60; ++i) {
        // Three sizes, so that there are several groups for the helpers and the comparing
        // thread to share; few distinct variants, so there are identical files, early and
        // late differences.
        std::string content = base + std::string(static_cast<std::size_t>(i % 3), 'e');
        const int variant = static_cast<int>(random() % 6);
        if (variant == 1) {
            content[10] = 'a';
        } else if (variant == 2) {
            content.back() = 'c';
        } else if (variant == 3) {
            content[65536] = 'a';
        } else if (variant == 4) {
            content.back() = 'a';
        }
        ExifData record;
        record.FileName = Write("f" + std::to_string(i), content);
        record.FileSize = content.size();
        records.push_back(record);
    }
    const std::size_t readable = records.size();
    ExifData missing;
    missing.FileName = Path("gone");
    missing.FileSize = base.size();
    records.push_back(missing);
    ExifData changed;  // collected with another size than it has now
    changed.FileName = Write("changed", base + "longer");
    changed.FileSize = base.size() + 1;
    records.push_back(changed);

    // Once with every file in memory, once with the files pushed out of it, so that the reads
    // that wait for the disk (started for the whole group at once) are taken as well; with no
    // helper, and with helpers that rank groups while the comparisons run.
    for (const unsigned helpers : {0u, 2u}) {
        for (const bool inMemory : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << (inMemory ? "in memory" : "read from disk") << ", helpers " << helpers);
            if (!inMemory) {
                for (const ExifData& record : records) {
                    test::DropFromMemory(record.FileName);
                }
            }
            ContentOrder order(records, {}, {}, helpers);
            for (std::size_t a = 0; a < records.size(); ++a) {
                for (std::size_t b = 0; b < records.size(); ++b) {
                    if (records[a].FileSize != records[b].FileSize) {
                        continue;
                    }
                    SCOPED_TRACE(testing::Message() << a << " vs " << b);
                    const int got = order.Compare(a, b);
                    EXPECT_EQ(got, -order.Compare(b, a));
                    if (a == b) {
                        EXPECT_EQ(got, 0);
                    } else if (a < readable && b < readable) {
                        EXPECT_EQ(got,
                                  CompareFileContents(records[a].FileName, records[b].FileName));
                    } else {
                        EXPECT_NE(got, 0);  // the unread files are never identical to anything
                    }
                }
            }
        }
    }
}

// A group whose files do not fit the memory of one round together is read in smaller blocks
// first, and its classes in larger ones: the order is the same as comparing pairs.
TEST_F(FileCompareTest, AGroupLargerThanItsMemoryIsOrderedAlike) {
    constexpr std::size_t Size = 8 * 1024;
    constexpr int Files = 2500;  // 20 MiB together, beyond what one round holds
    std::mt19937 random(11);
    std::vector<ExifData> records;
    for (int i = 0; i < Files; ++i) {
        std::string content(Size, 'p');
        // Differences in the first block, in a later one, at the end, or none (duplicates).
        const std::size_t at[] = {100, 7000, Size - 1, 0};
        const std::size_t where = at[random() % 4];
        if (where != 0) {
            content[where] = static_cast<char>('a' + random() % 5);
        }
        ExifData record;
        record.FileName = Write("g/" + std::to_string(i), content);
        record.FileSize = Size;
        records.push_back(record);
    }
    ContentOrder order(records);
    for (int k = 0; k < 4000; ++k) {
        const std::size_t a = random() % Files;
        const std::size_t b = random() % Files;
        SCOPED_TRACE(testing::Message() << a << " vs " << b);
        EXPECT_EQ(order.Compare(a, b),
                  CompareFileContents(records[a].FileName, records[b].FileName));
    }
}

TEST_F(FileCompareTest, ContentOrderReadsEachFileOfAGroupOnce) {
    // 60 files of 2 MiB that differ only in their last byte: a comparison sort that re-reads
    // whole files would read the group about log2(60) times over.
    constexpr std::size_t Size = 2 * 1024 * 1024;
    std::vector<ExifData> records;
    for (int i = 0; i < 60; ++i) {
        std::string content(Size, 'p');
        content.back() = static_cast<char>('A' + i % 50);
        ExifData record;
        record.FileName = Write("same-size-" + std::to_string(i), content);
        record.FileSize = Size;
        records.push_back(record);
    }
    const std::uint64_t before = test::BytesReadByProcess().value_or(0);
    ContentOrder order(records);
    for (std::size_t i = 1; i < records.size(); ++i) {
        order.Compare(i - 1, i);
    }
    const std::uint64_t read = test::BytesReadByProcess().value_or(0) - before;
    EXPECT_LE(read, records.size() * Size * 11 / 10);
    EXPECT_EQ(order.Compare(0, 50), 0);  // 'A' and 'A' again
    EXPECT_EQ(order.Compare(0, 1), -1);
}

}  // namespace
}  // namespace tessavo
