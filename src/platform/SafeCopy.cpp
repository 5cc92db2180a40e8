/*
 * The parts of the safe copy shared by every system. IdentityOf reads a file's identity through
 * StatPath. PrepareCopy and CopyNoReplace both build their copy with PreparedCopy::Make, and
 * CopyNoReplace then hands it to Publish. PreparedCopy's move and destruction go through Drop, so
 * each copy's file and temporary name belong to exactly one object. Temporary names are made and
 * recognised here with the same prefix, digit count and suffix.
 */
#include "platform/SafeCopy.h"

// What the safe copy does the same way on every system: the temporary names, the identity of a
// file seen through the layer's own status, and handing a prepared copy on.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <utility>

#include "platform/FileSystem.h"
#include "platform/SafeMove.h"

namespace tessavo::platform {

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    FileStatus status;
    if (!StatPath(path, status)) {
        return std::nullopt;
    }
    return FileIdentity::Of(status);
}

// Members start at their defaults (-1, empty), so the Drop inside the assignment has nothing of
// this object's own to release.
PreparedCopy::PreparedCopy(PreparedCopy&& other) noexcept {
    *this = std::move(other);
}

PreparedCopy& PreparedCopy::operator=(PreparedCopy&& other) noexcept {
    if (this != &other) {
        // Releases whatever copy this object held before taking the other's; without it an open
        // file or a hidden temporary would be orphaned.
        Drop();
        // std::exchange leaves `other` with -1 descriptors, so its later Drop or destructor cannot
        // close the file that now belongs to this object.
        m_file = std::exchange(other.m_file, -1);
        m_error = std::exchange(other.m_error, 0);
        m_folderFd = std::exchange(other.m_folderFd, -1);
        m_folder = std::move(other.m_folder);
        m_temporary = std::move(other.m_temporary);
        // A moved-from string's value is unspecified; clearing it guarantees `other` no longer
        // names the temporary this object now owns.
        other.m_temporary.clear();
        m_source = other.m_source;
    }
    return *this;
}

std::string RandomTemporaryName() {
    // One generator per thread, seeded once, so concurrent copies draw names without sharing state
    // or taking a lock.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char name[64];
    static_assert(TemporaryDigits == 16, "the format below writes 16 digits");
    // %016llx zero-pads to exactly 16 digits, which IsTemporaryName relies on: the 17-byte prefix
    // plus 16 digits plus ".tmp" is 37 bytes, well within the 64-byte buffer.
    std::snprintf(name, sizeof name, "%s%016llx.tmp", TemporaryPrefix,
                  static_cast<unsigned long long>(random()));
    return name;
}

bool IsPlainName(std::string_view name) {
#ifdef _WIN32
    constexpr std::string_view Separators = "/\\:";
#else
    constexpr std::string_view Separators = "/";
#endif
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(Separators) == std::string_view::npos;
}

PreparedCopy::~PreparedCopy() {
    Drop();
}

PreparedCopy PrepareCopy(const std::string& source, const std::string& folder,
                         const CopyOptions& options, std::string* error) {
    // The folder doubles as the label, so failures other than the source's are reported against
    // the folder.
    return PreparedCopy::Make(source, folder, folder, options, error);
}

CopyStatus CopyNoReplace(const std::string& source, const std::string& destination,
                         const CopyOptions& options, std::string* error, FileIdentity* copied) {
    // The name is checked before any byte is copied: a destination whose name part is empty, "."
    // or ".." fails at once with EINVAL.
    const std::string name(FileNamePart(destination));
    if (!IsPlainName(name)) {
        if (error) {
            *error = destination + ": " + ErrorText(EINVAL);
        }
        return CopyStatus::Failed;
    }
    // The whole destination is the label, so error messages name the destination rather than its
    // folder.
    PreparedCopy prepared = PreparedCopy::Make(source, std::string(FolderPart(destination)),
                                               destination, options, error);
    if (!prepared.IsReady()) {
        return CopyStatus::Failed;
    }
    return Publish(prepared, name, options, error, copied);
}

bool IsTemporaryName(std::string_view name) {
    constexpr std::string_view Prefix = TemporaryPrefix;
    constexpr std::string_view Suffix = ".tmp";
    // The exact length (37 bytes) rules out a user's name that merely starts with the prefix, such
    // as one with a longer tail.
    if (name.size() != Prefix.size() + TemporaryDigits + Suffix.size() ||
        !name.starts_with(Prefix) || !name.ends_with(Suffix)) {
        return false;
    }
    const std::string_view digits = name.substr(Prefix.size(), TemporaryDigits);
    // Only lowercase hex digits pass, matching what %llx writes; "…ABCD….tmp" is not taken as
    // ours.
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace tessavo::platform
