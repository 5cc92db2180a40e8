#pragma once

// The two kinds of media file, told apart by the extension of the file name alone. Two sets of
// tables: the classic formats, and the classic ones with the modern formats of phones and
// cameras (the ExtendedFormats option).

#include <array>
#include <string_view>

namespace tessavo {

/// Photo extensions, upper case with their dot, in table order.
inline constexpr std::array<std::string_view, 10> PhotoExtensions = {
    ".JPEG", ".JPG", ".BMP", ".GIF", ".TIFF", ".PNG", ".RAW", ".PCX", ".NEF", ".CR2"};

/// Video extensions, upper case with their dot, in table order.
inline constexpr std::array<std::string_view, 6> VideoExtensions = {".AVI", ".MPEG", ".3GP",
                                                                    ".MPG", ".MP4",  ".MOV"};

/// The photo extensions the modern formats add to PhotoExtensions: HEIF and AVIF images, WebP,
/// the short TIFF name, and the raw files of today's cameras.
inline constexpr std::array<std::string_view, 17> ModernPhotoExtensions = {
    ".HEIC", ".HEIF", ".HIF", ".AVIF", ".WEBP", ".TIF", ".DNG", ".CR3", ".ARW",
    ".SR2",  ".NRW",  ".ORF", ".RW2",  ".PEF",  ".SRW", ".RAF", ".3FR"};

/// The video extensions the modern formats add to VideoExtensions: MPEG-4 variants, AVCHD
/// transport streams, Matroska and WebM.
inline constexpr std::array<std::string_view, 6> ModernVideoExtensions = {".M4V", ".MTS",  ".M2TS",
                                                                          ".MKV", ".WEBM", ".3G2"};

/// Which tables decide the kind of a file: the classic ones alone, or with the modern ones.
enum class MediaTables { Classic, Extended };

/// The tables the ExtendedFormats option chooses.
constexpr MediaTables MediaTablesFor(bool extendedFormats) {
    return extendedFormats ? MediaTables::Extended : MediaTables::Classic;
}

enum class MediaKind { Photo, Video, Other };

/// The values of the file-type filter: the index of the chosen item of the file-type combo box.
enum FileTypeFilter : int { AllMediaTypes = 0, PhotosOnly = 1, VideosOnly = 2 };

/// The extension of `path`: from the last dot of its last component to the end, dot included;
/// empty when the last component has no dot (a dot in a folder name never counts).
std::string_view FileExtension(std::string_view path);

/// `extension` (with its dot) is a photo extension of `tables`, compared without regard to
/// ASCII case.
bool IsPhotoExtension(std::string_view extension, MediaTables tables);
/// `extension` (with its dot) is a video extension of `tables`, compared without regard to
/// ASCII case.
bool IsVideoExtension(std::string_view extension, MediaTables tables);

/// The extension of `path` is a photo extension of `tables`.
bool IsPhotoFile(std::string_view path, MediaTables tables);
/// The extension of `path` is a video extension of `tables`.
bool IsVideoFile(std::string_view path, MediaTables tables);
/// The extension of `path` is a photo or video extension of `tables`.
bool IsMediaFile(std::string_view path, MediaTables tables);
/// The kind of `path` by the extension tables `tables`.
MediaKind MediaKindOf(std::string_view path, MediaTables tables);

/// True when a file of `path`'s kind (by `tables`) passes `filter` (0: photo or video; 1: photo;
/// 2: video). Files of kind other never pass; an unknown filter value admits nothing.
bool PassesFileTypeFilter(std::string_view path, int filter, MediaTables tables);

}  // namespace tessavo
