/*
 * Tells a file's container from its opening bytes and, for a still-image container, runs that
 * container's reader into one PhotoDates, then returns the date PhotoDates::Best picks.
 * ContainerOf compares signatures in a fixed order and returns the first match. PhotoMetadataDate
 * passes source.Head() to it and switches on the result; Avi, Matroska, TransportStream and
 * Unknown reach the default branch and give no date here.
 */
#include "metadata/MetadataDate.h"

namespace tessavo::metadata {
namespace {

bool StartsWith(std::string_view head, std::string_view prefix) {
    return head.substr(0, prefix.size()) == prefix;
}

/// An MPEG transport stream: sync bytes 188 bytes apart, from the start (MTS) or after a
/// four-byte time code (M2TS, packets of 192 bytes).
bool IsTransportStream(std::string_view head) {
    // Needs three sync bytes, at first, first + step and first + 2 * step; a head too short to
    // hold the third fails. For M2TS that is offsets 4, 196 and 388, so at least 389 bytes.
    const auto syncAt = [&](std::size_t first, std::size_t step) {
        for (std::size_t i = 0; i < 3; ++i) {
            const std::size_t at = first + i * step;
            if (at >= head.size() || head[at] != 0x47) {
                return false;
            }
        }
        return true;
    };
    return syncAt(0, 188) || syncAt(4, 192);
}

}  // namespace

Container ContainerOf(std::string_view head) {
    using namespace std::string_view_literals;
    if (StartsWith(head, "\xFF\xD8\xFF"sv)) {
        return Container::Jpeg;
    }
    if (StartsWith(head, "II*\0"sv) || StartsWith(head, "MM\0*"sv) || StartsWith(head, "IIRO"sv) ||
        StartsWith(head, "IIRS"sv) || StartsWith(head, "MMOR"sv) || StartsWith(head, "IIU\0"sv)) {
        return Container::Tiff;
    }
    if (StartsWith(head, "\x89PNG\r\n\x1A\n"sv)) {
        return Container::Png;
    }
    // The size check keeps substr(8, 4) in range; without it, a head shorter than 8 bytes would
    // make substr throw.
    if (StartsWith(head, "RIFF"sv) && head.size() >= 12) {
        if (head.substr(8, 4) == "WEBP"sv) {
            return Container::Webp;
        }
        if (head.substr(8, 4) == "AVI "sv) {
            return Container::Avi;
        }
    }
    // The first four bytes of an ISO media file are the box size, so the "ftyp" type is looked for
    // at offset 4.
    if (head.size() >= 8 && head.substr(4, 4) == "ftyp"sv) {
        return Container::IsoMedia;
    }
    if (StartsWith(head, "FUJIFILMCCD-RAW"sv)) {
        return Container::Raf;
    }
    if (StartsWith(head, "\x1A\x45\xDF\xA3"sv)) {
        return Container::Matroska;
    }
    if (IsTransportStream(head)) {
        return Container::TransportStream;
    }
    return Container::Unknown;
}

std::optional<std::string> PhotoMetadataDate(ByteSource& source, DateSource* from) {
    PhotoDates dates;
    switch (ContainerOf(source.Head())) {
        case Container::Jpeg:
            ReadJpegDates(source, 0, dates);
            break;
        case Container::Tiff:
            ReadTiffDates(source, 0, dates);
            break;
        case Container::Png:
            ReadPngDates(source, dates);
            break;
        case Container::Webp:
            ReadWebpDates(source, dates);
            break;
        case Container::IsoMedia:
            ReadIsoPhotoDates(source, dates);
            break;
        case Container::Raf:
            ReadRafDates(source, dates);
            break;
        default:
            break;
    }
    DateSource found = DateSource::None;
    // Best sets found whether or not a date exists, so from gets None when nothing was read.
    std::string best = dates.Best(&found);
    if (from != nullptr) {
        *from = found;
    }
    if (best.empty()) {
        return std::nullopt;
    }
    return best;
}

}  // namespace tessavo::metadata
