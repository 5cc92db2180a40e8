#include "platform/CompanionFinder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "platform/FileSystem.h"
#include "platform/TextRules.h"

namespace tessavo::platform {
namespace {

// Folders remembered at once; a job walks its files folder by folder, so a small number is
// enough to keep every folder from being read more than once in practice.
constexpr std::size_t MaxRememberedFolders = 512;

bool HasCompanionExtension(std::string_view name) {
    if (name.size() <= CompanionExtension.size()) {
        return false;
    }
    return EqualIgnoringAsciiCase(name.substr(name.size() - CompanionExtension.size()),
                                  CompanionExtension);
}

}  // namespace

const CompanionFinder::FolderCompanions& CompanionFinder::CompanionsOf(const std::string& folder) {
    if (auto it = m_folders.find(folder); it != m_folders.end()) {
        return it->second;
    }
    if (m_folders.size() >= MaxRememberedFolders) {
        m_folders.clear();
    }
    FolderCompanions& companions = m_folders[folder];
    const int fd = OpenPath(folder.empty() ? std::string(".") : folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        return companions;
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return companions;
    }
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (!HasCompanionExtension(name)) {
            continue;
        }
        bool regular = e->d_type == DT_REG;
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st {};
            regular = ::fstatat(::dirfd(dir), e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        if (!regular) {
            continue;
        }
        const std::string stem(name.substr(0, name.size() - CompanionExtension.size()));
        auto [it, inserted] = companions.try_emplace(stem, name);
        // Exact ".THM" wins; among other spellings the smallest name, so the choice does not
        // depend on the order in which the folder lists its entries.
        const bool exact = name.ends_with(CompanionExtension);
        const bool heldExact = std::string_view(it->second).ends_with(CompanionExtension);
        if (!inserted && !heldExact && (exact || name < it->second)) {
            it->second = name;
        }
    }
    ::closedir(dir);
    return companions;
}

std::string CompanionFinder::Find(const std::string& candidate) {
    const std::string_view name = FileNamePart(candidate);
    if (!HasCompanionExtension(name)) {
        return IsRegularFile(candidate) ? candidate : std::string();
    }
    const std::string folder(FolderPart(candidate));
    const FolderCompanions& companions = CompanionsOf(folder);
    const std::string stem(name.substr(0, name.size() - CompanionExtension.size()));
    const auto it = companions.find(stem);
    return it == companions.end() ? std::string() : folder + it->second;
}

}  // namespace tessavo::platform
