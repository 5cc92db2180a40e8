#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "core/TestTree.h"
#include "platform/CompanionFinder.h"
#include "platform/FileSystem.h"
#include "platform/FolderScan.h"

namespace tessavo {
namespace {

using platform::ScanFolder;

class FileSystemTest : public test::TestTree {};

TEST_F(FileSystemTest, ScanListsFilesBeforeSubfoldersDepthFirstInNameOrder) {
    Write("b.jpg", "b");
    Write("a.mov", "a");
    Write(".hidden.jpg", "h");
    Write("2010/c.jpg", "c");
    Write("2010/deep/d.jpg", "d");
    Write("2009/e.jpg", "e");
    MakeFolder("empty");

    std::vector<std::string> found;
    ScanFolder(m_root, found);
    const std::vector<std::string> expected = {
        Path(".hidden.jpg"), Path("a.mov"),         Path("b.jpg"),
        Path("2009/e.jpg"),  Path("2010/c.jpg"),    Path("2010/deep/d.jpg"),
    };
    EXPECT_EQ(found, expected);

    // A trailing separator is not doubled; a file or a missing folder yields nothing.
    std::vector<std::string> again;
    ScanFolder(m_root + "/2009/", again);
    EXPECT_EQ(again, std::vector<std::string>{m_root + "/2009/e.jpg"});
    ScanFolder(Path("b.jpg"), again);
    ScanFolder(Path("missing"), again);
    EXPECT_EQ(again.size(), 1u);
}

TEST_F(FileSystemTest, ScanFollowsFolderLinksWithoutLoopingAndListsOtherEntriesAsFiles) {
    Write("photos/a.jpg", "a");
    ASSERT_EQ(::symlink("..", Path("photos/up").c_str()), 0);            // loops back
    ASSERT_EQ(::symlink("missing.jpg", Path("photos/dangling.jpg").c_str()), 0);
    ASSERT_EQ(::mkfifo(Path("photos/pipe.jpg").c_str(), 0644), 0);

    std::vector<std::string> found;
    ScanFolder(Path("photos"), found);
    const std::vector<std::string> expected = {Path("photos/a.jpg"), Path("photos/dangling.jpg"),
                                               Path("photos/pipe.jpg")};
    EXPECT_EQ(found, expected);
}

TEST_F(FileSystemTest, PathsLongerThanTheSystemLimitAreScannedCreatedAndRead) {
    std::string deep = m_root;
    const std::string component(200, 'd');
    while (deep.size() < PATH_MAX + 500) {
        deep += "/" + component;
    }
    std::string error;
    ASSERT_TRUE(platform::CreateDirectories(deep, &error)) << error;
    ASSERT_TRUE(platform::IsDirectory(deep));

    // Write through a short relative path from inside the deep folder.
    const std::string file = deep + "/IMG_0001.JPG";
    {
        const int fd = platform::OpenPath(file, O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "photo", 5), 5);
        ::close(fd);
    }
    std::vector<std::string> found;
    ScanFolder(m_root, found);
    EXPECT_EQ(found, std::vector<std::string>{file});

    platform::ReadOnlyFile in(file);
    ASSERT_TRUE(in.IsOpen());
    EXPECT_EQ(in.Size(), 5u);
    EXPECT_TRUE(platform::GetFileTimes(file).has_value());
    EXPECT_TRUE(platform::Exists(file));
}

TEST_F(FileSystemTest, NamesThatAreNotUtf8PassUnchanged) {
    const std::string name = "caf\xe9 \xff.jpg";
    Write(name, "x");
    std::vector<std::string> found;
    ScanFolder(m_root, found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], Path(name));
    EXPECT_TRUE(platform::IsRegularFile(found[0]));
}

TEST_F(FileSystemTest, CreateDirectoriesReportsAFileInTheWay) {
    Write("blocker", "x");
    std::string error;
    EXPECT_FALSE(platform::CreateDirectories(Path("blocker/sub"), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(platform::CreateDirectories(Path("a/b/c")));
    EXPECT_TRUE(platform::CreateDirectories(Path("a/b/c")));  // already there
}

TEST_F(FileSystemTest, CreateFolderSaysWhetherItCreatedTheFolder) {
    std::string deep = m_root;
    while (deep.size() < PATH_MAX + 300) {
        deep += "/" + std::string(200, 'd');
    }
    ASSERT_TRUE(platform::CreateDirectories(deep));
    struct Case {
        const char* name;
        std::string path;
        int expected;
    };
    const Case cases[] = {
        {"new", Path("new"), 0},
        {"there already", Path("new"), EEXIST},
        {"a file has the name", Write("file", "x"), EEXIST},
        {"parent missing", Path("missing/new"), ENOENT},
        {"deeper than the path limit", deep + "/new", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::CreateFolder(c.path), c.expected);
    }
    EXPECT_TRUE(platform::IsDirectory(deep + "/new"));

    // Removing again: only empty folders go, at any depth.
    Write("full/photo.jpg", "x");
    EXPECT_FALSE(platform::RemoveEmptyFolder(Path("full")));
    EXPECT_FALSE(platform::RemoveEmptyFolder(Path("file")));
    EXPECT_TRUE(platform::RemoveEmptyFolder(deep + "/new"));
    EXPECT_FALSE(platform::Exists(deep + "/new"));
}

TEST_F(FileSystemTest, OnlyRegularFilesOpenForReading) {
    ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0644), 0);
    MakeFolder("folder");
    EXPECT_FALSE(platform::ReadOnlyFile(Path("pipe")).IsOpen());  // must not block either
    EXPECT_FALSE(platform::ReadOnlyFile(Path("folder")).IsOpen());
    EXPECT_FALSE(platform::ReadOnlyFile(Path("missing")).IsOpen());
    EXPECT_TRUE(platform::ReadOnlyFile(Write("file", "")).IsOpen());
}

TEST_F(FileSystemTest, CompanionIsFoundWhateverTheCaseOfItsExtension) {
    Write("a/MVI_0001.AVI", "v");
    Write("a/MVI_0001.thm", "t");
    Write("a/MVI_0002.THM", "t");
    Write("a/MVI_0002.thm", "t");
    Write("a/mvi_0003.THM", "t");  // other case before the extension: not a match
    MakeFolder("a/MVI_0004.THM");  // a folder is no companion

    platform::CompanionFinder finder;
    EXPECT_EQ(finder.Find(Path("a/MVI_0001.THM")), Path("a/MVI_0001.thm"));
    EXPECT_EQ(finder.Find(Path("a/MVI_0002.THM")), Path("a/MVI_0002.THM"));
    EXPECT_EQ(finder.Find(Path("a/MVI_0003.THM")), "");
    EXPECT_EQ(finder.Find(Path("a/MVI_0004.THM")), "");
    EXPECT_EQ(finder.Find(Path("missing/MVI_0001.THM")), "");
}

}  // namespace
}  // namespace tessavo
