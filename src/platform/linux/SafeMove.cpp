#include "platform/SafeMove.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "platform/FileSystem.h"
#include "platform/linux/PosixStatus.h"

namespace tessavo::platform {
namespace {

/// The folder part of `path` to open: "." for a bare name.
std::string FolderToOpen(std::string_view path) {
    const std::string_view folder = FolderPart(path);
    return folder.empty() ? std::string(".") : std::string(folder);
}

MoveStatus NotMoved(std::string* error, const std::string& what, int code) {
    if (error) {
        *error = what + ": " + ErrorText(code);
    }
    return MoveStatus::NotMoved;
}

/// The move itself, with each name relative to a folder descriptor (or AT_FDCWD). Sets
/// `tooLong` instead of failing when a name is too long for one system call.
MoveStatus MoveAt(int fromFolder, const char* fromName, int toFolder, const char* toName,
                  const std::string& source, const std::string& destination, FileIdentity* moved,
                  std::string* error, bool& tooLong) {
    struct stat st {};
    if (::fstatat(fromFolder, fromName, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        tooLong = errno == ENAMETOOLONG;
        return NotMoved(error, source, errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return NotMoved(error, source, EINVAL);
    }
    if (::renameat2(fromFolder, fromName, toFolder, toName, RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) {
            return MoveStatus::NameTaken;
        }
        tooLong = errno == ENAMETOOLONG;
        return NotMoved(error, source + " -> " + destination, errno);
    }
    if (moved) {
        // The same file as before the rename: only its name changed.
        *moved = FileIdentity::Of(StatusOf(st));
    }
    return MoveStatus::Moved;
}

}  // namespace

MoveStatus MoveNoReplace(const std::string& source, const std::string& destination,
                         FileIdentity* moved, std::string* error) {
    // Whole paths first: two system calls per file. Only paths too long for one call are
    // reached through their folders, which costs four more.
    bool tooLong = false;
    const MoveStatus status = MoveAt(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(),
                                     source, destination, moved, error, tooLong);
    if (!tooLong) {
        return status;
    }
    const UniqueFd from(OpenPath(FolderToOpen(source), O_PATH | O_DIRECTORY));
    if (from.Get() < 0) {
        return NotMoved(error, source, errno);
    }
    const UniqueFd to(OpenPath(FolderToOpen(destination), O_PATH | O_DIRECTORY));
    if (to.Get() < 0) {
        return NotMoved(error, destination, errno);
    }
    const std::string sourceName(FileNamePart(source));
    const std::string destinationName(FileNamePart(destination));
    return MoveAt(from.Get(), sourceName.c_str(), to.Get(), destinationName.c_str(), source,
                  destination, moved, error, tooLong);
}

}  // namespace tessavo::platform
