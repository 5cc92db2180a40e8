#pragma once

// The small layer over the operating system's file services that the engine uses. Paths are byte
// strings in the file system's encoding and are never converted; none of these functions has a
// path length limit (a path longer than the system's limit is walked one folder at a time).

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace tessavo::platform {

/// The native separator between path components.
inline constexpr char Separator = '/';

/// Owns a file descriptor and closes it at the end of its scope.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }
    int Get() const { return m_fd; }
    /// Gives up ownership without closing.
    int Release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    /// Closes the descriptor held, if any, and holds `fd` instead.
    void Reset(int fd = -1);

private:
    int m_fd;
};

/// What the file system tells of one file, in the same terms on every system.
struct FileStatus {
    enum class Kind : std::uint8_t {
        Other,
        Regular,
        Folder,
        Link,
    };
    Kind Type = Kind::Other;
    std::uint64_t Device = 0;  ///< the file system that holds it (a volume's serial number)
    std::uint64_t Inode = 0;   ///< its number on that file system (a file index)
    std::uint64_t Size = 0;
    std::uint64_t AllocatedBytes = 0;  ///< disk space it takes: less than Size when sparse
    std::uint32_t Permissions = 0;     ///< the mode's permission bits (07777)
    timespec Access{};
    timespec Modification{};

    bool IsRegular() const { return Type == Kind::Regular; }
    bool IsFolder() const { return Type == Kind::Folder; }
    bool IsLink() const { return Type == Kind::Link; }
};

/// Opens `path` like open(2) with O_CLOEXEC added. Paths longer than PATH_MAX are opened by
/// walking their folders. Returns the descriptor, or -1 with errno set.
int OpenPath(const std::string& path, int flags, mode_t mode = 0);

/// stat(2) (`followLinks`) or lstat(2) of `path`, without a length limit. False on failure.
bool StatPath(const std::string& path, FileStatus& status, bool followLinks = true);

/// True when some file system entry named `path` exists (a dangling symbolic link counts).
bool Exists(const std::string& path);

/// True when `path` names a regular file, following symbolic links.
bool IsRegularFile(const std::string& path);

/// True when `path` names a folder, following symbolic links.
bool IsDirectory(const std::string& path);

/// Creates the folder `path` with all missing parents. True when the folder exists afterwards;
/// otherwise false with the reason in `error` (when given).
bool CreateDirectories(const std::string& path, std::string* error = nullptr);

/// Creates the one folder `path`, whose parent must exist (mkdir(2) without a length limit).
/// Returns 0 when this call created it, EEXIST when some entry of that name exists already (not
/// necessarily a folder), or the errno value of the failure (ENOENT when the parent is missing).
int CreateFolder(const std::string& path);

/// Removes the file (not a folder) `path`. False when it cannot be removed.
bool RemoveFile(const std::string& path);

/// Removes the folder `path` if it is empty (rmdir(2) without a length limit). False when it
/// is not empty or cannot be removed.
bool RemoveEmptyFolder(const std::string& path);

/// Flushes everything written to the file system that holds `path` to disk. False on failure.
bool FlushFileSystem(const std::string& path);

/// True where FlushFileSystem flushes every file written to the file system (Linux's syncfs).
/// Where it may flush only the file named (a Windows volume takes administrator rights to be
/// flushed whole), each copy that precedes a deletion is flushed on its own.
bool FlushFileSystemCoversEveryFile();

