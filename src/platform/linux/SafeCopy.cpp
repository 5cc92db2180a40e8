#include "platform/SafeCopy.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "platform/FileSystem.h"
#include "platform/linux/CopyContent.h"

namespace tessavo::platform {
namespace {

constexpr time_t StaleAfterSeconds = 24 * 60 * 60;

bool Fail(std::string* error, const std::string& what, int code) {
    if (error) {
        *error = what + ": " + ErrorText(code);
    }
    return false;
}

/// Gives the named temporary file `temporary` the name `name` without replacing anything.
/// Returns 0, or an errno value (EEXIST when the name is taken).
int PublishNamed(int dir, const std::string& temporary, const std::string& name) {
    if (::renameat2(dir, temporary.c_str(), dir, name.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno == EEXIST || (errno != EINVAL && errno != ENOSYS)) {
        return errno;
    }
    // No atomic no-replace rename here: a hard link fails on an existing name just as well.
    if (::linkat(dir, temporary.c_str(), dir, name.c_str(), 0) == 0) {
        ::unlinkat(dir, temporary.c_str(), 0);
        return 0;
    }
    if (errno == EEXIST || (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)) {
        return errno;
    }
    // A file system with neither (some removable-media formats): check, then rename. Only a
    // file created in the instant between the two steps could be replaced.
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        return EEXIST;
    }
    return ::renameat(dir, temporary.c_str(), dir, name.c_str()) == 0 ? 0 : errno;
}

}  // namespace

PreparedCopy PreparedCopy::Make(const std::string& source, const std::string& folder,
                                const std::string& label, const CopyOptions& options,
                                std::string* error) {
    PreparedCopy prepared;
    ReadOnlyFile in(source);
    if (!in.IsOpen()) {
        prepared.m_error = errno ? errno : EINVAL;
        Fail(error, source, prepared.m_error);
        return prepared;
    }
    const FileStatus& sourceStat = in.Status();
    prepared.m_folder = folder;
    const std::string folderPath = folder.empty() ? std::string(".") : folder;

    // An unnamed file disappears by itself when the copy fails or the process is killed.
    UniqueFd out(OpenPath(folderPath, O_TMPFILE | O_WRONLY, 0600));
    std::string temporary;
    UniqueFd dir;
    if (out.Get() < 0) {
        dir.Reset(OpenPath(folderPath, O_RDONLY | O_DIRECTORY));
        if (dir.Get() < 0) {
            prepared.m_error = errno;
            Fail(error, label, errno);
            return prepared;
        }
        for (int attempt = 0; attempt < 16 && out.Get() < 0; ++attempt) {
            temporary = RandomTemporaryName();
            out.Reset(::openat(dir.Get(), temporary.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            if (out.Get() < 0 && errno != EEXIST) {
                break;
            }
        }
        if (out.Get() < 0) {
            prepared.m_error = errno;
            Fail(error, label, errno);
            return prepared;
        }
    }

    const timespec times[2] = {sourceStat.Access, sourceStat.Modification};
    std::string reason;
    if (!CopyContent(in.Descriptor(), out.Get(), sourceStat, &reason) ||
        ::fchmod(out.Get(), sourceStat.Permissions & 0777) != 0 ||
        ::futimens(out.Get(), times) != 0 || (options.FlushToDisk && ::fsync(out.Get()) != 0)) {
        prepared.m_error = errno ? errno : EIO;
        if (reason.empty()) {
            reason = ErrorText(errno);
        }
        if (!temporary.empty()) {
            ::unlinkat(dir.Get(), temporary.c_str(), 0);
        }
        if (error) {
            *error = label + ": " + reason;
        }
        return prepared;
    }
    prepared.m_file = out.Release();
    prepared.m_folderFd = dir.Release();
    prepared.m_temporary = std::move(temporary);
    prepared.m_source = FileIdentity::Of(sourceStat);
    return prepared;
}

bool PreparedCopy::OutOfSpace() const {
    return m_error == ENOSPC || m_error == EDQUOT;
}

void PreparedCopy::Drop() {
    if (!m_temporary.empty() && m_folderFd >= 0) {
        ::unlinkat(m_folderFd, m_temporary.c_str(), 0);
    }
    m_temporary.clear();
    if (m_file >= 0) {
        ::close(m_file);
        m_file = -1;
    }
    if (m_folderFd >= 0) {
        ::close(m_folderFd);
        m_folderFd = -1;
    }
}

CopyStatus Publish(PreparedCopy& prepared, const std::string& name, const CopyOptions& options,
                   std::string* error, FileIdentity* copied) {
    const std::string destination = platform::JoinPath(prepared.m_folder, name);
    if (!prepared.IsReady() || !IsPlainName(name)) {
        Fail(error, destination, EINVAL);
        return CopyStatus::Failed;
    }
    // The folder is opened only where its path cannot serve: named temporaries, a path too long
    // for one call, the flush of its entry.
    auto folderFd = [&] {
        if (prepared.m_folderFd < 0) {
            prepared.m_folderFd =
                OpenPath(prepared.m_folder.empty() ? std::string(".") : prepared.m_folder,
                         O_RDONLY | O_DIRECTORY);
        }
        return prepared.m_folderFd;
    };

    // The name is looked at only now, by the no-replace link itself: a name taken before the
    // copy or during it is found the same way, and nothing is replaced.
    int published = 0;
    if (prepared.m_temporary.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(prepared.m_file);
        auto link = [&](int at, const char* path) {
            return ::linkat(AT_FDCWD, self.c_str(), at, path, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
        };
        published = link(AT_FDCWD, destination.c_str());
        if (published == ENAMETOOLONG) {
            published = folderFd() < 0 ? errno : link(folderFd(), name.c_str());
        }
        if (published == ENOENT && folderFd() >= 0) {
            // No /proc: the privileged form still works for root.
            published = ::linkat(prepared.m_file, "", folderFd(), name.c_str(), AT_EMPTY_PATH) == 0
                            ? 0
                            : errno;
        }
    } else {
        published = PublishNamed(prepared.m_folderFd, prepared.m_temporary, name);
    }
    if (published == EEXIST) {
        return CopyStatus::NameTaken;
    }
    if (published != 0) {
        Fail(error, destination, published);
        return CopyStatus::Failed;
    }
    // The copy has its name now: nothing is left to discard.
    prepared.m_temporary.clear();
    if (copied) {
        *copied = prepared.m_source;
    }
    const bool flushed = !options.FlushToDisk || (folderFd() >= 0 && ::fsync(folderFd()) == 0);
    const int flushError = errno;
    prepared.Drop();
    if (!flushed) {
        Fail(error, destination, flushError);
        return CopyStatus::Failed;  // the file is in place, but not known to be on disk
    }
    return CopyStatus::Copied;
}

void RemoveStaleTemporaries(const std::string& folder, bool atOnce, time_t now) {
    const int fd = OpenPath(folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        return;
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return;
    }
    const uid_t user = ::geteuid();
    while (const dirent* e = ::readdir(dir)) {
        if (!IsTemporaryName(e->d_name)) {
            continue;
        }
        struct stat st {};
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && st.st_uid == user &&
            (atOnce || st.st_ctime < now - StaleAfterSeconds)) {
            ::unlinkat(::dirfd(dir), e->d_name, 0);
        }
    }
    ::closedir(dir);
}

}  // namespace tessavo::platform
