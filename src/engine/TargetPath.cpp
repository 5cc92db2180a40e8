/*
 * Builds a record's destination below the result folder as sanitized folder components plus a file
 * name, and finds the next numbered name when a path is taken. BuildTargetPath picks the folders
 * from the record's date (the undated folder, the video folder, the level path, a special date)
 * and stores the parsed date on the record. BuildDestination then renames from those stored parts,
 * only when they are complete. The other functions derive names and lengths from these parts.
 */
#include "engine/TargetPath.h"

#include <charconv>
#include <cstdio>
#include <limits>
#include <system_error>

#include "naming/Naming.h"
#include "platform/FileSystem.h"
#include "platform/TextEncoding.h"

namespace tessavo {
namespace {

/// Appends the components of `text` to `components`, splitting at '/' and '\', each as the
/// system's folders can hold it, and dropping empty, "." and ".." components.
void AppendComponents(std::string_view text, std::vector<std::string>& components) {
    std::size_t start = 0;
    // Using <= also looks at the part after a final separator: "a//b/" gives "a", "", "b", "" and
    // keeps only "a" and "b".
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("/\\", start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string part = platform::UsableName(text.substr(start, end - start));
        // The check runs on the name after UsableName has changed it, so it sees the component as
        // it will be used.
        if (!part.empty() && part != "." && part != "..") {
            components.push_back(std::move(part));
        }
        start = end + 1;
    }
}

/// Reads a decimal integer that fills `text` whole (an optional sign, then digits).
bool ParseWholeInteger(std::string_view text, long long& value) {
    // from_chars refuses a leading '+', so one is stripped here; the second check then refuses "+"
    // alone and "++5". A '-' is left for from_chars, so "-3" reads as -3.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() == '+') {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text left over, as in "12a", leaves end short of the text, so it does not count as a
    // counter.
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string NumberedName(std::string_view stem, long long number, std::string_view extension) {
    std::string name(stem);
    name += '_';
    name += std::to_string(number);
    name.append(extension);
    return name;
}

std::string ReverseText(std::string_view text) {
    return std::string(text.rbegin(), text.rend());
}

std::string NextFreeName(std::string_view path) {
    const std::string_view folder = platform::FolderPart(path);
    const std::string_view name = platform::FileNamePart(path);
    const std::size_t dot = name.rfind('.');
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
    std::string_view stem = name.substr(0, name.size() - extension.size());

    // Examples: "IMG_7.jpg" becomes "IMG_8.jpg"; "IMG.jpg" becomes "IMG_1.jpg"; "IMG_x.jpg" keeps
    // its stem and becomes "IMG_x_1.jpg". The extension keeps its dot.
    long long number = 1;
    if (const std::size_t underscore = stem.rfind('_'); underscore != std::string_view::npos) {
        long long counter = 0;
        if (ParseWholeInteger(stem.substr(underscore + 1), counter) &&
            counter < std::numeric_limits<long long>::max()) {
            number = counter + 1;
            stem = stem.substr(0, underscore);
        }
    }
    std::string result(folder);
    result += NumberedName(stem, number, extension);
    return result;
}

std::string TargetPath::Relative() const {
    std::string path;
    // Each folder is followed by a '/' whatever the platform, so with no folders this is just the
    // file name.
    for (const std::string& folder : Folders) {
        path += folder;
        path += '/';
    }
    return path + FileName;
}

std::size_t DestinationLength(std::string_view resultDirectory, const TargetPath& target) {
    // One separator after the directory and one after each folder: "/r" with "2012", "05" and
    // "a.jpg" gives 2+1+5 + 5+3 = 16, the length of "/r/2012/05/a.jpg".
    std::size_t length = resultDirectory.size() + 1 + target.FileName.size();
    for (const std::string& folder : target.Folders) {
        length += folder.size() + 1;
    }
    return length;
}

TargetPath BuildTargetPath(ExifData& record, const std::vector<Event>& specialDates,
                           const SettingsValues& options) {
    TargetPath target;
    target.FileName = std::string(platform::FileNamePart(record.FileName));
    const DateTextValue& date =
        record.PlacementDateText.empty() ? record.DateText : record.PlacementDateText;
    // An undated record gets only the undated folder, and its Year, Month and Day stay as they
    // were.
    if (date.empty()) {
        AppendComponents(options.UndefFileEdit, target.Folders);
        return target;
    }
    if (record.IsVideo && options.VideoWithPhotoCheckBox) {
        AppendComponents(options.VideoPathEdit, target.Folders);
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // sscanf stops at the first field that does not match and leaves the rest at 0. For example,
    // "2012:05" gives day 0, and BuildDestination then does not rename.
    std::sscanf(date.c_str(), "%d:%d:%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second);
    AppendComponents(BuildLevelPath(options, year, month, day), target.Folders);
    // BuildDestination reads these stored parts to decide whether to rename.
    record.Year = year;
    record.Month = month;
    record.Day = day;
    // A name that is not valid UTF-8 gives no folder.
    if (const auto name = FindSpecialDate(specialDates, day, month, year);
        name && platform::IsValidUtf8(*name)) {
        AppendComponents(*name, target.Folders);
    }
    return target;
}

TargetPath BuildDestination(ExifData& record, const std::vector<Event>& specialDates,
                            const SettingsValues& options) {
    TargetPath target = BuildTargetPath(record, specialDates, options);
    if (options.RenameOriginalFile && record.Year != 0 && record.Month != 0 && record.Day != 0) {
        // The new name may hold separators of its own; they make folders, never climb.
        std::vector<std::string> renamed;
        AppendComponents(
            BuildNewFileName(options, target.FileName, record.Year, record.Month, record.Day),
            renamed);
        if (!renamed.empty()) {
            // The last component is the new file name, and any before it become extra folders
            // below the date folders. If the new name yields no component at all, the original
            // name stays.
            target.FileName = renamed.back();
            renamed.pop_back();
            target.Folders.insert(target.Folders.end(), renamed.begin(), renamed.end());
        }
    }
    return target;
}

}  // namespace tessavo
