#pragma once

// Copying a file without ever replacing or half-writing another one.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"

namespace tessavo::platform {

/// What identifies a file and its content's version: the file it is (device and inode) and its
/// size and modification time.
struct FileIdentity {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::uint64_t Size = 0;
    timespec Modification{};

    /// The identity in what the file system told of the file.
    static FileIdentity Of(const FileStatus& status) {
        return {status.Device, status.Inode, status.Size, status.Modification};
    }
    bool SameFileAs(const FileIdentity& other) const {
        return Device == other.Device && Inode == other.Inode;
    }
    bool SameModificationTime(const FileIdentity& other) const {
        return Modification.tv_sec == other.Modification.tv_sec &&
               Modification.tv_nsec == other.Modification.tv_nsec;
    }
    bool Unchanged(const FileIdentity& other) const {
        return SameFileAs(other) && Size == other.Size && SameModificationTime(other);
    }
};

/// The identity of the file `path` names, following symbolic links; nothing when it cannot be
/// seen.
std::optional<FileIdentity> IdentityOf(const std::string& path);

enum class CopyStatus {
    /// The copy is complete under the destination name.
    Copied,
    /// Something already has the destination name; nothing was written.
    NameTaken,
    /// The copy failed (the source could not be read, the disk is full, the folder cannot be
    /// written, ...); nothing is left under the destination name.
    Failed,
};

struct CopyOptions {
    /// Flush the copy's data and its folder entry to disk before returning.
    bool FlushToDisk = false;
};

/// A complete copy of a source file that has no name yet: an unnamed file (or a hidden
/// temporary name where the file system cannot create unnamed files) in its destination folder,
/// holding the source's content, modification time and permission bits. Move-only. Dropping it
/// leaves nothing behind: an unnamed file vanishes when closed, a hidden temporary is removed.
class PreparedCopy {
public:
    PreparedCopy() = default;
    PreparedCopy(PreparedCopy&& other) noexcept;
    PreparedCopy& operator=(PreparedCopy&& other) noexcept;
    PreparedCopy(const PreparedCopy&) = delete;
    PreparedCopy& operator=(const PreparedCopy&) = delete;
    ~PreparedCopy();

    /// True while it holds a copy that can still be published.
    bool IsReady() const { return m_file >= 0; }
    /// Why the preparation failed, as an errno value (ENOSPC for a full disk); 0 when it did not.
    int ErrorCode() const { return m_error; }
    /// Whether the preparation failed for want of room: a full disk, or the user's quota.
    bool OutOfSpace() const;
    /// The folder it was prepared in, as given to PrepareCopy.
    const std::string& Folder() const { return m_folder; }
    /// The source as it was opened and copied.
    const FileIdentity& Source() const { return m_source; }

private:
    friend PreparedCopy PrepareCopy(const std::string&, const std::string&, const CopyOptions&,
                                    std::string*);
    friend CopyStatus CopyNoReplace(const std::string&, const std::string&, const CopyOptions&,
                                    std::string*, FileIdentity*);
    friend CopyStatus Publish(PreparedCopy&, const std::string&, const CopyOptions&, std::string*,
                              FileIdentity*);
    /// PrepareCopy, with failures other than the source's own reported against `label`.
    static PreparedCopy Make(const std::string& source, const std::string& folder,
                             const std::string& label, const CopyOptions& options,
                             std::string* error);
    void Drop();

    int m_file = -1;
    int m_error = 0;
    /// The folder, opened when a call needs it (named temporaries, long paths, flushes).
    int m_folderFd = -1;
    std::string m_folder;
    /// The hidden temporary name; empty for an unnamed file.
    std::string m_temporary;
    FileIdentity m_source;
};

/// Copies the regular file `source` into a file without a name in the existing `folder` (see
/// PreparedCopy), using the kernel's fast paths (a reflink where the file system shares blocks,
/// else copy_file_range), up to the size the source had when opened. When the options ask for
/// it the content is flushed to disk. On failure the result is not ready, nothing is left in
/// the folder and `error` (when given) says why.
PreparedCopy PrepareCopy(const std::string& source, const std::string& folder,
                         const CopyOptions& options, std::string* error = nullptr);

/// Gives the prepared copy the name `name` in its folder, atomically and without replacing
/// anything that has that name. Copied: the copy is in place and `prepared` is spent; `copied`
/// (when given) receives the identity of the source as it was copied. NameTaken: nothing
/// changed, and `prepared` stays ready for another name. Failed: `error` says why; `prepared`
/// stays ready unless the copy was linked but its flush failed.
CopyStatus Publish(PreparedCopy& prepared, const std::string& name, const CopyOptions& options,
                   std::string* error = nullptr, FileIdentity* copied = nullptr);

/// Copies the regular file `source` to `destination`, whose folder must exist: PrepareCopy in
/// the destination's folder, then Publish under its name. A failed or interrupted copy
/// therefore never leaves a file under the destination name. The name is looked at only when
/// the copy is complete (NameTaken then costs a whole copy): a caller that expects it may be
/// taken checks first, or prepares once and publishes under successive names. On success
/// `copied` (when given) receives the identity of the source as it was opened.
CopyStatus CopyNoReplace(const std::string& source, const std::string& destination,
                         const CopyOptions& options, std::string* error = nullptr,
                         FileIdentity* copied = nullptr);

/// Prefix of the hidden temporary names used where unnamed files are not available: the prefix,
/// TemporaryDigits lowercase hexadecimal digits, then ".tmp". Such a file left by a killed run
/// is never taken for a photo: its name has no media extension.
inline constexpr const char* TemporaryPrefix = ".tessavo-partial-";
inline constexpr std::size_t TemporaryDigits = 16;

/// Whether `name` is exactly a temporary name this program writes (not just one that starts
/// with the prefix, which a user's own file may).
bool IsTemporaryName(std::string_view name);

/// Whether `name` can be one file's name in its folder: not empty, not "." or "..", and without
/// a separator (on Windows neither '\\' nor ':', which would name a stream of another file).
bool IsPlainName(std::string_view name);

/// A fresh temporary name: the prefix, TemporaryDigits random lowercase hexadecimal digits, then
/// ".tmp". Two calls give the same name only by chance; a caller creates it without replacing.
std::string RandomTemporaryName();

/// Removes from `folder` the temporary files of interrupted copies: regular files with exactly
/// the temporary name pattern, owned by this user. Unless `atOnce`, only those older than a
/// day by their last status change go (a younger one may belong to a copy still running in
/// another process; the modification time cannot tell, since a copy takes its source's). A
/// caller that knows no other job can be writing in the folder passes `atOnce`.
void RemoveStaleTemporaries(const std::string& folder, bool atOnce = false,
                            time_t now = ::time(nullptr));

}  // namespace tessavo::platform
