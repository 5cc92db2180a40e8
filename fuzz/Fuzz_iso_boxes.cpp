// The ISO box readers on any bytes: a video's movie dates and length, a HEIF file's items, a
// CR3 file's CMT boxes. No crash, no read past the data, no more reads than the budget, only
// well-formed dates, lengths that are numbers, and item ranges inside the data.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "FuzzSource.h"
#include "metadata/IsoBoxes.h"
#include "metadata/MetadataDate.h"
#include "metadata/PhotoDates.h"

using namespace tessavo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The first byte chooses how much of the input the head holds.
    const std::size_t head = size == 0 ? 0 : static_cast<std::size_t>(data[0]) * 16;
    for (const bool extended : {false, true}) {
        int reads = 0;
        metadata::ByteSource source =
            fuzz::SourceOver(bytes, head, metadata::VideoExtraReads, reads);
        fuzz::CheckDate(metadata::VideoHeaderDate(source, fuzz::Now, extended));
        fuzz::CheckReads(source, reads, metadata::VideoExtraReads);
    }
    {
        int reads = 0;
        metadata::ByteSource source =
            fuzz::SourceOver(bytes, head, metadata::VideoExtraReads, reads);
        const std::optional<double> length = metadata::MovieDuration(source);
        if (length && !(*length >= 0)) {
            std::abort();
        }
        fuzz::CheckReads(source, reads, metadata::VideoExtraReads);
    }
    int reads = 0;
    metadata::ByteSource source = fuzz::SourceOver(bytes, head, metadata::PhotoExtraReads, reads);
    const metadata::HeifItems items = metadata::FindHeifItems(source);
    for (const std::optional<metadata::ByteRange>& item : {items.Exif, items.Xmp}) {
        if (item && (item->Offset > size || item->Length > size - item->Offset)) {
            std::abort();
        }
    }
    if (items.Exif) {
        const std::optional<std::uint64_t> tiff = metadata::ExifItemTiff(source, *items.Exif);
        if (tiff && *tiff > items.Exif->Offset + items.Exif->Length) {
            std::abort();
        }
    }
    metadata::FindCr3Tiffs(source);
    metadata::PhotoDates dates;
    metadata::ReadIsoPhotoDates(source, dates);
    fuzz::CheckReads(source, reads, metadata::PhotoExtraReads);
    return 0;
}
