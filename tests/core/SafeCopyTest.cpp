/*
 * Exercises the platform copy and move helpers against real folders built by TestTree.
 * CopyNoReplace and MoveNoReplace must never overwrite an existing name, must keep content,
 * modification time and permissions, and must work past PATH_MAX. PrepareCopy stages a copy that
 * Publish can try under several names in turn, and a dropped one must leave nothing. Other tests
 * kill a copy midway, fill a tiny disk and check sparse holes, and RemoveStaleTemporaries must
 * sweep only this program's own old temporaries.
 */
#ifndef _WIN32
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/TestTree.h"
#include "platform/FileSystem.h"
#include "platform/SafeCopy.h"
#include "platform/SafeMove.h"

namespace tessavo {
namespace {

using platform::CopyNoReplace;
using platform::CopyStatus;

class SafeCopyTest : public test::TestTree {
protected:
    /// Names in `folder`, hidden ones included.
    static std::vector<std::string> Entries(const std::string& folder) {
        // Errors are caught in `failed`, so a missing folder yields an empty list instead of
        // throwing; sorting makes results comparable with literal vectors.
        std::vector<std::string> names;
        std::error_code failed;
        for (const auto& entry :
             std::filesystem::directory_iterator(test::FsPath(folder), failed)) {
            const std::u8string name = entry.path().filename().u8string();
            names.emplace_back(name.begin(), name.end());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    /// The modification time of `path` in whole seconds.
    static std::int64_t ModifiedAt(const std::string& path) {
        platform::FileStatus status;
        EXPECT_TRUE(platform::StatPath(path, status)) << path;
        return status.Modification.tv_sec;
    }
};

TEST_F(SafeCopyTest, CopyKeepsContentModificationTimeAndPermissions) {
    // 3 MiB plus 17 bytes, so the data cannot fill a whole number of large chunks and the ragged
    // tail gets checked.
    const std::string content(3 * 1024 * 1024 + 17, 'c');
    const std::string source = Write("src/IMG_0001.JPG", content);
    using std::filesystem::perms;
    // Owner read and write plus group read, which the check further down expects as 0640.
    std::filesystem::permissions(test::FsPath(source),
                                 perms::owner_read | perms::owner_write | perms::group_read);
    SetTimes(source, 1000000000, 1336160959);
    MakeFolder("dst");

    platform::FileIdentity copied;
    std::string error;
    ASSERT_EQ(
        CopyNoReplace(source, Path("dst/IMG_0001.JPG"), {.FlushToDisk = true}, &error, &copied),
        CopyStatus::Copied)
        << error;
    EXPECT_EQ(Read(Path("dst/IMG_0001.JPG")), content);
    platform::FileStatus status;
    ASSERT_TRUE(platform::StatPath(Path("dst/IMG_0001.JPG"), status));
    EXPECT_EQ(status.Modification.tv_sec, 1336160959);
    if (!test::OnWindows) {  // Windows keeps only a read-only attribute
        EXPECT_EQ(status.Permissions & 0777, 0640u);
    }
    // The identity handed back by the copy must still match the source, so the source was not
    // changed while it was read.
    EXPECT_TRUE(copied.Unchanged(*platform::IdentityOf(source)));
    // Only the finished name may be in dst, with no temporary left beside it.
    EXPECT_EQ(Entries(Path("dst")), std::vector<std::string>{"IMG_0001.JPG"});
}

TEST_F(SafeCopyTest, CopiesEveryByteWhateverTheSizeOrTheFolderDepth) {
    std::string deep = MakeFolder("deep");
    // Adds 200-character folder names until the path is at least 300 bytes longer than PATH_MAX.
    while (deep.size() < PATH_MAX + 300) {
        deep += "/" + std::string(200, 'd');
    }
    ASSERT_TRUE(platform::CreateDirectories(deep));
    MakeFolder("dst");
    // Read through the platform layer, which takes paths of any length.
    auto content = [](const std::string& path) {
        const platform::ReadOnlyFile file(path);
        std::string bytes(file.Size().value_or(0), '\0');
        EXPECT_EQ(file.ReadAt(bytes.data(), bytes.size(), 0),
                  static_cast<std::int64_t>(bytes.size()));
        return bytes;
    };

    struct Case {
        const char* name;
        std::string source, destination;
    };
    // Covers a zero-byte file, a sparse file of 64 MiB plus 17 bytes, and a destination deeper
    // than the path limit.
    const Case cases[] = {
        {"empty", Write("empty.jpg", ""), Path("dst/empty.jpg")},
        {"larger than one kernel copy", WriteSparse("big.mov", 64 * 1024 * 1024 + 17, 'z'),
         Path("dst/big.mov")},
        {"in a folder deeper than the path limit", Write("photo.jpg", "photo"),
         deep + "/photo.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        ASSERT_EQ(CopyNoReplace(c.source, c.destination, {}, &error), CopyStatus::Copied) << error;
        EXPECT_EQ(content(c.destination), content(c.source));
        // A second copy to the same destination must report NameTaken rather than overwrite the
        // first.
        EXPECT_EQ(CopyNoReplace(c.source, c.destination, {}, &error), CopyStatus::NameTaken);
    }
}

TEST_F(SafeCopyTest, AMoveRenamesWithoutReplacingWhateverTheFolderDepth) {
    std::string deep = MakeFolder("deep");
    while (deep.size() < PATH_MAX + 300) {
        deep += "/" + std::string(200, 'd');
    }
    ASSERT_TRUE(platform::CreateDirectories(deep));
    MakeFolder("dst");
    const std::string near = Path("dst/photo.jpg");
    const std::string far = deep + "/photo.jpg";
    // Out to the deep folder and back: both ways need the walk through the folders.
    for (const auto& [from, to] :
         {std::pair{Write("photo.jpg", "photo"), far}, std::pair{far, near}}) {
        SCOPED_TRACE(to);
        const platform::FileIdentity before = *platform::IdentityOf(from);
        platform::FileIdentity moved;
        std::string error;
        ASSERT_EQ(platform::MoveNoReplace(from, to, &moved, &error), platform::MoveStatus::Moved)
            << error;
        // The moved identity must equal the source's identity taken before the move and the
        // identity found at the destination, so the same file was renamed rather than copied.
        EXPECT_TRUE(moved.Unchanged(before));
        EXPECT_TRUE(moved.Unchanged(*platform::IdentityOf(to)));
        EXPECT_FALSE(platform::Exists(from));
    }
    const std::string other = Write("other.jpg", "other");
    // near already holds the moved photo, so this move must fail and leave both files as they
    // were.
    EXPECT_EQ(platform::MoveNoReplace(other, near), platform::MoveStatus::NameTaken);
    EXPECT_EQ(Read(near), "photo");
    EXPECT_EQ(Read(other), "other");
    // A user may not be allowed to make a symbolic link on Windows: that case is left out.
    if (test::MakeSymlink(other, Path("link"))) {
        // A symbolic link as source is refused with NotMoved.
        EXPECT_EQ(platform::MoveNoReplace(Path("link"), Path("dst/link")),
                  platform::MoveStatus::NotMoved);
    } else {
        ASSERT_TRUE(test::OnWindows);
    }
    // A folder as source is refused too.
    EXPECT_EQ(platform::MoveNoReplace(Path("dst"), Path("dst2")), platform::MoveStatus::NotMoved);
}

TEST_F(SafeCopyTest, NeverReplacesAndLeavesNothingBehindOnFailure) {
    const std::string source = Write("a.jpg", "new");
    const std::string taken = Write("dst/a.jpg", "old");
    // A user may not be allowed to make a symbolic link on Windows: that case is left out.
    std::error_code noLink;
    // The link points at a name that does not exist, so only the link itself is in the way.
    std::filesystem::create_symlink("nowhere", test::FsPath(Path("dst/link.jpg")), noLink);
    ASSERT_TRUE(test::OnWindows || !noLink) << noLink.message();

    struct Case {
        const char* name;
        std::string source, destination;
        CopyStatus expected;
    };
    const Case cases[] = {
        {"name taken", source, taken, CopyStatus::NameTaken},
        {"dangling link in the way", source, Path("dst/link.jpg"), CopyStatus::NameTaken},
        {"source missing", Path("missing.jpg"), Path("dst/b.jpg"), CopyStatus::Failed},
        {"source is a folder", Path("dst"), Path("dst/c.jpg"), CopyStatus::Failed},
        {"folder missing", source, Path("nowhere/a.jpg"), CopyStatus::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Skips the link case when the link could not be made.
        if (noLink && c.destination == Path("dst/link.jpg")) {
            continue;
        }
        std::string error;
        EXPECT_EQ(CopyNoReplace(c.source, c.destination, {}, &error), c.expected);
        // An error text is expected exactly for Failed, and never for NameTaken.
        EXPECT_EQ(c.expected == CopyStatus::Failed, !error.empty());
    }
    EXPECT_EQ(Read(taken), "old");
    const std::vector<std::string> left =
        noLink ? std::vector<std::string>{"a.jpg"} : std::vector<std::string>{"a.jpg", "link.jpg"};
    // After every case, dst holds only what was there before: no partial or temporary file.
    EXPECT_EQ(Entries(Path("dst")), left);
}

TEST_F(SafeCopyTest, APreparedCopyOutlivesATakenNameAndADroppedOneLeavesNothing) {
    const std::string content(200 * 1024 + 3, 'p');
    const std::string source = Write("src/IMG_0001.JPG", content);
    SetTimes(source, 1000000000, 1336160959);
    Write("dst/IMG_0001.JPG", "old");
    Write("dst/IMG_0002.JPG", "older");

    std::string error;
    // Stages the source's content in dst before any final name is chosen.
    platform::PreparedCopy prepared = platform::PrepareCopy(source, Path("dst"), {}, &error);
    ASSERT_TRUE(prepared.IsReady()) << error;
    EXPECT_TRUE(prepared.Source().Unchanged(*platform::IdentityOf(source)));
    // Taken names leave the copy ready for the next; nothing is replaced.
    EXPECT_EQ(platform::Publish(prepared, "IMG_0001.JPG", {}, &error), CopyStatus::NameTaken);
    EXPECT_EQ(platform::Publish(prepared, "IMG_0002.JPG", {}, &error), CopyStatus::NameTaken);
    ASSERT_TRUE(prepared.IsReady());
    platform::FileIdentity copied;
    ASSERT_EQ(platform::Publish(prepared, "IMG_0003.JPG", {.FlushToDisk = true}, &error, &copied),
              CopyStatus::Copied)
        << error;
    // A successful Publish uses up the staged copy.
    EXPECT_FALSE(prepared.IsReady());
    EXPECT_TRUE(copied.Unchanged(*platform::IdentityOf(source)));
    EXPECT_EQ(Read(Path("dst/IMG_0001.JPG")), "old");
    EXPECT_EQ(Read(Path("dst/IMG_0002.JPG")), "older");
    EXPECT_EQ(Read(Path("dst/IMG_0003.JPG")), content);
    // The published file keeps the source's modification time.
    EXPECT_EQ(ModifiedAt(Path("dst/IMG_0003.JPG")), 1336160959);

    // A copy prepared, moved and dropped unpublished leaves no file, hidden or not.
    {
        platform::PreparedCopy dropped = platform::PrepareCopy(source, Path("dst"), {});
        ASSERT_TRUE(dropped.IsReady());
        platform::PreparedCopy moved = std::move(dropped);
        // Moving hands the staged copy over, leaving the moved-from object not ready.
        EXPECT_FALSE(dropped.IsReady());
        EXPECT_TRUE(moved.IsReady());
    }
    // Both objects are gone at the end of the block, and dst gains no file from the unpublished
    // copy.
    EXPECT_EQ(Entries(Path("dst")),
              (std::vector<std::string>{"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"}));
    // A source or folder that cannot serve gives a copy that is not ready, and a reason.
    EXPECT_FALSE(platform::PrepareCopy(Path("missing.jpg"), Path("dst"), {}, &error).IsReady());
    error.clear();
    EXPECT_FALSE(platform::PrepareCopy(source, Path("nowhere"), {}, &error).IsReady());
    EXPECT_FALSE(error.empty());
}

TEST_F(SafeCopyTest, AKilledCopyLeavesEitherTheWholeFileOrNothing) {
    // In the child process the payload holds source and destination separated by a newline; the
    // child runs only the copy and returns.
    if (const std::optional<std::string> child = test::ChildPayload()) {
        const std::size_t line = child->find('\n');
        CopyNoReplace(child->substr(0, line), child->substr(line + 1), {.FlushToDisk = true});
        return;
    }
    // 256 MiB, so the copy is still running when the kill arrives.
    const std::string content(256 * 1024 * 1024, 'k');
    const std::string source = Write("huge.mov", content);
    MakeFolder("dst");
    const std::string destination = Path("dst/huge.mov");
    // Kills the copying child after 20 ms, or 500 ms on Windows.
    test::KillMidway([&] { CopyNoReplace(source, destination, {.FlushToDisk = true}); },
                     source + "\n" + destination,
                     std::chrono::milliseconds(test::OnWindows ? 500 : 20));

    const std::vector<std::string> left = Entries(Path("dst"));
    // An empty dst is the other allowed outcome; a partial or temporary file fails the test.
    if (!left.empty()) {  // the copy finished before the kill
        EXPECT_EQ(left, std::vector<std::string>{"huge.mov"});
        EXPECT_EQ(Read(destination), content);
    }
    // The source must stay whole after the kill.
    EXPECT_EQ(Read(source).size(), content.size());
}

TEST_F(SafeCopyTest, OnlyThisProgramsOwnTemporariesAreSwept) {
    const std::string prefix = std::string("dst/") + platform::TemporaryPrefix;
    // A regular file named by the prefix, 16 lowercase hex digits and ".tmp": the only shape swept
    // here.
    const std::string ours = Write(prefix + "0123456789abcdef.tmp", "x");
    // Names a user may give their own files, and entries that are not this user's files.
    std::vector<std::string> kept = {
        Write(prefix + "beach.JPG", "p"),
        Write(prefix + "0123456789abcde.tmp", "short"),
        Write(prefix + "0123456789abcdef0.tmp", "long"),
        Write(prefix + "FEDCBA9876543210.tmp", "upper case"),
        Write(prefix + "0123456789abcdef.tmp.jpg", "more after"),
        MakeFolder(prefix + "1111111111111111.tmp"),
    };
#ifndef _WIN32
    // Windows compares no owner: a stale temporary this user may remove goes, whoever made it.
    kept.push_back(Write(prefix + "2222222222222222.tmp", "another user's"));
    // Gives the file to a different user and group id, so a sweep that checks the owner must keep
    // it.
    ASSERT_EQ(::chown(kept.back().c_str(), 65534, 65534), 0);
#endif
    // A user may not be allowed to make a symbolic link on Windows: then there is none.
    std::error_code noLink;
    // A link that matches the name shape but points at `ours`; the test expects the sweep to leave
    // it in place.
    std::filesystem::create_symlink(test::FsPath(ours),
                                    test::FsPath(Path(prefix + "3333333333333333.tmp")), noLink);
    ASSERT_TRUE(test::OnWindows || !noLink) << noLink.message();
    const std::size_t links = noLink ? 0 : 1;

    // With default arguments, a file written moments ago is too young to sweep.
    platform::RemoveStaleTemporaries(Path("dst"));  // younger than a day
    EXPECT_TRUE(platform::IdentityOf(ours).has_value());
    // Passing a clock two days ahead makes `ours` stale, so it goes while every entry in `kept`
    // stays.
    platform::RemoveStaleTemporaries(Path("dst"), false, ::time(nullptr) + 2 * 24 * 60 * 60);
    EXPECT_FALSE(platform::IdentityOf(ours).has_value());
    for (const std::string& path : kept) {
        EXPECT_TRUE(platform::Exists(path)) << path;
    }
    EXPECT_EQ(Entries(Path("dst")).size(), kept.size() + links);  // the link stays too

    const std::string young = Write(prefix + "4444444444444444.tmp", "x");
    // With true as the second argument, the young temporary is removed as well, and only it.
    platform::RemoveStaleTemporaries(Path("dst"), true);
    EXPECT_FALSE(platform::IdentityOf(young).has_value());
    EXPECT_EQ(Entries(Path("dst")).size(), kept.size() + links);
}

// A file system of a given size, the holes of sparse files: Linux only (the Windows copy writes
// every byte, and a small volume would need a mounted image).
#ifndef _WIN32

TEST_F(SafeCopyTest, AFullDiskLeavesNoPartialFile) {
    // The tmpfs is sized at 64 KiB, so a 512 KiB copy cannot fit; mounting needs root, otherwise
    // the test is skipped.
    const std::string small = MakeFolder("small");
    if (::mount("tessavo-test", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    }
    const std::string source = Write("big.jpg", std::string(512 * 1024, 'b'));
    std::string error;
    EXPECT_EQ(CopyNoReplace(source, small + "/big.jpg", {}, &error), CopyStatus::Failed);
    EXPECT_FALSE(error.empty());
    // The failed copy must leave the small volume empty.
    EXPECT_TRUE(Entries(small).empty());
    ::umount2(small.c_str(), MNT_DETACH);
}

TEST_F(SafeCopyTest, ASparseFileKeepsItsHoles) {
    constexpr std::uint64_t Size = 16 * 1024 * 1024;
    const std::string source = WriteSparse("src/disk.mov", Size, 'z');
    {
        // Writes data at offset 0 and at the midpoint, so the holes lie between and after them.
        const int fd = ::open(source.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "head 2012:05:04 21:49:19", 24, 0), 24);
        ASSERT_EQ(::pwrite(fd, "middle", 6, Size / 2), 6);
        ::close(fd);
    }
    struct stat st {};
    ASSERT_EQ(::stat(source.c_str(), &st), 0);
    // st_blocks counts 512-byte units; if the source already has all 16 MiB allocated, the file
    // system keeps no holes and the test is skipped.
    if (static_cast<std::uint64_t>(st.st_blocks) * 512 >= Size) {
        GTEST_SKIP() << "this file system does not keep holes";
    }
    MakeFolder("dst");
    const std::string destination = Path("dst/disk.mov");
    ASSERT_EQ(CopyNoReplace(source, destination, {}), CopyStatus::Copied);
    ASSERT_EQ(::stat(destination.c_str(), &st), 0);
    EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), Size);
    // The copy must allocate under a quarter of its size, 4 MiB here, so the holes survived.
    EXPECT_LT(static_cast<std::uint64_t>(st.st_blocks) * 512, Size / 4);
    EXPECT_TRUE(Read(destination) == Read(source));
}

#endif

}  // namespace
}  // namespace tessavo
