#include "engine/SharedCompanions.h"

#include <algorithm>

#include "engine/FlatKeySet.h"
#include "engine/PairedFiles.h"

namespace tessavo {

SharedCompanions SharedCompanions::Count(const std::vector<ExifData>& records,
                                         std::span<const std::size_t> order,
                                         const PairedFiles& pairs, bool sidecars) {
    SharedCompanions shared;
    // The companions met so far, by two hashes of their paths: most companions belong to one
    // group, and a million of them are not held as text a second time.
    FlatKeySet<2> met;
    std::vector<const ExifData*> group;
    for (const std::size_t index : order) {
        if (pairs.Follows(index)) {
            continue;
        }
        if (records[index].Companions->ThumbFileName.empty() &&
            records[index].Companions->Sidecars.empty() && pairs.PairedWith(index).empty()) {
            continue;  // most files: no companion at all
        }
        group.assign(1, &records[index]);
        for (const std::size_t paired : pairs.PairedWith(index)) {
            group.push_back(&records[paired]);
        }
        for (std::string& path : PathsOf(group, sidecars)) {
            if (!met.Insert(TextKey(path))) {
                // Counted from the second group on; the first is added below.
                ++shared.m_groupsLeft[std::move(path)];
            }
        }
    }
    for (auto& [path, groups] : shared.m_groupsLeft) {
        ++groups;
    }
    return shared;
}

std::vector<std::string> SharedCompanions::PathsOf(std::span<const ExifData* const> records,
                                                   bool sidecars) {
    std::vector<std::string> paths;
    for (const ExifData* record : records) {
        if (!record->ThumbFileName().empty()) {
            paths.push_back(record->ThumbFileName());
        }
        if (sidecars) {
            paths.insert(paths.end(), record->Sidecars().begin(), record->Sidecars().end());
        }
    }
    std::ranges::sort(paths);
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

bool SharedCompanions::TakenLater(const std::string& path) const {
    const auto found = m_groupsLeft.find(path);
    return found != m_groupsLeft.end() && found->second > 1;
}

void SharedCompanions::Placed(std::span<const ExifData* const> records, bool sidecars) {
    if (m_groupsLeft.empty()) {
        return;
    }
    for (const std::string& path : PathsOf(records, sidecars)) {
        const auto found = m_groupsLeft.find(path);
        if (found != m_groupsLeft.end() && --found->second == 0) {
            m_groupsLeft.erase(found);
        }
    }
}

}  // namespace tessavo
