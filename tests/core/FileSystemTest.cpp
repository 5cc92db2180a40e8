/*
 * Tests the platform layer's folder scan, folder creation and removal, read-only opening,
 * companion lookup and path-text helpers against a scratch tree from test::TestTree. Each test
 * writes files under m_root with Write or MakeFolder, calls the platform function, and compares
 * the result with paths built by Path, so expectations are full paths. Tests that need POSIX
 * features skip on Windows or branch on _WIN32. The descriptor-limit and permission tests change
 * state for the whole process and undo it before their checks, so a failed expectation never
 * leaves the limit low or a folder locked.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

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

// The expected list shows the order: a folder's files come first, sorted so that ".hidden.jpg"
// precedes "a.mov". Its subfolders follow, each scanned completely before the next, so "2009"
// comes before "2010" and "2010/deep". Hidden names are listed, and the empty folder adds nothing.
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
        Path(".hidden.jpg"), Path("a.mov"),      Path("b.jpg"),
        Path("2009/e.jpg"),  Path("2010/c.jpg"), Path("2010/deep/d.jpg"),
    };
    EXPECT_EQ(found, expected);

    // A trailing separator is not doubled; a file or a missing folder yields nothing.
    std::vector<std::string> again;
    // With the trailing slash the result is still m_root + "/2009/e.jpg", with one separator.
    ScanFolder(m_root + "/2009/", again);
    EXPECT_EQ(again, std::vector<std::string>{m_root + "/2009/e.jpg"});
    // again is not cleared, so its size staying 1 after these two calls proves that neither
    // appended anything.
    ScanFolder(Path("b.jpg"), again);
    ScanFolder(Path("missing"), again);
    EXPECT_EQ(again.size(), 1u);
}

TEST_F(FileSystemTest, ScanFollowsFolderLinksWithoutLoopingAndListsOtherEntriesAsFiles) {
    TESSAVO_SKIP_ON_WINDOWS("Windows has no FIFOs");
    Write("photos/a.jpg", "a");
    // "up" resolves to m_root, which holds photos again. The expected list has no entry below
    // photos/up, so the scan does not walk back into a folder it is already inside.
    ASSERT_TRUE(test::MakeSymlink("..", Path("photos/up")));  // loops back
    ASSERT_TRUE(test::MakeSymlink("missing.jpg", Path("photos/dangling.jpg")));
    ASSERT_TRUE(test::MakeFifo(Path("photos/pipe.jpg")));

    std::vector<std::string> found;
    ScanFolder(Path("photos"), found);
    // The dangling link and the FIFO are listed as files, although neither is a readable regular
    // file.
    const std::vector<std::string> expected = {Path("photos/a.jpg"), Path("photos/dangling.jpg"),
                                               Path("photos/pipe.jpg")};
    EXPECT_EQ(found, expected);
}

// Files come before subfolders, and "d" sorts before "z", so the scan reaches bottom.jpg first. It
// meets each z folder on its way back up, the deepest one first.
TEST_F(FileSystemTest, ADeepTreeIsScannedWhateverTheDescriptorLimit) {
    // 1500 levels of "d", with a later sibling "z" holding a file at two depths: coming back up
    // from the bottom, the scan must find its way into folders it had to close on the way down.
    std::string deep = m_root;
    std::vector<std::string> expected;
    std::vector<std::string> siblings;
    for (int level = 0; level < 1500; ++level) {
        if (level == 3 || level == 700) {
            // The substr strips m_root and its slash, because Write takes a relative path. At
            // level 3, deep is m_root + "/d/d/d", so this file is d/d/d/z/IMG.JPG.
            siblings.push_back(Write(deep.substr(m_root.size() + 1) + "/z/IMG.JPG", "z"));
        }
        deep += "/d";
    }
    ASSERT_TRUE(platform::CreateDirectories(deep));
    expected.push_back(Write(deep.substr(m_root.size() + 1) + "/bottom.jpg", "b"));
    // The siblings were collected top-down, but they are found bottom-up, hence the reversal.
    expected.insert(expected.end(), siblings.rbegin(), siblings.rend());

#ifndef _WIN32
    // Windows has no such limit: there the deep tree alone is scanned.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    // 64 descriptors are far fewer than the 1500 levels, so the scan cannot keep one folder open
    // per level.
    low.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
#endif
    std::vector<std::string> found;
    std::vector<platform::ScanFailure> failures;
    // The limit is restored right after the scan, before any expectation runs.
    ScanFolder(m_root, found, &failures);
#ifndef _WIN32
    ::setrlimit(RLIMIT_NOFILE, &saved);
#endif

    EXPECT_EQ(found, expected);
    // googletest streams this message only when the expectation fails, so front() is read only
    // from a non-empty vector.
    EXPECT_TRUE(failures.empty()) << failures.front().Path << ": " << failures.front().Reason;
}

TEST_F(FileSystemTest, EveryFolderThatCannotBeListedIsTold) {
    TESSAVO_SKIP_ON_WINDOWS("Windows keeps no permission bits to lock a folder with");
    Write("photos/a.jpg", "a");
    Write("photos/locked/hidden.jpg", "h");  // cannot be listed
    Write("photos/sealed/seen.jpg", "s");    // can be listed but not entered
    Write("photos/sealed/inner/unseen.jpg", "u");
    ASSERT_TRUE(test::MakeSymlink("..", Path("photos/up")));  // a loop is no failure
    // Mode 0300 lacks read permission, so locked cannot be listed. Mode 0600 on the next line
    // lacks execute: sealed can be listed, but inner cannot be entered, and both show up as
    // failures.
    ASSERT_EQ(::chmod(Path("photos/locked").c_str(), 0300), 0);
    ASSERT_EQ(::chmod(Path("photos/sealed").c_str(), 0600), 0);

    struct Case {
        std::string Folder;
        std::vector<std::string> Found;
        std::vector<std::string> Failed;
    };
    // A missing folder is reported under its own path. A file or an empty path yields neither
    // entries nor failures.
    const std::vector<Case> cases = {
        {Path("photos"),
         {Path("photos/a.jpg"), Path("photos/sealed/seen.jpg")},
         {Path("photos/locked"), Path("photos/sealed/inner")}},
        {Path("missing"), {}, {Path("missing")}},
        {Path("photos/a.jpg"), {}, {}},  // a file is not a folder, nor a failure
        {"", {}, {}},
    };
    std::vector<std::vector<std::string>> found(cases.size());
    std::vector<std::vector<platform::ScanFailure>> failures(cases.size());
    {
        // Results are only gathered while asAnyUser lives. The modes are set back to 0700 before
        // checking, so teardown can remove the tree even if a check fails.
        test::WithoutFilePowers asAnyUser;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            ScanFolder(cases[i].Folder, found[i], &failures[i]);
        }
    }
    ::chmod(Path("photos/locked").c_str(), 0700);
    ::chmod(Path("photos/sealed").c_str(), 0700);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Folder);
        EXPECT_EQ(found[i], cases[i].Found);
        std::vector<std::string> failed;
        for (const platform::ScanFailure& failure : failures[i]) {
            failed.push_back(failure.Path);
            EXPECT_FALSE(failure.Reason.empty());
        }
        EXPECT_EQ(failed, cases[i].Failed);
    }
}

TEST_F(FileSystemTest, PathsLongerThanTheSystemLimitAreScannedCreatedAndRead) {
    std::string deep = m_root;
    const std::string component(200, 'd');
    // The loop adds 201 characters per step until the length reaches PATH_MAX + 500. With a
    // PATH_MAX of 4096, it stops at the first length of 4596 or more.
    while (deep.size() < PATH_MAX + 500) {
        deep += "/" + component;
    }
    std::string error;
    ASSERT_TRUE(platform::CreateDirectories(deep, &error)) << error;
    ASSERT_TRUE(platform::IsDirectory(deep));

    // Write through a short relative path from inside the deep folder.
    const std::string file = deep + "/IMG_0001.JPG";
    {
        // O_EXCL makes this a true creation: the open fails if the file already exists.
        const int fd = platform::OpenPath(file, O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "photo", 5), 5);
        ::close(fd);
    }
    std::vector<std::string> found;
    ScanFolder(m_root, found);
    // The scan must descend the whole over-long chain to find this single file.
    EXPECT_EQ(found, std::vector<std::string>{file});

    platform::ReadOnlyFile in(file);
    ASSERT_TRUE(in.IsOpen());
    EXPECT_EQ(in.Size(), 5u);
    EXPECT_TRUE(platform::GetFileTimes(file).has_value());
    EXPECT_TRUE(platform::Exists(file));
}

TEST_F(FileSystemTest, NamesThatAreNotUtf8PassUnchanged) {
    TESSAVO_SKIP_ON_WINDOWS("Windows names are Unicode: none holds bytes that are not UTF-8");
    const std::string name = "caf\xe9 \xff.jpg";
    Write(name, "x");
    std::vector<std::string> found;
    ScanFolder(m_root, found);
    ASSERT_EQ(found.size(), 1u);
    // The name holds bytes that are not UTF-8. Equality here means the scan passed them through
    // byte for byte.
    EXPECT_EQ(found[0], Path(name));
    EXPECT_TRUE(platform::IsRegularFile(found[0]));
}

TEST_F(FileSystemTest, CreateDirectoriesReportsAFileInTheWay) {
    Write("blocker", "x");
    std::string error;
    EXPECT_FALSE(platform::CreateDirectories(Path("blocker/sub"), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(platform::CreateDirectories(Path("a/b/c")));
    // A second call on a folder that already exists still reports success.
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
    // CreateFolder returns 0 when it creates the folder and an errno value otherwise. An existing
    // folder or file gives EEXIST, and it does not create missing parents (ENOENT).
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
    // RemoveEmptyFolder refuses a folder with content and a plain file alike.
    EXPECT_FALSE(platform::RemoveEmptyFolder(Path("full")));
    EXPECT_FALSE(platform::RemoveEmptyFolder(Path("file")));
    EXPECT_TRUE(platform::RemoveEmptyFolder(deep + "/new"));
    EXPECT_FALSE(platform::Exists(deep + "/new"));
}

TEST_F(FileSystemTest, OnlyRegularFilesOpenForReading) {
    if (test::MakeFifo(Path("pipe"))) {
        // On POSIX, a blocking open of a FIFO for reading waits for a writer, so the test would
        // hang if ReadOnlyFile opened it that way.
        EXPECT_FALSE(platform::ReadOnlyFile(Path("pipe")).IsOpen());  // must not block either
    } else {
        ASSERT_TRUE(test::OnWindows);  // which has no FIFOs
    }
    MakeFolder("folder");
    EXPECT_FALSE(platform::ReadOnlyFile(Path("folder")).IsOpen());
    EXPECT_FALSE(platform::ReadOnlyFile(Path("missing")).IsOpen());
    // An empty regular file still opens.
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
    // The extension matches regardless of case: asking for .THM finds .thm when that is the only
    // one.
    EXPECT_EQ(finder.Find(Path("a/MVI_0001.THM")), Path("a/MVI_0001.thm"));
    // When both spellings exist, the one with the exact case asked for is returned.
    EXPECT_EQ(finder.Find(Path("a/MVI_0002.THM")), Path("a/MVI_0002.THM"));
    // The stem must match exactly: mvi_0003 does not answer MVI_0003.
    EXPECT_EQ(finder.Find(Path("a/MVI_0003.THM")), "");
    EXPECT_EQ(finder.Find(Path("a/MVI_0004.THM")), "");
    EXPECT_EQ(finder.Find(Path("missing/MVI_0001.THM")), "");
}

TEST(PathTextTest, TellsAbsolutePathsAndRootsAndTakesTypedPaths) {
    // `resolved` is the path read against the working folder "D:/albums" on Windows, "/albums"
    // here.
    const struct {
        // program is the path as ProgramPath hands it on. On Windows, backslashes become slashes
        // there, but resolved keeps an absolute path as typed.
        const char* path;
        bool absolute;
        bool root;
        const char* program;
        const char* resolved;
    } cases[] = {
#ifdef _WIN32
        {"", false, false, "", "D:/albums/"},
        {"photos/2010", false, false, "photos/2010", "D:/albums/photos/2010"},
        {"C:/photos", true, false, "C:/photos", "C:/photos"},
        {"C:\\photos\\2010", true, false, "C:/photos/2010", "C:\\photos\\2010"},
        {"c:", false, true, "c:", "c:"},  // the drive's working folder
        {"d:photos", false, false, "d:photos", "D:/albums/photos"},
        {"C:/", true, true, "C:/", "C:/"},
        {"C:photos", false, false, "C:photos", "C:photos"},
        {"/photos", false, false, "/photos", "D:/photos"},  // the working folder's drive
        {"\\\\server\\share", true, true, "//server/share", "\\\\server\\share"},
        {"//server/share/", true, true, "//server/share/", "//server/share/"},
        {"//server/share/photos", true, false, "//server/share/photos", "//server/share/photos"},
#else
        {"", false, false, "", "/albums/"},
        {"photos/2010", false, false, "photos/2010", "/albums/photos/2010"},
        {"/", true, true, "/", "/"},
        {"/photos", true, false, "/photos", "/photos"},
        {"//photos", true, false, "//photos", "//photos"},
        {"C:/photos", false, false, "C:/photos", "/albums/C:/photos"},
        {"a\\b", false, false, "a\\b", "/albums/a\\b"},  // a backslash is part of a name
#endif
    };
#ifdef _WIN32
    const char* const working = "D:/albums";
#else
    const char* const working = "/albums";
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::IsAbsolutePath(c.path), c.absolute);
        EXPECT_EQ(platform::IsRootPath(c.path), c.root);
        EXPECT_EQ(platform::ProgramPath(c.path), c.program);
        // On POSIX, "" resolves to "/albums/" with a trailing slash. "C:/photos" is relative
        // there, so it is appended to the working folder.
        EXPECT_EQ(platform::ResolvePath(working, c.path), c.resolved);
    }
}

// On Windows, forbidden characters and the control byte become '_', trailing dots and spaces are
// dropped ("..." becomes empty), and "_" is added after stems like con, Aux, LPT9. COM0 and
// CONSOLE are left as they are.
TEST(PathTextTest, ComposedNamesAreNamesTheSystemCanHold) {
    const struct {
        const char* name;
        const char* windows;  // elsewhere every name stays as it is
    } cases[] = {
        {"2012", "2012"},         {"05-May", "05-May"},
        {"12:30", "12_30"},       {"a<b>c\"d|e?f*g\x01", "a_b_c_d_e_f_g_"},
        {"Holiday. ", "Holiday"}, {"...", ""},
        {"con", "con_"},          {"Aux.photos", "Aux_.photos"},
        {"LPT9", "LPT9_"},        {"COM0", "COM0"},
        {"CONSOLE", "CONSOLE"},   {"День рождения", "День рождения"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
#ifdef _WIN32
        EXPECT_EQ(platform::UsableName(c.name), c.windows);
#else
        EXPECT_EQ(platform::UsableName(c.name), c.name);
#endif
    }
}

}  // namespace
}  // namespace tessavo
