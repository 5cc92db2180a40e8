#include "engine/CaptureDate.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <locale>
#include <optional>

#include "metadata/ByteSource.h"
#include "metadata/DateText.h"
#include "metadata/MetadataDate.h"
#include "platform/CompanionFinder.h"
#include "platform/FileSystem.h"

namespace tessavo {

const boost::regex& CaptureDatePattern() {
    static const boost::regex pattern = [] {
        boost::regex compiled;
        // The classic locale keeps \d to the ASCII digits whatever the user's locale.
        compiled.imbue(std::locale::classic());
        compiled.assign(R"(\d{4}:\d{2}:\d{2} \d{2}:\d{2}:\d{2})", boost::regex::perl);
        return compiled;
    }();
    return pattern;
}

std::string ChangeExtension(std::string_view path, std::string_view extension) {
    const std::size_t nameStart = path.size() - platform::FileNamePart(path).size();
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || dot < nameStart) {
        return {};
    }
    std::string result(path.substr(0, dot));
    result.append(extension);
    return result;
}

std::string ReadFileHead(const std::string& path, std::uint64_t limit) {
    return ReadFileHead(platform::ReadOnlyFile(path), limit);
}

std::string ReadFileHead(const platform::ReadOnlyFile& file, std::uint64_t limit) {
    if (!file.IsOpen()) {
        return {};
    }
    const std::optional<std::uint64_t> size = file.Size();
    std::uint64_t wanted = size.value_or(limit);
    if (limit != 0 && wanted > limit) {
        wanted = limit;
    }
    std::string bytes(static_cast<std::size_t>(wanted), '\0');
    const std::int64_t got = file.ReadAt(bytes.data(), bytes.size(), 0);
    if (got < 0) {
        return {};
    }
    bytes.resize(static_cast<std::size_t>(got));
    return bytes;
}

std::string PickEarliestMatch(std::string_view bytes) {
    // Every match of the pattern is 19 bytes with a colon at offset 4. Candidates are found by
    // looking for that colon with memchr and checking the other separators; Boost.Regex decides
    // on each candidate window. Since the pattern has a fixed length and no anchors, a match at a
    // position is exactly a match of its window, so scanning positions in order and going on
    // after each match gives the same non-overlapping matches as iterating the pattern over the
    // whole buffer, at a fraction of the cost.
    constexpr std::size_t Length = 19;
    const boost::regex& pattern = CaptureDatePattern();
    const char* const data = bytes.data();
    std::string_view earliest;
    std::size_t position = 0;
    while (bytes.size() >= Length && position <= bytes.size() - Length) {
        const void* colon =
            std::memchr(data + position + 4, ':', bytes.size() - Length - position + 1);
        if (colon == nullptr) {
            break;
        }
        const std::size_t start =
            static_cast<std::size_t>(static_cast<const char*>(colon) - data) - 4;
        const char* window = data + start;
        if (window[7] == ':' && window[10] == ' ' && window[13] == ':' && window[16] == ':' &&
            boost::regex_match(window, window + Length, pattern)) {
            const std::string_view match(window, Length);
            if (earliest.empty() || match < earliest) {
                earliest = match;
            }
            position = start + Length;
        } else {
            position = start + 1;
        }
    }
    return std::string(earliest);
}

namespace {

/// The date in the head of an open file: what PickEarliestMatch(ReadFileHead(file, HeadLimit))
/// gives, read into a buffer each thread keeps, so that dating a file allocates and clears no
/// head of its own.
std::string DateFromHead(const platform::ReadOnlyFile& file) {
    if (!file.IsOpen()) {
        return {};
    }
    thread_local std::string head(HeadLimit, '\0');
    const std::size_t wanted = static_cast<std::size_t>(
        std::min<std::uint64_t>(file.Size().value_or(HeadLimit), HeadLimit));
    const std::int64_t got = file.ReadAt(head.data(), wanted, 0);
    if (got < 0) {
        return {};
    }
    return PickEarliestMatch(std::string_view(head.data(), static_cast<std::size_t>(got)));
}

}  // namespace

std::string DateFromContent(const std::string& path) {
    return DateFromHead(platform::ReadOnlyFile(path));
}

std::string ThumbnailFor(const std::string& path, platform::CompanionFinder* finder) {
    const std::string candidate = ChangeExtension(path, CompanionExtension);
    if (candidate.empty()) {
        return {};
    }
    if (finder != nullptr) {
        return finder->Find(candidate);
    }
    platform::CompanionFinder oneShot;
    return oneShot.Find(candidate);
}

std::string DateFromFileTimes(const std::string& path) {
    const std::optional<platform::FileTimes> times = platform::GetFileTimes(path);
    if (!times) {
        return {};
    }
    std::optional<timespec> earliest;
    for (const std::optional<timespec>& t : {times->Birth, times->Access, times->Modification}) {
        if (t && (!earliest || t->tv_sec < earliest->tv_sec)) {
            earliest = t;
        }
    }
    if (!earliest) {
        return {};
    }
    return LocalDateText(earliest->tv_sec);
}

void AssignCaptureDate(ExifData& record, const CaptureDateOptions& options,
                       const platform::ReadOnlyFile* opened) {
    std::string date;
    if (!record.IsVideo) {
        date = opened ? DateFromHead(*opened) : DateFromContent(record.FileName);
    } else if (!record.ThumbFileName.empty()) {
        date = DateFromContent(record.ThumbFileName);
    }
    if (record.IsVideo && options.VideoHeaderDate && (date.empty() || date == ZeroDateText)) {
        const platform::ReadOnlyFile file(record.FileName);
        const std::string head = ReadFileHead(file, HeadLimit);
        metadata::ByteSource source(
            head, file.Size().value_or(0),
            [&file](void* buffer, std::size_t count, std::uint64_t offset) {
                return file.ReadAt(buffer, count, offset);
            },
            metadata::VideoExtraReads);
        date = metadata::VideoHeaderDate(source, std::time(nullptr), false).value_or(std::string());
    }
    if (date.empty() || date == ZeroDateText) {
        date = options.DateByFileTimes ? DateFromFileTimes(record.FileName) : std::string();
    }
    record.HasDate = !date.empty();
    record.DateText = date;
    record.PlacementDateText = std::move(date);
}

}  // namespace tessavo
