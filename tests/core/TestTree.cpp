/*
 * Helpers that give each core test a throwaway folder, plus the system-specific operations the
 * tests need, each with a Windows branch and a POSIX one. TestTree::SetUp makes a uniquely named
 * root folder. Every other member builds its paths from that root with Path and converts them
 * through FsPath before touching the file system. TearDown first gives the owner full rights on
 * every entry, then removes the root and any folders made on another file system.
 */
#include "core/TestTree.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

// The helpers that differ between systems are spelled out here, once, so that the tests
// themselves stay free of system calls.

namespace tessavo::test {

// On Windows only an absolute path of the form "C:/..." is changed: its slashes become backslashes
// and it gains the long-path prefix, so "C:/a/b" becomes "\\?\C:\a\b". Relative paths keep their
// slashes. Elsewhere the bytes pass through as they are.
std::filesystem::path FsPath(const std::string& path) {
#ifdef _WIN32
    // The program's paths are UTF-8 (a narrow path would be read in the ANSI code page), and
    // may be longer than MAX_PATH: an absolute one takes the "\\?\" form.
    std::u8string wide(path.begin(), path.end());
    if (wide.size() > 2 && wide[1] == u8':' && wide[2] == u8'/') {
        for (char8_t& c : wide) {
            if (c == u8'/') {
                c = u8'\\';
            }
        }
        wide.insert(0, u8"\\\\?\\");
    }
    return std::filesystem::path(wide);
#else
    return std::filesystem::path(path);
#endif
}

// The generic form already uses '/', and its UTF-8 bytes are copied one for one into the narrow
// string.
std::string PathText(const std::filesystem::path& path) {
    const std::u8string text = path.generic_u8string();
    std::string result(text.begin(), text.end());
#ifdef _WIN32
    // The "\\?\" prefix of a long path, which MinGW's generic form spells "//?/" or "/?/".
    for (const std::string_view prefix : {"//?/", "/?/"}) {
        if (result.starts_with(prefix)) {
            result.erase(0, prefix.size());
            break;
        }
    }
#endif
    return result;
}

void SetEnvironment(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
    // The wide variables are the ones the program reads (an empty value removes a variable).
    const std::wstring wideName = std::filesystem::path(name).wstring();
    // A missing value becomes the empty string, which the Windows call takes as removal.
    const std::string narrow = value.value_or("");
    const std::u8string text(narrow.begin(), narrow.end());
    const std::wstring wideValue = std::filesystem::path(text).wstring();
    EXPECT_EQ(::_wputenv_s(wideName.c_str(), wideValue.c_str()), 0) << name;
    ::_tzset();
#else
    EXPECT_EQ(value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str()), 0)
        << name;
    ::tzset();
#endif
}

