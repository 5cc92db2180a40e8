#pragma once

// The two kinds of media file, told apart by the extension of the file name alone.

#include <array>
#include <string_view>

namespace tessavo {

/// Photo extensions, upper case with their dot, in table order.
inline constexpr std::array<std::string_view, 10> PhotoExtensions = {
    ".JPEG", ".JPG", ".BMP", ".GIF", ".TIFF", ".PNG", ".RAW", ".PCX", ".NEF", ".CR2"};

/// Video extensions, upper case with their dot, in table order.
inline constexpr std::array<std::string_view, 6> VideoExtensions = {".AVI", ".MPEG", ".3GP",
                                                                    ".MPG", ".MP4",  ".MOV"};

enum class MediaKind { Photo, Video, Other };

/// The values of the file-type filter: the index of the chosen item of the file-type combo box.
enum FileTypeFilter : int { AllMediaTypes = 0, PhotosOnly = 1, VideosOnly = 2 };

/// The extension of `path`: from the last dot of its last component to the end, dot included;
/// empty when the last component has no dot (a dot in a folder name never counts).
std::string_view FileExtension(std::string_view path);

/// `extension` (with its dot) is a photo extension, compared without regard to ASCII case.
bool IsPhotoExtension(std::string_view extension);
/// `extension` (with its dot) is a video extension, compared without regard to ASCII case.
bool IsVideoExtension(std::string_view extension);

bool IsPhotoFile(std::string_view path);
bool IsVideoFile(std::string_view path);
bool IsMediaFile(std::string_view path);
MediaKind MediaKindOf(std::string_view path);

/// True when a file of `path`'s kind passes `filter` (0: photo or video; 1: photo; 2: video).
/// Files of kind other never pass; an unknown filter value admits nothing.
bool PassesFileTypeFilter(std::string_view path, int filter);

}  // namespace tessavo
