#pragma once

// Finding the capture date of a file: the capture time its metadata records, else the earliest
// text shaped like 2012:05:04 21:49:19 in the first 10000 bytes of its content (a video's ".THM"
// companion stands in for the video, then the video's own header), else a date and time in its
// name, or else, when the user asks for it, the earliest of the file's times.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <boost/regex.hpp>

#include "engine/ExifData.h"
#include "platform/CompanionFinder.h"

namespace tessavo {

namespace platform {
class CompanionFinder;
class ReadOnlyFile;
}  // namespace platform

/// Bytes of a file's head searched for a date.
inline constexpr std::size_t HeadLimit = 10000;
/// The one date text that counts as no date.
inline constexpr std::string_view ZeroDateText = "0000:00:00 00:00:00";
using platform::CompanionExtension;

/// The capture-date pattern, compiled once for the whole program (on first use) and only read
/// afterwards; every search keeps its own match state.
const boost::regex& CaptureDatePattern();

/// `path` with the extension of its last component replaced by `extension`: the path up to its
/// last dot, then `extension`. Empty when the last component has no dot (a dot in a folder name
/// never counts).
std::string ChangeExtension(std::string_view path, std::string_view extension);

/// The length in seconds of the video at `path`, from its movie header (MP4, MOV, 3GP); nothing
/// for other containers or when it cannot be read.
std::optional<double> VideoDuration(const std::string& path);

/// The first min(size, limit) bytes of the file (the whole file for a limit of 0), read with one
/// open and one read; empty when the file cannot be opened or read.
std::string ReadFileHead(const std::string& path, std::uint64_t limit);
/// The same over a file already open (nothing when it is not open).
std::string ReadFileHead(const platform::ReadOnlyFile& file, std::uint64_t limit);

/// The smallest (so the earliest) of the non-overlapping matches of the pattern in `bytes`, all
/// of them searched, zero bytes included; empty when there is none.
std::string PickEarliestMatch(std::string_view bytes);

/// PickEarliestMatch over the file's first HeadLimit bytes.
std::string DateFromContent(const std::string& path);

/// The path of the file's ".THM" companion when one exists (whatever the letter case of its
/// extension), else empty. `finder`, when given, remembers folders between calls.
std::string ThumbnailFor(const std::string& path, platform::CompanionFinder* finder = nullptr);

/// The earliest of the file's recorded times (birth, last access, last change of content), as
/// local time by the rules in force then (LocalDateText); empty when the times cannot be read.
std::string DateFromFileTimes(const std::string& path);

/// The options that choose the fallbacks of AssignCaptureDate, read from the settings for each
/// file. The defaults are those of a missing settings file.
struct CaptureDateOptions {
    /// A file still without a date is dated by its file times (UndefFileBox).
    bool DateByFileTimes = true;
    /// A video without a companion date is dated from its own header (VideoHeaderDate).
    bool VideoHeaderDate = true;
    /// A photo (and a ".THM" companion) is dated by the capture time its metadata records
    /// before the text scan of its head; a video's header is read in full (MetadataDate).
    bool MetadataDate = true;
    /// A file still without a date is dated by a date in its name (NameDate).
    bool NameDate = true;
};

/// Sets HasDate, DateText, PlacementDateText and DateFrom of a record whose FileName, IsVideo
/// and ThumbFileName are set. The first real date found wins (the zero date is none):
/// - a photo: with `options.MetadataDate`, the date its metadata records (PhotoMetadataDate:
///   Exif, XMP, IPTC); the earliest date text in its first HeadLimit bytes (Head); with
///   `options.NameDate`, a date and time in its name (Name);
/// - a video (whose own content is never scanned as text): its companion read the same way as a
///   photo, metadata then text (Companion); with `options.VideoHeaderDate`, the date in its own
///   header, read in full when `options.MetadataDate` is set (Video); with `options.NameDate`,
///   its name (Name);
/// - then, with `options.DateByFileTimes`, the file's times (FileTimes); else no date (None).
/// The head of each file read is read once, for the metadata and the text search alike; the
/// metadata readers may read a little more of it (PhotoExtraReads, VideoExtraReads). `opened`,
/// when given, is the record's own file, already opened (or not openable), so that it is read
/// without opening it again.
void AssignCaptureDate(ExifData& record, const CaptureDateOptions& options,
                       const platform::ReadOnlyFile* opened = nullptr);

}  // namespace tessavo
