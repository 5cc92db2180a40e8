#include "engine/FileGroup.h"

#include <algorithm>
#include <unordered_set>

#include "engine/CaptureDate.h"
#include "engine/FileCompare.h"
#include "platform/FileSystem.h"
#include "platform/TextRules.h"

namespace tessavo {
namespace {

/// The extension of the name `name` (from its last dot), or nothing.
std::string_view ExtensionOf(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

/// `name` without its extension.
std::string_view StemOf(std::string_view name) {
    return name.substr(0, name.size() - ExtensionOf(name).size());
}

/// True when `name` is `owner` followed by a further extension, whatever the letter case.
bool AddsExtensionTo(std::string_view name, std::string_view owner) {
    return name.size() > owner.size() + 1 && name[owner.size()] == '.' &&
           platform::EqualIgnoringAsciiCase(name.substr(0, owner.size()), owner);
}

/// The name of the file `file` when its owner is named `ownerName` and the main file `mainName`.
std::string NameOf(const GroupFile& file, std::string_view sourceName, std::string_view ownerSource,
                   std::string_view ownerName, std::string_view mainName) {
    switch (file.Role) {
        case GroupRole::Main:
            return std::string(mainName);
        case GroupRole::Paired:
            return std::string(StemOf(mainName)).append(ExtensionOf(sourceName));
        case GroupRole::Thumb: {
            std::string name = ChangeExtension(ownerName, CompanionExtension);
            return name.empty() ? std::string(ownerName).append(CompanionExtension) : name;
        }
        case GroupRole::Sidecar:
            if (AddsExtensionTo(sourceName, ownerSource)) {
                return std::string(ownerName).append(sourceName.substr(ownerSource.size()));
            }
            return std::string(StemOf(ownerName)).append(ExtensionOf(sourceName));
    }
    return std::string(mainName);
}

}  // namespace

FileGroup FileGroup::Of(std::span<const ExifData* const> records, bool sidecars) {
    FileGroup group;
    std::unordered_set<std::string_view> sources;
    auto add = [&](GroupRole role, const std::string& source, std::size_t owner, std::uint64_t size,
                   std::size_t record) {
        if (sources.insert(source).second) {
            group.m_files.push_back({role, source, owner, size, record});
        }
    };
    // The media files first, so that a companion's owner comes before it.
    for (std::size_t i = 0; i < records.size(); ++i) {
        add(i == 0 ? GroupRole::Main : GroupRole::Paired, records[i]->FileName, 0,
            records[i]->FileSize, i);
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!records[i]->ThumbFileName().empty()) {
            add(GroupRole::Thumb, records[i]->ThumbFileName(), i, UnknownFileSize, 0);
        }
        if (sidecars) {
            for (const std::string& sidecar : records[i]->Sidecars()) {
                add(GroupRole::Sidecar, sidecar, i, UnknownFileSize, 0);
            }
        }
    }
    // Two files that would take one name cannot both go: the later companion stays behind. Media
    // files never clash (their extensions differ), and they come first, so owners keep their
    // indexes.
    const std::vector<std::string> names =
        group.NamesFor(platform::FileNamePart(records[0]->FileName));
    std::unordered_set<std::string_view> taken;
    std::vector<GroupFile> kept;
    for (std::size_t i = 0; i < group.m_files.size(); ++i) {
        const bool media =
            group.m_files[i].Role == GroupRole::Main || group.m_files[i].Role == GroupRole::Paired;
        if (taken.insert(names[i]).second || media) {
            kept.push_back(std::move(group.m_files[i]));
        }
    }
    group.m_files = std::move(kept);
    return group;
}

std::vector<std::string> FileGroup::NamesFor(std::string_view mainName) const {
    std::vector<std::string> names;
    names.reserve(m_files.size());
    for (const GroupFile& file : m_files) {
        const std::string_view ownerName = names.empty() ? mainName : names[file.Owner];
        names.push_back(NameOf(file, platform::FileNamePart(file.Source),
                               platform::FileNamePart(m_files[file.Owner].Source), ownerName,
                               mainName));
    }
    return names;
}

}  // namespace tessavo
