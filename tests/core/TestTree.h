#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tessavo::test {

/// True in the Windows build, where a few things the tests look at do not exist (permission
/// bits, FIFOs, a user's symbolic links, a memory file system to mount).
#ifdef _WIN32
inline constexpr bool OnWindows = true;
#else
inline constexpr bool OnWindows = false;
#endif

/// Skips the running test on Windows, saying why (`why` streams into GTEST_SKIP).
#define TESSAVO_SKIP_ON_WINDOWS(why)  \
    if (::tessavo::test::OnWindows) { \
        GTEST_SKIP() << why;          \
    }                                 \
    static_cast<void>(0)

/// Makes `link` a symbolic link to `target` (MakeSymlink); where none can be made, the running
/// test skips on Windows and fails elsewhere.
#define TESSAVO_MAKE_SYMLINK(target, link)                          \
    if (!::tessavo::test::MakeSymlink(target, link)) {              \
        TESSAVO_SKIP_ON_WINDOWS(                                    \
            "no symbolic link can be made here (Windows lets only " \
            "some users make them; Wine makes none)");              \
        FAIL() << "cannot make the symbolic link " << (link);       \
    }                                                               \
    static_cast<void>(0)

/// `path`, a program path (UTF-8, '/' between components, any length), as a
/// std::filesystem::path.
std::filesystem::path FsPath(const std::string& path);

/// `path` as a program path: UTF-8, '/' between components (no "\\?\" prefix on Windows).
std::string PathText(const std::filesystem::path& path);

/// Sets the environment variable `name` of this process to `value`, or removes it when there is
/// no value. On Windows the time zone does not follow TZ: the system's own zone is used (under
/// Wine, the zone of TZ when Wine was started).
void SetEnvironment(const std::string& name, const std::optional<std::string>& value);

/// Makes `link` a symbolic link to `target` (as written: relative to the link's folder or
/// absolute). False when none could be made: on Windows only some users may make them, and Wine
/// pretends to but makes none.
bool MakeSymlink(const std::string& target, const std::string& link);

/// Makes a FIFO named `path`. False when it cannot, and always on Windows, which has none.
bool MakeFifo(const std::string& path);

/// Writes the cached pages of `path` to disk and drops them from memory where the system lets a
/// program do so, so that the next read waits for the disk.
void DropFromMemory(const std::string& path);

/// A fresh temporary folder for one test, removed afterwards.
class TestTree : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// The full path of `relative` inside the tree.
    std::string Path(const std::string& relative) const;
    /// Writes `content` to `relative`, creating its folders; returns the full path.
    std::string Write(const std::string& relative, const std::string& content);
    /// Makes a sparse file of `size` bytes ending in `last`; returns the full path.
    std::string WriteSparse(const std::string& relative, std::uint64_t size, char last);
    /// Writes `bytes` into the existing file `path` at `offset`, past its end too (leaving a hole
    /// before them where the file system keeps holes).
    static void WriteAt(const std::string& path, std::uint64_t offset, const std::string& bytes);
    /// Creates the folder `relative` with its parents; returns the full path.
    std::string MakeFolder(const std::string& relative);
    /// Sets the access and modification times of `path` (seconds since the epoch).
    static void SetTimes(const std::string& path, std::int64_t access, std::int64_t modification);
    /// The content of the file `path`.
    static std::string Read(const std::string& path);
    /// Makes `relative` a symbolic link to a fresh folder on another file system than the tree
    /// (a memory file system), removed with the tree: files placed there are copied, never
    /// renamed. False when there is no such file system here.
    bool LinkToAnotherFileSystem(const std::string& relative);

    std::string m_root;
    /// The folders made on another file system, removed with the tree.
    std::vector<std::string> m_elsewhere;
};

/// While it lives, the calling thread (and every thread it starts meanwhile) is held to the
/// permission bits like any user: root's powers to read, search and write past them are put
/// aside, so that a test of an unreadable folder or a read-only source means the same as root.
/// Put in place before the job's threads start.
class WithoutFilePowers {
public:
    WithoutFilePowers();
    ~WithoutFilePowers();
    WithoutFilePowers(const WithoutFilePowers&) = delete;
    WithoutFilePowers& operator=(const WithoutFilePowers&) = delete;

private:
    bool m_dropped = false;
};

/// Runs `work` in a child process and kills the child after `delay`, whether or not the work
/// is done; returns once the child is gone. On Windows, which cannot fork, the child is this
/// test program again, running only the current test with `payload` in its environment: the
/// test begins by asking ChildPayload() and, in the child, does its work from the payload and
/// nothing else.
void KillMidway(const std::function<void()>& work, const std::string& payload,
                std::chrono::milliseconds delay);

/// The payload given to KillMidway, in the child process it started on Windows; nothing
/// otherwise.
std::optional<std::string> ChildPayload();

/// Bytes read by this process so far (all read system calls), or nothing where the system does
/// not tell.
std::optional<std::uint64_t> BytesReadByProcess();

/// Bytes of `size` with the date text `date` at `offset` (filler elsewhere).
std::string HeadWithDate(std::size_t size, std::size_t offset, const std::string& date);

}  // namespace tessavo::test
