#include "core/TestTree.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tessavo::test {

void TestTree::SetUp() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tessavo-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
}

void TestTree::TearDown() {
    std::error_code ignored;
    // Permissions changed by a test must not keep the tree from being removed.
    for (auto it = std::filesystem::recursive_directory_iterator(m_root, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(m_root, ignored);
    for (const std::string& folder : m_elsewhere) {
        std::filesystem::remove_all(folder, ignored);
    }
}

bool TestTree::LinkToAnotherFileSystem(const std::string& relative) {
    // /dev/shm is a memory file system wherever it exists.
    struct stat tree {};
    struct stat memory {};
    if (::stat(m_root.c_str(), &tree) != 0 || ::stat("/dev/shm", &memory) != 0 ||
        tree.st_dev == memory.st_dev) {
        return false;
    }
    std::string pattern = "/dev/shm/tessavo-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        return false;
    }
    m_elsewhere.push_back(pattern);
    const std::filesystem::path link = Path(relative);
    std::filesystem::create_directories(link.parent_path());
    std::filesystem::create_directory_symlink(pattern, link);
    return true;
}

std::string TestTree::Path(const std::string& relative) const {
    return m_root + "/" + relative;
}

std::string TestTree::Write(const std::string& relative, const std::string& content) {
    const std::string path = Path(relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    EXPECT_TRUE(out.good()) << path;
    return path;
}

std::string TestTree::WriteSparse(const std::string& relative, std::uint64_t size, char last) {
    const std::string path = Path(relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::pwrite(fd, &last, 1, static_cast<off_t>(size - 1)), 1);
    ::close(fd);
    return path;
}

std::string TestTree::MakeFolder(const std::string& relative) {
    const std::string path = Path(relative);
    std::filesystem::create_directories(path);
    return path;
}

void TestTree::SetTimes(const std::string& path, std::int64_t access, std::int64_t modification) {
    const timespec times[2] = {{static_cast<time_t>(access), 0},
                               {static_cast<time_t>(modification), 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::string TestTree::Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

namespace {

// The powers that let root pass over permission bits.
constexpr unsigned FilePowers =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

bool SetEffectivePowers(bool on) {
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
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return std::nullopt;
}

std::string HeadWithDate(std::size_t size, std::size_t offset, const std::string& date) {
    std::string bytes(size, 'x');
    bytes.replace(offset, date.size(), date);
    bytes.resize(size);
    return bytes;
}

}  // namespace tessavo::test
