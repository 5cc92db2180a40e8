#pragma once

// The box structure of ISO base media files: MP4, MOV and 3GP videos, HEIF, HEIC and AVIF still
// images, CR3 raw files. A box is a 32-bit big-endian size, a four-character type and its
// content; size 1 means a 64-bit size follows the type, size 0 that the box runs to the end of
// what holds it. The walker reads only box headers, through a ByteSource, and jumps over the
// content of a box by its size, so media data is never read; it gives up at the first box it
// cannot walk (smaller than its own header, running past what holds it, unreadable) and stops
// after a fixed number of boxes, so a file of thousands of tiny boxes costs no more than a sound
// one. The readers built on it find the movie dates of a video and the metadata items of a
// still image.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "metadata/ByteSource.h"

namespace tessavo::metadata {

/// A four-character code as the big-endian number files store.
constexpr std::uint32_t FourCc(std::string_view text) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}

/// Boxes one walker looks at, over all levels.
inline constexpr int MaxIsoBoxVisits = 64;

struct IsoBox {
    std::uint32_t Type = 0;
    /// Where the content starts, after the header.
    std::uint64_t Content = 0;
    /// Where the next box starts.
    std::uint64_t End = 0;
};

/// Walks the boxes of one file through `source`, counting the boxes it looks at.
class IsoBoxWalker {
public:
    explicit IsoBoxWalker(ByteSource& source) : m_source(source) {}

    /// The source the boxes are read from.
    ByteSource& Source() { return m_source; }

    /// The box at `offset` in a container that ends at `end`. Nothing when its header cannot be
    /// read, its size is smaller than its header, or it runs past `end`.
    std::optional<IsoBox> ReadBox(std::uint64_t offset, std::uint64_t end);

    /// Calls `visit(box)` for each box filling [begin, end), in order, until it returns false.
    /// Stops at a box that cannot be walked and once MaxIsoBoxVisits boxes were looked at.
    template <typename Visit>
    void ForEachBox(std::uint64_t begin, std::uint64_t end, Visit visit) {
        std::uint64_t offset = begin;
        while (offset < end && ++m_visits <= MaxIsoBoxVisits) {
            const std::optional<IsoBox> box = ReadBox(offset, end);
            if (!box || !visit(*box)) {
                return;
            }
            offset = box->End;  // at least 8 bytes further: the walk always advances
        }
    }

    /// The first box of `type` among the boxes filling [begin, end); nothing when a box that
    /// cannot be walked comes first.
    std::optional<IsoBox> FindBox(std::uint64_t begin, std::uint64_t end, std::uint32_t type);

    /// Where the children of a `meta` box start: after its version and flags, or right after
    /// its header when it is written without them (as QuickTime movies do).
    std::uint64_t MetaChildren(const IsoBox& meta);

private:
    ByteSource& m_source;
    int m_visits = 0;
};

/// Whether `head` can open an ISO base media file: a first box whose type is four printable
/// characters (an `ftyp`, or the `wide`, `free`, `mdat` or `moov` of an older movie).
bool LooksLikeIsoMedia(std::string_view head);

/// The dates of a movie's `moov` box.
struct MovieDates {
    /// The creation time of the movie header `mvhd`, in seconds since 1904-01-01 00:00:00 UTC.
    std::optional<std::uint64_t> Created;
    /// The checked date text of the QuickTime metadata item "com.apple.quicktime.creationdate"
    /// (moov/meta or moov/udta/meta with handler 'mdta', its `keys` and `ilst`): the wall-clock
    /// time written, its offset ignored.
    std::optional<std::string> CreationDate;
};

/// The dates of the movie in `source`; the metadata item only when `extended`. The top-level
/// boxes are walked to `moov` wherever it lies; the first `mvhd` decides the creation time.
MovieDates ReadMovieDates(ByteSource& source, bool extended);

/// The length of a movie in seconds, from its movie header `mvhd` (its duration in units of its
/// time scale). Nothing when the file holds no readable header.
std::optional<double> ReadMovieDuration(ByteSource& source);

/// Bytes of a file: where they start and how many.
struct ByteRange {
    std::uint64_t Offset = 0;
    std::uint64_t Length = 0;
};

/// The metadata items of a HEIF still image (HEIC, AVIF), located through the top-level `meta`
/// box: `iinf` names the items (an 'Exif' item; a 'mime' item of type "application/rdf+xml"
/// for XMP), `iloc` places them (versions 0 to 2; construction method 0, offsets in the file,
/// or 1, offsets in the `idat` box). Each range is the item's first extent, cut at the end of
/// the data.
struct HeifItems {
    std::optional<ByteRange> Exif;
    std::optional<ByteRange> Xmp;
};

/// The metadata items of the HEIF file in `source`; none when it has no such item or its boxes
/// cannot be walked.
HeifItems FindHeifItems(ByteSource& source);

/// Where the TIFF structure of a HEIF Exif item starts: the item opens with a 32-bit
/// big-endian offset to it, usually over "Exif\0\0" (also skipped when the offset is 0 and the
/// prefix is there). Nothing when the offset leaves the item.
std::optional<std::uint64_t> ExifItemTiff(ByteSource& source, const ByteRange& item);

/// Where the TIFF structures of a CR3 raw file start: the content of the CMT1 (the image's IFD0)
/// and CMT2 (its Exif entries, as an IFD0 of their own) boxes of moov's Canon `uuid` box.
struct Cr3Tiffs {
    std::optional<std::uint64_t> Cmt1;
    std::optional<std::uint64_t> Cmt2;
};

/// The CR3 metadata boxes of `source`; none when they are not there.
Cr3Tiffs FindCr3Tiffs(ByteSource& source);

}  // namespace tessavo::metadata
