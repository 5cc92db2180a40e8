#include "platform/WholeFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>

#include "platform/FileSystem.h"
#include "platform/windows/WinFiles.h"

namespace tessavo::platform {
namespace {

using windows::ErrorCodeOf;
using windows::UniqueHandle;
using windows::WidePath;

// The attributes a replaced file keeps; the rest (compression, encryption, ...) belong to how
// the file is stored and come with the new file's folder.
constexpr DWORD KeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                 FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                 FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

/// The file `path` finally names through symbolic links, in the program's form, so that a link
/// stays a link and its target is what is replaced. `path` itself when it is no link or its
/// target cannot be told (a dangling link is then replaced by a file).
std::string FollowLinks(const std::string& path) {
    FileStatus entry;
    if (!StatPath(path, entry, false) || !entry.IsLink()) {
        return path;
    }
    const UniqueHandle target(windows::OpenForStatus(path, true));
    if (!target.IsValid()) {
        return path;
    }
    std::wstring final(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(
            target.Get(), final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
        if (length == 0) {
            return path;
        }
        if (length < final.size()) {
            final.resize(length);
            break;
        }
        final.resize(length);
    }
    std::string named = windows::Utf8(final);
    if (named.starts_with("\\\\?\\UNC\\")) {
        named = "\\\\" + named.substr(8);
    } else if (named.starts_with("\\\\?\\")) {
        named = named.substr(4);
    }
    std::replace(named.begin(), named.end(), '\\', Separator);
    return named;
}

/// A name for the temporary file beside `target`, unlikely to be taken; creation with
/// CREATE_NEW settles any clash.
std::string TemporaryNameFor(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return std::string(FolderPart(target)) + "." + std::string(FileNamePart(target)) + "." +
           std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(static_cast<unsigned long long>(ticks) % 1000000007u) + ".tmp";
}

bool WriteAll(HANDLE file, std::string_view content) {
    while (!content.empty()) {
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file, content.data(), want, &written, nullptr)) {
            return false;
        }
        content.remove_prefix(written);
    }
    return true;
}

/// Removes the temporary `wide`, which may already carry the read-only attribute.
void RemoveTemporary(const std::wstring& wide) {
    ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(wide.c_str());
}

}  // namespace

bool ReplaceWholeFile(const std::string& path, std::string_view content, std::string* error) {
    auto fail = [&](int code) {
        if (error) {
            *error = ErrorText(code);
        }
        return false;
    };
    if (path.empty()) {
        return fail(ENOENT);
    }
    const std::string target = FollowLinks(path);
    const std::wstring wideTarget = WidePath(target);
    FileStatus old;
    const bool replacing = StatPath(target, old, false);
    if (replacing && !old.IsRegular()) {
        return fail(old.IsFolder() ? EISDIR : EINVAL);
    }
    const DWORD oldAttributes = replacing ? ::GetFileAttributesW(wideTarget.c_str()) : 0;

    std::wstring temporary;
    UniqueHandle file;
    for (int attempt = 0; attempt < 100 && !file.IsValid(); ++attempt) {
        temporary = WidePath(TemporaryNameFor(target));
        file.Reset(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        const DWORD reason = ::GetLastError();
        if (!file.IsValid() && reason != ERROR_FILE_EXISTS && reason != ERROR_ALREADY_EXISTS) {
            return fail(ErrorCodeOf(reason));
        }
    }
    if (!file.IsValid()) {
        return fail(EEXIST);
    }
    // Binary bytes as given: no line ends are changed, so the file is the same on every system.
    if (!WriteAll(file.Get(), content) || !::FlushFileBuffers(file.Get())) {
        const DWORD reason = ::GetLastError();
        file.Reset();
        RemoveTemporary(temporary);
        return fail(ErrorCodeOf(reason));
    }
    if (replacing && oldAttributes != INVALID_FILE_ATTRIBUTES &&
        (oldAttributes & KeptAttributes) != 0) {
        // Best effort: the content matters more than the attributes.
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = oldAttributes & KeptAttributes;
        ::SetFileInformationByHandle(file.Get(), FileBasicInfo, &basic, sizeof basic);
    }
    file.Reset();
    // A read-only file cannot be replaced; it is read-only again as the new file.
    const bool wasReadOnly = replacing && oldAttributes != INVALID_FILE_ATTRIBUTES &&
                             (oldAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (wasReadOnly) {
        ::SetFileAttributesW(wideTarget.c_str(), oldAttributes & ~FILE_ATTRIBUTE_READONLY);
    }
    if (!::MoveFileExW(temporary.c_str(), wideTarget.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD reason = ::GetLastError();
        if (wasReadOnly) {
            ::SetFileAttributesW(wideTarget.c_str(), oldAttributes);
        }
        RemoveTemporary(temporary);
        return fail(ErrorCodeOf(reason));
    }
    return true;
}

}  // namespace tessavo::platform
