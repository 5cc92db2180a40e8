// The dates of a movie's `moov` box: the creation time of its movie header, and the QuickTime
// metadata item in which phones write the wall-clock time of the recording with its offset.

#include <algorithm>

#include "metadata/Bytes.h"
#include "metadata/DateValue.h"
#include "metadata/IsoBoxes.h"

namespace tessavo::metadata {
namespace {

constexpr std::string_view CreationDateKey = "com.apple.quicktime.creationdate";
// The item's text is about 24 bytes, "2019-08-21T10:57:23+0200"; anything longer is no date.
constexpr std::size_t MaxDateTextLength = 64;

/// The creation time of a movie header box: version (1 byte), flags (3), then the creation
/// time, 4 bytes in version 0, 8 in version 1.
std::optional<std::uint64_t> MovieHeaderTime(ByteSource& source, const IsoBox& header) {
    const std::uint64_t length = header.End - header.Content;
    const std::optional<std::string_view> bytes =
        length < 8 ? std::nullopt : source.Bytes(header.Content, length >= 12 ? 12 : 8);
    if (!bytes) {
        return std::nullopt;
    }
    if ((*bytes)[0] == 0) {
        return BigEndian32(*bytes, 4);
    }
    if ((*bytes)[0] == 1 && bytes->size() == 12) {
        return BigEndian64(*bytes, 4);
    }
    return std::nullopt;
}

/// The 1-based index of `name` in a `keys` box: version and flags, an entry count, then each
/// key as its size (with its 8 header bytes), a namespace and the name. Nothing when absent.
std::optional<std::uint32_t> KeyIndex(ByteSource& source, const IsoBox& keys,
                                      std::string_view name) {
    const std::optional<std::string_view> bytes = source.BytesUpTo(
        keys.Content,
        static_cast<std::size_t>(std::min<std::uint64_t>(keys.End - keys.Content, MaxSpan)));
    if (!bytes || bytes->size() < 8) {
        return std::nullopt;
    }
    const std::uint32_t count = BigEndian32(*bytes, 4);
    std::size_t at = 8;
    for (std::uint32_t index = 1; index <= count && bytes->size() - at >= 8; ++index) {
        const std::uint32_t size = BigEndian32(*bytes, at);
        if (size < 8 || size > bytes->size() - at) {
            return std::nullopt;
        }
        if (bytes->substr(at + 8, size - 8) == name) {
            return index;
        }
        at += size;
    }
    return std::nullopt;
}

/// The creation date item of a `meta` box whose handler is 'mdta'.
std::optional<std::string> CreationDateItem(IsoBoxWalker& walker, const IsoBox& meta) {
    ByteSource& source = walker.Source();
    bool metadataHandler = false;
    std::optional<IsoBox> keys;
    std::optional<IsoBox> list;
    walker.ForEachBox(walker.MetaChildren(meta), meta.End, [&](const IsoBox& box) {
        if (box.Type == FourCc("hdlr")) {
            // Version and flags, a predefined field, then the handler type.
            const std::optional<std::string_view> handler =
                box.End - box.Content < 12 ? std::nullopt : source.Bytes(box.Content + 8, 4);
            metadataHandler = handler && *handler == "mdta";
        } else if (box.Type == FourCc("keys")) {
            keys = box;
        } else if (box.Type == FourCc("ilst")) {
            list = box;
        }
        return !(keys && list);
    });
    if (!metadataHandler || !keys || !list) {
        return std::nullopt;
    }
    const std::optional<std::uint32_t> index = KeyIndex(source, *keys, CreationDateKey);
    // The entries of the item list are boxes whose type is the index of their key.
    const std::optional<IsoBox> item =
        index ? walker.FindBox(list->Content, list->End, *index) : std::nullopt;
    const std::optional<IsoBox> data =
        item ? walker.FindBox(item->Content, item->End, FourCc("data")) : std::nullopt;
    if (!data) {
        return std::nullopt;
    }
    // A type indicator (1: UTF-8 text), a locale, then the value.
    const std::optional<std::string_view> value =
        source.BytesUpTo(data->Content, static_cast<std::size_t>(std::min<std::uint64_t>(
                                            data->End - data->Content, 8 + MaxDateTextLength)));
    if (!value || value->size() < 8 || BigEndian32(*value) != 1) {
        return std::nullopt;
    }
    return IsoDateText(value->substr(8));
}

}  // namespace

MovieDates ReadMovieDates(ByteSource& source, bool extended) {
    MovieDates dates;
    IsoBoxWalker walker(source);
    const std::optional<IsoBox> movie = walker.FindBox(0, source.Size(), FourCc("moov"));
    if (!movie) {
        return dates;
    }
    // One pass over the children of moov: the movie header comes first, the metadata box (in
    // moov, or in its user data box) after the tracks, and the header is not read twice.
    bool headerSeen = false;
    walker.ForEachBox(movie->Content, movie->End, [&](const IsoBox& box) {
        if (box.Type == FourCc("mvhd") && !headerSeen) {
            headerSeen = true;
            dates.Created = MovieHeaderTime(source, box);
        } else if (extended && box.Type == FourCc("meta") && !dates.CreationDate) {
            dates.CreationDate = CreationDateItem(walker, box);
        } else if (extended && box.Type == FourCc("udta") && !dates.CreationDate) {
            // Some writers put the metadata box in the user data box instead.
            if (const std::optional<IsoBox> meta =
                    walker.FindBox(box.Content, box.End, FourCc("meta"))) {
                dates.CreationDate = CreationDateItem(walker, *meta);
            }
        }
        return !headerSeen || (extended && !dates.CreationDate);
    });
    return dates;
}

std::optional<double> ReadMovieDuration(ByteSource& source) {
    IsoBoxWalker walker(source);
    const std::optional<IsoBox> movie = walker.FindBox(0, source.Size(), FourCc("moov"));
    const std::optional<IsoBox> header =
        movie ? walker.FindBox(movie->Content, movie->End, FourCc("mvhd")) : std::nullopt;
    if (!header) {
        return std::nullopt;
    }
    // Version and flags, the creation and modification times, the time scale (units per
    // second), then the duration in those units: times and duration are 4 bytes in version 0,
    // 8 in version 1.
    const std::uint64_t length = header->End - header->Content;
    const std::optional<std::string_view> version =
        length < 1 ? std::nullopt : source.Bytes(header->Content, 1);
    if (!version || ((*version)[0] != 0 && (*version)[0] != 1)) {
        return std::nullopt;
    }
    const bool wide = (*version)[0] == 1;
    const std::size_t needed = wide ? 32 : 20;
    const std::optional<std::string_view> bytes =
        length < needed ? std::nullopt : source.Bytes(header->Content, needed);
    if (!bytes) {
        return std::nullopt;
    }
    const std::uint32_t scale = BigEndian32(*bytes, wide ? 20 : 12);
    const std::uint64_t duration = wide ? BigEndian64(*bytes, 24) : BigEndian32(*bytes, 16);
    if (scale == 0) {
        return std::nullopt;
    }
    return static_cast<double>(duration) / scale;
}

}  // namespace tessavo::metadata
