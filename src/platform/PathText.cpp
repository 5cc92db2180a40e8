#include "platform/FileSystem.h"

#include <algorithm>

#include "platform/TextRules.h"

// The path arithmetic shared by every system: paths use '/' inside the program.

namespace tessavo::platform {

std::string_view FileNamePart(std::string_view path) {
    const std::size_t slash = path.rfind(Separator);
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view FolderPart(std::string_view path) {
    const std::size_t slash = path.rfind(Separator);
    return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash + 1);
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string result;
    result.reserve(folder.size() + 1 + name.size());
    result.append(folder);
    if (!result.empty() && result.back() != Separator) {
        result.push_back(Separator);
    }
    result.append(name);
    return result;
}

namespace {

#ifdef _WIN32
bool IsSlash(char c) {
    return c == '/' || c == '\\';
}

std::size_t NextSlash(std::string_view path, std::size_t from) {
    while (from < path.size() && !IsSlash(path[from])) {
        ++from;
    }
    return from;
}

/// The length of the root at the start of `path`, its trailing separator included: "C:" (a
/// drive's working folder), "C:/", "//server/share/"; 0 when it has none.
std::size_t RootLength(std::string_view path) {
    const bool letter =
        !path.empty() && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    if (letter && path.size() >= 2 && path[1] == ':') {
        return path.size() >= 3 && IsSlash(path[2]) ? 3 : 2;
    }
    if (path.size() >= 3 && IsSlash(path[0]) && IsSlash(path[1]) && !IsSlash(path[2])) {
        const std::size_t server = NextSlash(path, 2);
        const std::size_t share = server < path.size() ? NextSlash(path, server + 1) : server;
        return share < path.size() ? share + 1 : share;
    }
    return 0;
}
#endif

}  // namespace

bool IsAbsolutePath(std::string_view path) {
#ifdef _WIN32
    // "C:photos" is read against the drive's working folder, "/photos" against its root.
    const std::size_t root = RootLength(path);
    return root > 0 && !(root == 2 && path[1] == ':');
#else
    return path.starts_with(Separator);
#endif
}

std::string ResolvePath(std::string_view base, std::string_view path) {
    if (IsAbsolutePath(path)) {
        return std::string(path);
    }
#ifdef _WIN32
    const std::size_t baseRoot = RootLength(base);
    if (!path.empty() && IsSlash(path[0])) {
        // The drive only ("C:"), or the whole "//server/share" without its separator.
        const std::size_t drive = baseRoot == 0                 ? 0
                                  : IsSlash(base[baseRoot - 1]) ? baseRoot - 1
                                                                : baseRoot;
        return std::string(base.substr(0, drive)).append(path);
    }
    if (RootLength(path) == 2) {
        // "C:photos" is in the working folder of drive C:, known only when `base` is on it.
        const bool sameDrive =
            baseRoot >= 2 && base[1] == ':' && (base[0] | 0x20) == (path[0] | 0x20);
        return sameDrive ? JoinPath(base, path.substr(2)) : std::string(path);
    }
#endif
    return JoinPath(base, path);
}

std::string UsableName(std::string_view name) {
    std::string usable(name);
#ifdef _WIN32
    for (char& c : usable) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || std::string_view("<>:\"|?*").find(c) != std::string_view::npos) {
            c = '_';
        }
    }
    while (!usable.empty() && (usable.back() == '.' || usable.back() == ' ')) {
        usable.pop_back();
    }
    // The stem in capitals: the device names are only a few letters long.
    std::string device = usable.substr(0, std::min(usable.find('.'), usable.size()));
    if (device.size() <= 4) {
        std::ranges::transform(device, device.begin(), AsciiUpper);
        const bool numbered = device.size() == 4 && device[3] >= '1' && device[3] <= '9' &&
                              (device.starts_with("COM") || device.starts_with("LPT"));
        if (numbered || device == "CON" || device == "PRN" || device == "AUX" || device == "NUL") {
            usable = device.size() == usable.size()
                         ? usable + '_'
                         : usable.substr(0, device.size()) + '_' + usable.substr(device.size());
        }
    }
#endif
    return usable;
}

bool IsRootPath(std::string_view path) {
#ifdef _WIN32
    const std::size_t root = RootLength(path);
    return root > 0 && root == path.size();
#else
    return path == "/";
#endif
}

std::string ProgramPath(std::string_view userPath) {
    std::string path(userPath);
#ifdef _WIN32
    for (char& c : path) {
        if (c == '\\') {
            c = Separator;
        }
    }
#endif
    return path;
}

}  // namespace tessavo::platform
