#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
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

/// The files that travel with a collected file: its ".THM" companion and its edit files.
struct CompanionPaths {
    std::string ThumbFileName;
    std::vector<std::string> Sidecars;
};

/// A CompanionPaths behind one pointer, copied with its value. Most files have no companion,
/// and a job holds a record per listed file: an empty slot costs 8 bytes instead of 56.
class CompanionSlot {
public:
    CompanionSlot() = default;
    CompanionSlot(const CompanionSlot& other)
        : m_paths(other.m_paths ? std::make_unique<CompanionPaths>(*other.m_paths) : nullptr) {}
    CompanionSlot(CompanionSlot&&) noexcept = default;
    CompanionSlot& operator=(const CompanionSlot& other) {
        if (this != &other) {
            m_paths = other.m_paths ? std::make_unique<CompanionPaths>(*other.m_paths) : nullptr;
        }
        return *this;
    }
    CompanionSlot& operator=(CompanionSlot&&) noexcept = default;
    ~CompanionSlot() = default;

    /// The companions; none when nothing was ever written.
    const CompanionPaths& operator*() const { return m_paths ? *m_paths : None(); }
    const CompanionPaths* operator->() const { return &**this; }
    /// The companions to change, created empty at the first write.
    CompanionPaths& Edit() {
        if (!m_paths) {
            m_paths = std::make_unique<CompanionPaths>();
        }
        return *m_paths;
    }

private:
    static const CompanionPaths& None() {
        static const CompanionPaths none;
        return none;
    }
    std::unique_ptr<CompanionPaths> m_paths;
};

/// One collected file of a sort job. A plain copyable value. A job holds one per listed file:
/// the members are ordered so that the small ones share their padding.
struct ExifData {
    /// The source path, byte for byte as in the source list.
    std::string FileName;
    /// The file's size from FileSizeOf (64-bit: videos of several GiB are sized correctly).
    std::uint64_t FileSize = 0;
    /// Its ".THM" companion, looked up for every file (empty when there is none), and its edit
    /// files (IMG_0001.xmp, IMG_0001.CR2.xmp, ...), found when the Sidecars option is on; they
    /// travel with the file.
    CompanionSlot Companions;

    const std::string& ThumbFileName() const { return Companions->ThumbFileName; }
    const std::vector<std::string>& Sidecars() const { return Companions->Sidecars; }
    /// Sets the ".THM" companion; an empty path allocates nothing.
    void SetThumbFileName(std::string path) {
        if (!path.empty() || !Companions->ThumbFileName.empty()) {
            Companions.Edit().ThumbFileName = std::move(path);
        }
    }
    /// Sets the edit files; none allocates nothing.
    void SetSidecars(std::vector<std::string> paths) {
        if (!paths.empty() || !Companions->Sidecars.empty()) {
            Companions.Edit().Sidecars = std::move(paths);
        }
    }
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
