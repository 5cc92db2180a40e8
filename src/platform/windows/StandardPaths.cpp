#include "platform/StandardPaths.h"

#include <shlobj.h>

#include <algorithm>
#include <atomic>

#include "platform/FileSystem.h"
#include "platform/windows/WinFiles.h"

namespace tessavo::platform {
namespace {

/// A system folder's path in the program's form ('/' between components), with a trailing
/// separator; the verbatim prefix some calls return is dropped.
std::string ProgramForm(std::wstring_view folder) {
    if (folder.starts_with(L"\\\\?\\UNC\\")) {
        folder.remove_prefix(8);
        return ProgramForm(L"\\\\" + std::wstring(folder));
    }
    if (folder.starts_with(L"\\\\?\\")) {
        folder.remove_prefix(4);
    }
    std::string path = windows::Utf8(folder);
    std::replace(path.begin(), path.end(), '\\', Separator);
    if (!path.empty() && path.back() != Separator) {
        path.push_back(Separator);
    }
    return path;
}

/// A known folder of the user (documents, application data); empty when there is none.
std::string KnownFolder(const KNOWNFOLDERID& id) {
    wchar_t* folder = nullptr;
    std::string path;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &folder)) &&
        folder != nullptr) {
        path = ProgramForm(folder);
    }
    ::CoTaskMemFree(folder);
    return path;
}

/// True when a file can be created in `folder`: the access rights of a folder under
/// "Program Files" are not told by its attributes, so a file is created and removed again.
bool CanWriteIn(const std::string& folder) {
    static std::atomic<unsigned> counter{0};
    const std::wstring probe = windows::WidePath(folder + ".tessavo-write-test-" +
                                                 std::to_string(::GetCurrentProcessId()) + "-" +
                                                 std::to_string(counter++));
    const HANDLE file = ::CreateFileW(
        probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    ::CloseHandle(file);
    return true;
}

}  // namespace

std::string ProgramFolder() {
    std::wstring exe(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
        if (length == 0) {
            return "./";
        }
        if (length < exe.size()) {
            exe.resize(length);
            break;
        }
        exe.resize(exe.size() * 2);
    }
    const std::size_t slash = exe.find_last_of(L"\\/");
    return slash == std::wstring::npos ? "./" : ProgramForm(exe.substr(0, slash + 1));
}

std::string DocumentsFolder() {
    const std::string documents = KnownFolder(FOLDERID_Documents);
    if (!documents.empty() && CreateDirectories(documents)) {
        return documents;
    }
    return ProgramFolder();
}

std::string UserConfigFolder() {
    std::string roaming = KnownFolder(FOLDERID_RoamingAppData);
    if (roaming.empty()) {
        roaming = ProgramFolder();
    }
    return roaming + "Tessavo/";
}

std::string StateFilePath(const std::string& name) {
    // A program folder that can be written is a portable install; one that cannot (under
    // "Program Files") keeps the state in the user's application data instead.
    const std::string program = ProgramFolder();
    if (CanWriteIn(program)) {
        return program + name;
    }
    const std::string user = UserConfigFolder();
    CreateDirectories(user);
    return user + name;
}

std::string LangsFilePath() {
    const std::string program = ProgramFolder();
    const std::string candidates[] = {
        program + "langs.ini",
        UserConfigFolder() + "langs.ini",
    };
    for (const std::string& candidate : candidates) {
        if (IsRegularFile(candidate)) {
            return candidate;
        }
    }
    return candidates[0];
}

}  // namespace tessavo::platform
