#include "platform/CompanionFinder.h"

// Portable: the folder listing itself is the system's (ListFiles in FolderScan).

#include <algorithm>
#include <string_view>

#include "platform/FileSystem.h"
#include "platform/FolderScan.h"
#include "platform/TextRules.h"

namespace tessavo::platform {
namespace {

// Folders remembered at once; a job walks its files folder by folder, so a small number is
// enough to keep every folder from being read more than once in practice.
constexpr std::size_t MaxRememberedFolders = 512;

bool EndsWithIgnoringCase(std::string_view name, std::string_view extension) {
    return name.size() > extension.size() &&
           EqualIgnoringAsciiCase(name.substr(name.size() - extension.size()), extension);
}

bool HasCompanionExtension(std::string_view name) {
    return EndsWithIgnoringCase(name, CompanionExtension);
}

bool HasSidecarExtension(std::string_view name) {
    return std::ranges::any_of(SidecarExtensions, [name](std::string_view extension) {
        return EndsWithIgnoringCase(name, extension);
    });
}

std::string LowerCase(std::string_view text) {
    std::string lower(text);
    std::ranges::transform(lower, lower.begin(), AsciiLower);
    return lower;
}

// Keeps `name` as the ".THM" companion of its stem unless a better spelling is held: an exact
// ".THM" wins; among other spellings the smallest name, so that the choice does not depend on
// the order in which the folder lists its entries.
void KeepThumb(std::unordered_map<std::string, std::string>& thumbs, std::string_view name) {
    const std::string stem(name.substr(0, name.size() - CompanionExtension.size()));
    auto [it, inserted] = thumbs.try_emplace(stem, name);
    const bool exact = name.ends_with(CompanionExtension);
    const bool heldExact = std::string_view(it->second).ends_with(CompanionExtension);
    if (!inserted && !heldExact && (exact || name < it->second)) {
        it->second = name;
    }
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
    std::vector<std::string> names;
    ListFiles(
        folder.empty() ? std::string(".") : folder,
        [](std::string_view name) {
            return HasCompanionExtension(name) || HasSidecarExtension(name);
        },
        names);
    for (const std::string& name : names) {
        if (HasCompanionExtension(name)) {
            KeepThumb(companions.Thumbs, name);
        } else {
            companions.Sidecars[LowerCase(name)].push_back(name);
        }
    }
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
    const auto it = companions.Thumbs.find(stem);
    return it == companions.Thumbs.end() ? std::string() : folder + it->second;
}

std::vector<std::string> CompanionFinder::SidecarsOf(const std::string& path) {
    const std::string_view name = FileNamePart(path);
    const std::string folder(FolderPart(path));
    const FolderCompanions& companions = CompanionsOf(folder);
    std::vector<std::string> found;
    if (companions.Sidecars.empty() || name.empty()) {
        return found;
    }
    const std::string lower = LowerCase(name);
    const std::size_t dot = lower.rfind('.');
    const std::string stem = dot == std::string::npos ? lower : lower.substr(0, dot);
    for (const std::string_view extension : SidecarExtensions) {
        // The extension replaced, then added; the two are one name for a file without one.
        for (const std::string& key :
             {stem + std::string(extension), lower + std::string(extension)}) {
            if (const auto it = companions.Sidecars.find(key); it != companions.Sidecars.end()) {
                for (const std::string& match : it->second) {
                    found.push_back(folder + match);
                }
            }
        }
    }
    std::ranges::sort(found);
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

}  // namespace tessavo::platform
