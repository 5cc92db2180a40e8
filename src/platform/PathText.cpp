#include "platform/FileSystem.h"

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

}  // namespace tessavo::platform
