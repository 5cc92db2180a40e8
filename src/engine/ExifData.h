#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/PhotoDates.h"

namespace tessavo {

/// A date text of at most 19 bytes ("2012:05:04 21:49:19", or empty) held inside the record, so
/// that the records of a large job need no allocation for their dates. A longer text keeps its
/// first 19 bytes (every date text the program makes has exactly 19).
class DateTextValue {
public:
    static constexpr std::size_t Capacity = 19;

    DateTextValue() = default;
    DateTextValue(std::string_view text) { Assign(text); }  // NOLINT: a text stands for it
    DateTextValue(const char* text) : DateTextValue(std::string_view(text)) {}
    DateTextValue(const std::string& text) : DateTextValue(std::string_view(text)) {}

    bool empty() const { return m_size == 0; }
    std::size_t size() const { return m_size; }
    const char* c_str() const { return m_text; }
    void clear() { Assign({}); }
    std::string_view view() const { return {m_text, m_size}; }
    operator std::string_view() const { return view(); }  // NOLINT: read as a text

    friend bool operator==(const DateTextValue& a, std::string_view b) { return a.view() == b; }
    friend std::ostream& operator<<(std::ostream& out, const DateTextValue& text) {
        return out << text.view();
    }

private:
    void Assign(std::string_view text) {
        m_size = static_cast<unsigned char>(std::min(text.size(), Capacity));
        std::copy_n(text.data(), m_size, m_text);
        m_text[m_size] = '\0';
    }

    char m_text[Capacity + 1] = {};
    unsigned char m_size = 0;
};

/// One collected file of a sort job. A plain copyable value. A job holds one per listed file:
/// the members are ordered so that the small ones share their padding.
struct ExifData {
    /// The source path, byte for byte as in the source list.
    std::string FileName;
    /// The file's size from FileSizeOf (64-bit: videos of several GiB are sized correctly).
    std::uint64_t FileSize = 0;
    /// Path of the file's ".THM" companion, looked up for every file; empty when there is none.
    std::string ThumbFileName;
    /// Paths of the file's edit files (IMG_0001.xmp, IMG_0001.CR2.xmp, ...), found when the
    /// Sidecars option is on; they travel with the file.
    std::vector<std::string> Sidecars;
    /// The capture date as 19 characters shaped 2012:05:04 21:49:19, or empty.
    DateTextValue DateText;
    /// The date text placement uses in preference to DateText; the same at collection.
    DateTextValue PlacementDateText;
    /// A date was found for the file.
    bool HasDate = false;
    /// The file's extension is a video extension.
    bool IsVideo = false;
    /// Where the date came from, for the user to see why the file went where it went.
    metadata::DateSource DateFrom = metadata::DateSource::None;
    /// Set by placement from the date text; 0 at collection.
    std::int32_t Year = 0;
    std::int32_t Month = 0;
    std::int32_t Day = 0;
};

}  // namespace tessavo
