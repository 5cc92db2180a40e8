#include "engine/SharedCompanions.h"

#include "engine/FlatKeySet.h"
#include "engine/PairedFiles.h"

namespace tessavo {
namespace {

bool IsCompanion(const GroupFile& file) {
    return file.Role == GroupRole::Thumb || file.Role == GroupRole::Sidecar;
}

}  // namespace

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
        pairs.GroupOf(records, index, group);
        const FileGroup files = FileGroup::Of(group, sidecars);
        for (const GroupFile& file : files.Files()) {
            if (IsCompanion(file) && !met.Insert(TextKey(file.Source))) {
                // Counted from the second group on; the first is added below.
                ++shared.m_groupsLeft[file.Source];
            }
        }
    }
    for (auto& [path, groups] : shared.m_groupsLeft) {
        ++groups;
    }
    return shared;
}

void SharedCompanions::Begin(const FileGroup& group) {
    if (m_groupsLeft.empty()) {
        return;
    }
    for (const GroupFile& file : group.Files()) {
        if (!IsCompanion(file)) {
            continue;
        }
        const auto found = m_groupsLeft.find(file.Source);
        if (found != m_groupsLeft.end() && --found->second == 0) {
            m_groupsLeft.erase(found);
        }
    }
}

}  // namespace tessavo