bool MakeSymlink(const std::string& target, const std::string& link) {
#ifdef _WIN32
    std::filesystem::path to = FsPath(target);
    to.make_preferred();
    const std::filesystem::path at = FsPath(link);
    // A relative target is resolved from the link's folder to decide whether it names a folder.
    // Windows needs the directory flag for a link to a folder.
    const bool folder = std::filesystem::is_directory(at.parent_path() / to);
    const DWORD flags =
        (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    // Wine says it made the link and makes nothing: only a link that is there counts.
    ::CreateSymbolicLinkW(at.c_str(), to.c_str(), flags);
    const DWORD attributes = ::GetFileAttributesW(at.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
#else
    // The target text is stored as given, so a relative target stays relative to the link's
    // folder.
    return ::symlink(target.c_str(), link.c_str()) == 0;
#endif
}

bool MakeFifo(const std::string& path) {
#ifdef _WIN32
    static_cast<void>(path);
    return false;
#else
    // Mode 0644 is still reduced by the process's umask.
    return ::mkfifo(path.c_str(), 0644) == 0;
#endif
}

void DropFromMemory(const std::string& path) {
#ifdef _WIN32
    // Windows gives a program no call to drop the cached pages of one file: they stay.
    static_cast<void>(path);
#else
    // A file that cannot be opened is left alone without any report.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
#endif
}

void TestTree::SetUp() {
#ifdef _WIN32
    const std::u8string temp = std::filesystem::temp_directory_path().generic_u8string();
    std::string base(temp.begin(), temp.end());
    // Trailing slashes are trimmed so the joined name has a single '/'.
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    std::mt19937_64 random{std::random_device{}()};
    // create_directory returns false when the folder already exists, so a name that clashes just
    // leads to another random try. After 100 failures the root stays empty and the assertion below
    // fails the test.
    for (int attempt = 0; attempt < 100 && m_root.empty(); ++attempt) {
        const std::string candidate =
            base + "/tessavo-test-" + std::to_string(random() % 1000000000);
        if (std::filesystem::create_directory(FsPath(candidate))) {
            m_root = candidate;
        }
    }
    ASSERT_FALSE(m_root.empty());
#else
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the XXXXXX in place and creates the folder
    // with owner-only rights.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tessavo-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
#endif
}

void TestTree::TearDown() {
    std::error_code ignored;
    // Permissions changed by a test must not keep the tree from being removed.
    for (auto it = std::filesystem::recursive_directory_iterator(FsPath(m_root), ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(FsPath(m_root), ignored);
    for (const std::string& folder : m_elsewhere) {
        std::filesystem::remove_all(FsPath(folder), ignored);
    }
}

bool TestTree::LinkToAnotherFileSystem(const std::string& relative) {
#ifdef _WIN32
    static_cast<void>(relative);
    return false;  // no second volume is known to be there
#else
    // /dev/shm is a memory file system wherever it exists.
    struct stat tree {};
    struct stat memory {};
    // Equal st_dev values mean /dev/shm sits on the tree's own file system, so no second file
    // system is reached.
    if (::stat(m_root.c_str(), &tree) != 0 || ::stat("/dev/shm", &memory) != 0 ||
        tree.st_dev == memory.st_dev) {
        return false;
    }
    std::string pattern = "/dev/shm/tessavo-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        return false;
    }
    // The folder is recorded before the link is made, so TearDown removes it even if the link call
    // below throws, which the std::filesystem calls without an error_code do on failure.
    m_elsewhere.push_back(pattern);
    const std::filesystem::path link = Path(relative);
    std::filesystem::create_directories(link.parent_path());
    std::filesystem::create_directory_symlink(pattern, link);
    return true;
#endif
}

std::string TestTree::Path(const std::string& relative) const {
    // Plain concatenation: the relative part is not checked, so a ".." in it leaves the tree.
    return m_root + "/" + relative;
}

std::string TestTree::Write(const std::string& relative, const std::string& content) {
    const std::string path = Path(relative);
    std::filesystem::create_directories(FsPath(path).parent_path());
    // trunc replaces any earlier content. The file's folders were created just before.
    std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    EXPECT_TRUE(out.good()) << path;
    return path;
}

std::string TestTree::WriteSparse(const std::string& relative, std::uint64_t size, char last) {
    const std::string path = Path(relative);
    std::filesystem::create_directories(FsPath(path).parent_path());
    // Writing only the last byte leaves a hole before it where the file system keeps holes.
    std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
    // The size must be at least 1: the stream seeks to the last byte and writes only that byte.
    out.seekp(static_cast<std::streamoff>(size - 1));
    out.put(last);
    EXPECT_TRUE(out.good()) << path;
    return path;
}

void TestTree::WriteAt(const std::string& path, std::uint64_t offset, const std::string& bytes) {
    // in|out opens without truncating, so the file must already exist. Writing past its end
    // lengthens it.
    std::fstream out(FsPath(path), std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(offset));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    EXPECT_TRUE(out.good()) << path;
}

std::string TestTree::MakeFolder(const std::string& relative) {
    const std::string path = Path(relative);
    std::filesystem::create_directories(FsPath(path));
    return path;
}

void TestTree::SetTimes(const std::string& path, std::int64_t access, std::int64_t modification) {
#ifdef _WIN32
    auto fileTime = [](std::int64_t seconds) {
        // FILETIME counts 100-nanosecond ticks (10,000,000 a second) from its own epoch, so the
        // Unix seconds are first shifted to that epoch and then scaled. The 64-bit count is then
        // split into low and high halves.
        const auto ticks = static_cast<std::uint64_t>((seconds + 11644473600LL) * 10000000LL);
        return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    };
    const std::wstring wide = FsPath(path).wstring();
    const HANDLE file = ::CreateFileW(wide.c_str(), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    const FILETIME times[2] = {fileTime(access), fileTime(modification)};
    EXPECT_TRUE(::SetFileTime(file, nullptr, &times[0], &times[1])) << path;
    ::CloseHandle(file);
#else
    const timespec times[2] = {{static_cast<time_t>(access), 0},
                               {static_cast<time_t>(modification), 0}};
    // Nanoseconds are 0 and the flags are 0, so a symbolic link is followed and its target's times
    // are set.
    EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
#endif
}

std::string TestTree::Read(const std::string& path) {
    std::ifstream in(FsPath(path), std::ios::binary);
    std::ostringstream content;
    // If the file could not be opened, nothing is copied and the result is an empty string.
    content << in.rdbuf();
    return content.str();
}

std::optional<std::string> ChildPayload() {
#ifdef _WIN32
    if (const wchar_t* payload = ::_wgetenv(L"TESSAVO_TEST_CHILD")) {
        const std::u8string text = std::filesystem::path(payload).u8string();
        return std::string(text.begin(), text.end());
    }
#endif
    // Outside Windows, KillMidway forks instead of starting the program again, so there is never a
    // payload.
    return std::nullopt;
}

void KillMidway(const std::function<void()>& work, const std::string& payload,
                std::chrono::milliseconds delay) {
#ifdef _WIN32
    static_cast<void>(work);
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The child runs only the current test, chosen by gtest's own filter flag. The filter is
    // widened byte by byte, which keeps ASCII test names intact.
    const std::string filter =
        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    wchar_t program[32768];
    const DWORD length = ::GetModuleFileNameW(nullptr, program, 32768);
    ASSERT_GT(length, 0u);
    std::wstring command = L"\"" + std::wstring(program, length) + L"\" ";
    command += std::wstring(filter.begin(), filter.end());
    const std::u8string text(payload.begin(), payload.end());
    std::wstring value = std::filesystem::path(text).wstring();
    // The variable is set just around CreateProcessW, because the child inherits the environment
    // at creation. It is cleared right after, so later children started by this process do not see
    // it.
    ASSERT_TRUE(::SetEnvironmentVariableW(L"TESSAVO_TEST_CHILD", value.c_str()));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    const bool started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                                          nullptr, nullptr, &startup, &child);
    ::SetEnvironmentVariableW(L"TESSAVO_TEST_CHILD", nullptr);
    ASSERT_TRUE(started);
    ::Sleep(static_cast<DWORD>(delay.count()));
    ::TerminateProcess(child.hProcess, 9);
    ::WaitForSingleObject(child.hProcess, INFINITE);
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
#else
    static_cast<void>(payload);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child does the work and leaves with _exit, which skips atexit handlers and gtest's
        // own ending in the copied process.
        work();
        ::_exit(0);
    }
    ::usleep(static_cast<useconds_t>(delay.count() * 1000));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
#endif
}

#ifdef _WIN32

// Windows keeps no permission bits for a test to be held to: the tests that need them skip.
WithoutFilePowers::WithoutFilePowers() = default;
WithoutFilePowers::~WithoutFilePowers() = default;

std::optional<std::uint64_t> BytesReadByProcess() {
    IO_COUNTERS counters{};
    if (!::GetProcessIoCounters(::GetCurrentProcess(), &counters)) {
        return std::nullopt;
    }
    // ReadTransferCount counts the bytes passed by every read operation of the process.
    return counters.ReadTransferCount;
}

#else

namespace {

// The powers that let root pass over permission bits.
constexpr unsigned FilePowers =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

bool SetEffectivePowers(bool on) {
    // Version 3 with pid 0 addresses the calling thread and uses two 32-bit capability words. All
    // three file powers sit in the first word, so only data[0] is changed.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    data[0].effective =
        on ? data[0].effective | (data[0].permitted & FilePowers) : data[0].effective & ~FilePowers;
    return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

// m_dropped records whether the drop worked, so the destructor restores powers only when there is
// something to restore.
WithoutFilePowers::WithoutFilePowers() : m_dropped(SetEffectivePowers(false)) {
    EXPECT_TRUE(m_dropped) << "cannot put aside the file powers of this thread";
}

WithoutFilePowers::~WithoutFilePowers() {
    if (m_dropped) {
        SetEffectivePowers(true);
    }
}

std::optional<std::uint64_t> BytesReadByProcess() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    // The file holds pairs of key and number. rchar counts bytes from read-type calls, pages
    // served from the cache included. There is no result when the file is missing or has no rchar
    // line.
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return std::nullopt;
}

#endif

std::string HeadWithDate(std::size_t size, std::size_t offset, const std::string& date) {
    // The offset must not pass the size. For size 10, offset 8 and date "2012", replace swaps the
    // last two bytes for four, giving 12 bytes; resize then cuts back to 10, so the head ends in
    // "20".
    std::string bytes(size, 'x');
    bytes.replace(offset, date.size(), date);
    bytes.resize(size);
    return bytes;
}

}  // namespace tessavo::test