/// A file opened for reading. Only regular files open: a FIFO, a device or a folder is refused,
/// so that reading never blocks on something that is not a file.
class ReadOnlyFile {
public:
    ReadOnlyFile() = default;
    explicit ReadOnlyFile(const std::string& path) { Open(path); }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ReadOnlyFile(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
    ~ReadOnlyFile() { Close(); }

    /// Opens `path`; false when it cannot be opened or is not a regular file.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }

    /// The size seen when the file was opened, or nothing when it is not open.
    std::optional<std::uint64_t> Size() const {
        if (m_fd < 0) {
            return std::nullopt;
        }
        return m_status.Size;
    }

    /// Everything the file system told when the file was opened (zeroed when it is not open).
    const FileStatus& Status() const { return m_status; }

    /// Reads up to `count` bytes at `offset`, retrying short reads until end of file. Returns the
    /// number of bytes read (less than `count` only at end of file), or -1 on a read error.
    std::int64_t ReadAt(void* buffer, std::size_t count, std::uint64_t offset) const;

    /// Reads up to `count` bytes at `offset` as far as they are already in memory, without
    /// waiting for the disk. Returns the number of bytes read: less than `count` when the rest
    /// is not in memory (or this kernel cannot tell), at end of file, or on an error.
    std::size_t ReadCachedAt(void* buffer, std::size_t count, std::uint64_t offset) const;

    /// Asks the kernel to start reading `count` bytes at `offset` into memory, and returns at
    /// once, so that reads of several files reach the disk together.
    void Prefetch(std::uint64_t offset, std::size_t count) const;

private:
    int m_fd = -1;
    FileStatus m_status;
};

/// The times a file system keeps for a file; each is absent when the file system does not
/// record it (birth time on many file systems).
struct FileTimes {
    std::optional<timespec> Birth;
    std::optional<timespec> Access;
    std::optional<timespec> Modification;
};

/// Reads the times of `path` (following symbolic links). Nothing when the file cannot be seen.
std::optional<FileTimes> GetFileTimes(const std::string& path);

/// Sets the modification time of the file `path` (following symbolic links), leaving its other
/// times. False, with errno set, when it cannot.
bool SetModificationTime(const std::string& path, const timespec& time);

/// The last component of `path` (after its last separator).
std::string_view FileNamePart(std::string_view path);

/// `path` up to and including its last separator; empty when it has none.
std::string_view FolderPart(std::string_view path);

/// `folder` and `name` joined with one separator (none added when `folder` already ends with one
/// or is empty).
std::string JoinPath(std::string_view folder, std::string_view name);

/// True when `path` does not depend on the working folder: "/photos" on Linux; "C:/photos",
/// "C:\photos" and "//server/share" on Windows.
bool IsAbsolutePath(std::string_view path);

/// `path` read against the folder `base`: `path` itself when it is absolute; on Windows a path
/// rooted without a drive ("/photos") is on `base`'s drive, and "C:photos" is below `base` when
/// `base` is on drive C: (else it stays as it is); otherwise `base` and `path` joined.
std::string ResolvePath(std::string_view base, std::string_view path);

/// `name` (one component of a path the program composes: a level, a folder of the settings, a
/// special date's name) as this system's folders can hold it. On Windows, the characters it
/// refuses in names (<>:"|?* and control characters) become '_', final dots and spaces go, and
/// a device name (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, whatever its case and extension)
/// gets a '_' after its stem; the result may be empty. Elsewhere `name` is unchanged.
std::string UsableName(std::string_view name);

/// True when `path` is the root of a file system, which has no parent: "/" on Linux; "C:",
/// "C:/" and "//server/share" (with or without a trailing separator) on Windows.
bool IsRootPath(std::string_view path);

/// A path as the user typed it (a command-line argument, a folder field) in the program's form:
/// on Windows, '\' becomes '/'; elsewhere, where '\' is an ordinary character of a name, the
/// path is unchanged.
std::string ProgramPath(std::string_view userPath);

/// Grows this process's table of open files to hold at least `count` descriptors, in one step.
/// The table otherwise doubles as files are opened, and in a process with several threads each
/// doubling waits for the kernel to let every thread see the new table (milliseconds each).
/// Nothing happens when the table is already that large or `count` is beyond the limit.
void ReserveOpenFiles(std::size_t count);

/// How many files this process may hold open at once, after raising its own limit once as far
/// as the system lets it (to 65536 at most).
std::size_t OpenFilesLimit();

/// The process's working folder; empty when it cannot be told.
std::string WorkingFolder();

/// The description of an errno value, for error texts.
std::string ErrorText(int error);

}  // namespace tessavo::platform
