#pragma once

// Media files that belong together and are placed as one group: a Live Photo (a photo and the
// short video of the same name beside it) and a raw file with its JPEG.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/ExifData.h"

namespace tessavo {

/// The longest video, in seconds, taken for the moving part of a Live Photo or motion photo.
inline constexpr double PairedVideoMaxSeconds = 5.0;

/// The groups of media files that travel together. Files pair when they lie in one folder and
/// their names are equal but for the extension, compared without regard to ASCII letter case:
/// - the group's main file is the first photo of them in placement order;
/// - another photo goes with it when its date falls on the same day (or neither has a date): a
///   raw file and its JPEG;
/// - a video goes with it when it is at most PairedVideoMaxSeconds long, whatever its date: it
///   then goes into the photo's folder rather than the video folder.
/// Videos with no photo of their name, and longer videos, go their own way.
class PairedFiles {
public:
    /// The length of a video in seconds, when it can be read.
    using VideoLength = std::function<std::optional<double>(const std::string& path)>;

    PairedFiles() = default;

    /// Finds the groups among `records[i]` for the indexes `order`, given in placement order.
    static PairedFiles Find(const std::vector<ExifData>& records,
                            std::span<const std::size_t> order, const VideoLength& videoLength);

    /// The records placed with `index` when it is the main file of a group, in placement order;
    /// empty otherwise.
    std::span<const std::size_t> PairedWith(std::size_t index) const;
    /// True when `index` is placed with another record's group, not on its own.
    bool Follows(std::size_t index) const;
    /// Makes `group` the records placed together when `index` leads: `records[index]`, then
    /// those PairedWith it.
    void GroupOf(const std::vector<ExifData>& records, std::size_t index,
                 std::vector<const ExifData*>& group) const;

private:
    std::unordered_map<std::size_t, std::vector<std::size_t>> m_groups;
    std::unordered_set<std::size_t> m_followers;
};

}  // namespace tessavo
