#include "engine/CaptureDate.h"

#include <algorithm>
#include <ctime>
#include <locale>
#include <optional>

#include "engine/DateText.h"
#include "engine/VideoHeader.h"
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
    platform::ReadOnlyFile file(path);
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
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    std::string_view earliest;
    for (boost::cregex_iterator it(begin, end, CaptureDatePattern()), last; it != last; ++it) {
        const std::string_view match(begin + it->position(), static_cast<std::size_t>(it->length()));
        if (earliest.empty() || match < earliest) {
            earliest = match;
        }
    }
    return std::string(earliest);
}

std::string DateFromContent(const std::string& path) {
    return PickEarliestMatch(ReadFileHead(path, HeadLimit));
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

void AssignCaptureDate(ExifData& record, const CaptureDateOptions& options) {
    std::string date;
    if (!record.IsVideo) {
        date = DateFromContent(record.FileName);
    } else if (!record.ThumbFileName.empty()) {
        date = DateFromContent(record.ThumbFileName);
    }
    if (record.IsVideo && options.VideoHeaderDate && (date.empty() || date == ZeroDateText)) {
        date = DateFromVideoHeader(record.FileName, std::time(nullptr)).value_or(std::string());
    }
    if (date.empty() || date == ZeroDateText) {
        date = options.DateByFileTimes ? DateFromFileTimes(record.FileName) : std::string();
    }
    record.HasDate = !date.empty();
    record.DateText = date;
    record.PlacementDateText = std::move(date);
}

}  // namespace tessavo
