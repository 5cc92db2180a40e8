/*
 * Sorts a path into photo, video or other by the extension of its last component alone, never by
 * the file's contents. Each test takes the extension with FileExtension and looks it up with
 * InTable, first in the classic table and, only when Extended is chosen, in the modern one. The
 * comparison folds only the extension's ASCII letters to upper case, so it matches because every
 * table entry is already upper case.
 */
#include "engine/MediaKinds.h"

#include <algorithm>

#include "platform/FileSystem.h"

namespace tessavo {
namespace {

bool EqualsIgnoringAsciiCase(std::string_view text, std::string_view upper) {
    return text.size() == upper.size() &&
           std::equal(text.begin(), text.end(), upper.begin(), [](char a, char b) {
               // ".jpg" becomes ".JPG" and matches; bytes outside a to z are compared as they are.
               return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
           });
}

template <typename Table>
bool InTable(const Table& table, std::string_view extension) {
    // An empty extension, from a name with no dot, is never media.
    return !extension.empty() &&
           std::any_of(table.begin(), table.end(), [&](std::string_view entry) {
               return EqualsIgnoringAsciiCase(extension, entry);
           });
}

}  // namespace

std::string_view FileExtension(std::string_view path) {
    const std::string_view name = platform::FileNamePart(path);
    const std::size_t dot = name.rfind('.');
    // "trip.tar.jpg" gives ".jpg", "README" gives "", and a name that is only ".png" gives ".png"
    // itself, so it counts as a photo.
    return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

bool IsPhotoExtension(std::string_view extension, MediaTables tables) {
    return InTable(PhotoExtensions, extension) ||
           (tables == MediaTables::Extended && InTable(ModernPhotoExtensions, extension));
}

bool IsVideoExtension(std::string_view extension, MediaTables tables) {
    return InTable(VideoExtensions, extension) ||
           (tables == MediaTables::Extended && InTable(ModernVideoExtensions, extension));
}

bool IsPhotoFile(std::string_view path, MediaTables tables) {
    return IsPhotoExtension(FileExtension(path), tables);
}

bool IsVideoFile(std::string_view path, MediaTables tables) {
    return IsVideoExtension(FileExtension(path), tables);
}

bool IsMediaFile(std::string_view path, MediaTables tables) {
    return IsVideoFile(path, tables) || IsPhotoFile(path, tables);
}

MediaKind MediaKindOf(std::string_view path, MediaTables tables) {
    if (IsPhotoFile(path, tables)) {
        return MediaKind::Photo;
    }
    return IsVideoFile(path, tables) ? MediaKind::Video : MediaKind::Other;
}

bool PassesFileTypeFilter(std::string_view path, int filter, MediaTables tables) {
    switch (filter) {
        case AllMediaTypes:
            return IsMediaFile(path, tables);
        case PhotosOnly:
            return IsPhotoFile(path, tables);
        case VideosOnly:
            return IsVideoFile(path, tables);
        // A value outside FileTypeFilter admits nothing.
        default:
            return false;
    }
}

}  // namespace tessavo
