// The RIFF readers on any bytes: an AVI file's IDIT date, a WebP file's metadata chunks, and
// the IDIT text parser alone. No crash, no read past the data, no more reads than the budget,
// only well-formed dates.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FuzzSource.h"
#include "metadata/MetadataDate.h"
#include "metadata/PhotoDates.h"
#include "metadata/Riff.h"

using namespace tessavo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The 13th byte (in the form type's wake) chooses how much of the input the head holds.
    const std::size_t head = size <= 12 ? size : static_cast<std::size_t>(data[12]) * 16;
    {
        int reads = 0;
        metadata::ByteSource source =
            fuzz::SourceOver(bytes, head, metadata::VideoExtraReads, reads);
        fuzz::CheckDate(metadata::VideoHeaderDate(source, fuzz::Now, true));
        fuzz::CheckReads(source, reads, metadata::VideoExtraReads);
    }
    {
        int reads = 0;
        metadata::ByteSource source =
            fuzz::SourceOver(bytes, head, metadata::PhotoExtraReads, reads);
        const metadata::WebpChunks chunks = metadata::FindWebpChunks(source);
        if ((chunks.ExifTiff && *chunks.ExifTiff > size) ||
            (chunks.XmpOffset &&
             (*chunks.XmpOffset > size || chunks.XmpLength > size - *chunks.XmpOffset))) {
            std::abort();
        }
        metadata::PhotoDates dates;
        metadata::ReadWebpDates(source, dates);
        fuzz::CheckReads(source, reads, metadata::PhotoExtraReads);
    }
    fuzz::CheckDate(metadata::ParseIditText(bytes.substr(0, std::min<std::size_t>(size, 64))));
    return 0;
}
