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

}  // namespace

MoveStatus MoveNoReplace(const std::string& source, const std::string& destination,
                         FileIdentity* moved, std::string* error) {
    // Each name is reached through its folder, so that paths of any length work.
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
    struct stat st {};
    if (::fstatat(from.Get(), sourceName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return NotMoved(error, source, errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return NotMoved(error, source, EINVAL);
    }
    if (::renameat2(from.Get(), sourceName.c_str(), to.Get(), destinationName.c_str(),
                    RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) {
            return MoveStatus::NameTaken;
        }
        return NotMoved(error, source + " -> " + destination, errno);
    }
    if (moved) {
        // The same file as before the rename: only its name changed.
        *moved = FileIdentity::Of(StatusOf(st));
    }
    return MoveStatus::Moved;
}

}  // namespace tessavo::platform
