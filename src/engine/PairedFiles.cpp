/*
 * Finds files placed as one group. Indexes whose names have an extension are sorted by folder and
 * case-folded stem, and each run of equal stems is then judged on its own. In a run, the first
 * photo leads; another photo joins it when it falls on the same day, and a video joins it when it
 * is short enough. Groups are stored under the main index in m_groups, and each joined index goes
 * into m_followers, so later questions are answered by lookup alone.
 */
#include "engine/PairedFiles.h"

#include <algorithm>
#include <utility>

#include "platform/FileSystem.h"
#include "platform/TextRules.h"

namespace tessavo {
namespace {

/// The path without the extension of its name; empty when the name has no extension.
std::string_view PathStem(std::string_view path) {
    // The offset where the last component starts.
    const std::size_t nameStart = path.size() - platform::FileNamePart(path).size();
    const std::size_t dot = path.rfind('.');
    // A dot at or before nameStart lies in a folder or begins the name: "a.b/c" and "dir/.hidden"
    // give "", while "dir/x.jpg" gives "dir/x".
    return dot == std::string_view::npos || dot <= nameStart ? std::string_view()
                                                             : path.substr(0, dot);
}

/// The order of files by folder (byte for byte), then by name stem without regard to ASCII
/// letter case; `Same` is its equality.
struct StemOrder {
    static std::pair<std::string_view, std::string_view> Split(std::string_view stem) {
        const std::string_view folder = platform::FolderPart(stem);
        return {folder, stem.substr(folder.size())};
    }
    static bool Less(std::string_view a, std::string_view b) {
        const auto [folderA, nameA] = Split(a);
        const auto [folderB, nameB] = Split(b);
        if (folderA != folderB) {
            // Folders compare byte for byte, so "Photos/IMG_1" and "photos/IMG_1" never pair.
            return folderA < folderB;
        }
        return std::ranges::lexicographical_compare(nameA, nameB, [](char x, char y) {
            return platform::AsciiLower(x) < platform::AsciiLower(y);
        });
    }
    static bool Same(std::string_view a, std::string_view b) {
        const auto [folderA, nameA] = Split(a);
        const auto [folderB, nameB] = Split(b);
        return folderA == folderB && platform::EqualIgnoringAsciiCase(nameA, nameB);
    }
};

/// The day a record is placed by ("2012:05:04"), or empty when it has no date.
std::string_view DayOf(const ExifData& record) {
    const DateTextValue& date =
        record.PlacementDateText.empty() ? record.DateText : record.PlacementDateText;
    // The first ten characters are the day of the date text; a record with no date gives "", so
    // two undated photos count as the same day.
    return record.HasDate ? date.view().substr(0, 10) : std::string_view();
}

}  // namespace

PairedFiles PairedFiles::Find(const std::vector<ExifData>& records,
                              std::span<const std::size_t> order, const VideoLength& videoLength) {
    // The files sorted by folder and name stem, placement order kept among equals: each run of
    // one stem is looked at together.
    std::vector<std::size_t> byStem;
    byStem.reserve(order.size());
    for (const std::size_t index : order) {
        // Files with no extension are left out of every group.
        if (!PathStem(records[index].FileName).empty()) {
            byStem.push_back(index);
        }
    }
    auto stem = [&](std::size_t index) { return PathStem(records[index].FileName); };
    // The sort is stable, so within a run the find_if below meets records in placement order and
    // picks the first photo.
    std::ranges::stable_sort(
        byStem, [&](std::size_t a, std::size_t b) { return StemOrder::Less(stem(a), stem(b)); });
    PairedFiles pairs;
    for (std::size_t start = 0, end = 0; start < byStem.size(); start = end) {
        end = start + 1;
        while (end < byStem.size() && StemOrder::Same(stem(byStem[start]), stem(byStem[end]))) {
            ++end;
        }
        // A stem with one file has nothing to pair with.
        if (end - start < 2) {
            continue;
        }
        const std::span<const std::size_t> run(byStem.data() + start, end - start);
        const auto main =
            std::ranges::find_if(run, [&](std::size_t i) { return !records[i].IsVideo; });
        // A run of videos alone has no main file, so each video goes its own way.
        if (main == run.end()) {
            continue;
        }
        std::vector<std::size_t> group;
        for (const std::size_t other : run) {
            if (other == *main) {
                continue;
            }
            const ExifData& record = records[other];
            const bool paired =
                record.IsVideo ? videoLength(record.FileName).value_or(PairedVideoMaxSeconds + 1) <=
                                     PairedVideoMaxSeconds
                               : DayOf(record) == DayOf(records[*main]);
            if (paired) {
                group.push_back(other);
                pairs.m_followers.insert(other);
            }
        }
        if (!group.empty()) {
            // A main file is recorded only when something joined it, so a photo with no match has
            // an empty PairedWith.
            pairs.m_groups.emplace(*main, std::move(group));
        }
    }
    return pairs;
}

std::span<const std::size_t> PairedFiles::PairedWith(std::size_t index) const {
    const auto it = m_groups.find(index);
    // The span points into the stored vector and stays valid only while this object lives
    // unchanged.
    return it == m_groups.end() ? std::span<const std::size_t>() : it->second;
}

void PairedFiles::GroupOf(const std::vector<ExifData>& records, std::size_t index,
                          std::vector<const ExifData*>& group) const {
    // assign drops whatever `group` held before.
    group.assign(1, &records[index]);
    for (const std::size_t paired : PairedWith(index)) {
        group.push_back(&records[paired]);
    }
}

bool PairedFiles::Follows(std::size_t index) const {
    return m_followers.contains(index);
}

}  // namespace tessavo
