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
#include "metadata/NameDate.h"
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

using metadata::DateSource;

/// A date text and where it came from; an empty text is no date.
struct FoundDate {
    std::string Text;
    DateSource From = DateSource::None;
};

/// A real date: neither empty nor the zero date.
bool IsRealDate(std::string_view date) {
    return !date.empty() && date != ZeroDateText;
}

/// The first min(size, HeadLimit) bytes of an open file, read with one read into a buffer each
/// thread keeps, so that dating a file allocates and clears no head of its own. The view lives
/// until the thread's next call; nothing when the file is not open or cannot be read.
std::optional<std::string_view> ReadHead(const platform::ReadOnlyFile& file) {
    if (!file.IsOpen()) {
        return std::nullopt;
    }
    thread_local std::string head(HeadLimit, '\0');
    const std::size_t wanted = static_cast<std::size_t>(
        std::min<std::uint64_t>(file.Size().value_or(HeadLimit), HeadLimit));
    const std::int64_t got = file.ReadAt(head.data(), wanted, 0);
    if (got < 0) {
        return std::nullopt;
    }
    return std::string_view(head.data(), static_cast<std::size_t>(got));
}

/// The bytes of the open `file` whose head is `head`, for the metadata readers: the head, then
/// at most `extraReads` further reads of the file, each of at least `blockSize` bytes.
metadata::ByteSource SourceOver(const platform::ReadOnlyFile& file, std::string_view head,
                                int extraReads, std::size_t blockSize) {
    return metadata::ByteSource(
        head, file.Size().value_or(head.size()),
        [&file](void* buffer, std::size_t count, std::uint64_t offset) {
            return file.ReadAt(buffer, count, offset);
        },
        extraReads, blockSize);
}

/// The date of a still image (or a companion) that is open as `file`: with `useMetadata` the
/// date its metadata records, else the earliest date text of its head.
FoundDate DateOfImage(const platform::ReadOnlyFile& file, bool useMetadata) {
    const std::optional<std::string_view> head = ReadHead(file);
    if (!head) {
        return {};
    }
    if (useMetadata) {
        metadata::ByteSource source =
            SourceOver(file, *head, metadata::PhotoExtraReads, metadata::PhotoBlockSize);
        DateSource from = DateSource::None;
        std::optional<std::string> date = metadata::PhotoMetadataDate(source, &from);
        if (date && IsRealDate(*date)) {
            return {std::move(*date), from};
        }
    }
    std::string text = PickEarliestMatch(*head);
    if (!IsRealDate(text)) {
        return {};
    }
    return {std::move(text), DateSource::Head};
}

/// The date in the header of the video open as `file` (VideoHeaderDate, `extended` as given).
FoundDate DateOfVideoHeader(const platform::ReadOnlyFile& file, bool extended) {
    const std::optional<std::string_view> head = ReadHead(file);
    if (!head) {
        return {};
    }
    metadata::ByteSource source =
        SourceOver(file, *head, metadata::VideoExtraReads, metadata::VideoBlockSize);
    std::optional<std::string> date =
        metadata::VideoHeaderDate(source, std::time(nullptr), extended);
    if (!date || !IsRealDate(*date)) {
        return {};
    }
    return {std::move(*date), DateSource::Video};
}

}  // namespace

std::optional<double> VideoDuration(const std::string& path) {
    const platform::ReadOnlyFile file(path);
    const std::optional<std::string_view> head = ReadHead(file);
    if (!head) {
        return std::nullopt;
    }
    metadata::ByteSource source =
        SourceOver(file, *head, metadata::VideoExtraReads, metadata::VideoBlockSize);
    return metadata::MovieDuration(source);
}

namespace {

/// The date of a record's content: its own for a photo; for a video its companion's, then its
/// header's. `ownFile` gives the record's file, opened once.
template <typename OwnFile>
FoundDate DateOfContent(const ExifData& record, const CaptureDateOptions& options,
                        OwnFile&& ownFile) {
    if (!record.IsVideo) {
        return DateOfImage(ownFile(), options.MetadataDate);
    }
    if (!record.ThumbFileName().empty()) {
        FoundDate found =
            DateOfImage(platform::ReadOnlyFile(record.ThumbFileName()), options.MetadataDate);
        if (!found.Text.empty()) {
            found.From = DateSource::Companion;
            return found;
        }
    }
    if (options.VideoHeaderDate) {
        return DateOfVideoHeader(ownFile(), options.MetadataDate);
    }
    return {};
}

}  // namespace

std::string DateFromContent(const std::string& path) {
    const platform::ReadOnlyFile file(path);
    const std::optional<std::string_view> head = ReadHead(file);
    return head ? PickEarliestMatch(*head) : std::string();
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
    // The record's own file, opened here only when the caller has not and it is needed.
    std::optional<platform::ReadOnlyFile> own;
    const auto ownFile = [&]() -> const platform::ReadOnlyFile& {
        if (opened != nullptr) {
            return *opened;
        }
        if (!own) {
            own.emplace(record.FileName);
        }
        return *own;
    };
    FoundDate found = DateOfContent(record, options, ownFile);
    if (found.Text.empty() && options.NameDate) {
        if (std::optional<std::string> date = metadata::NameDateText(record.FileName)) {
            found = {std::move(*date), DateSource::Name};
        }
    }
    if (found.Text.empty() && options.DateByFileTimes) {
        std::string date = DateFromFileTimes(record.FileName);
        if (!date.empty()) {
            found = {std::move(date), DateSource::FileTimes};
        }
    }
    record.HasDate = !found.Text.empty();
    record.DateText = found.Text;
    record.PlacementDateText = found.Text;
    record.DateFrom = found.From;
}

}  // namespace tessavo
