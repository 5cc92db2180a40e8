// The Matroska reader on any bytes: no crash, no read past the data, no more reads than the
// budget, only well-formed dates.

#include <cstddef>
#include <cstdint>

#include "FuzzSource.h"
#include "metadata/Matroska.h"
#include "metadata/MetadataDate.h"

using namespace tessavo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The last byte chooses how much of the input the head holds.
    const std::size_t head = size == 0 ? 0 : static_cast<std::size_t>(data[size - 1]) * 16;
    int reads = 0;
    metadata::ByteSource source = fuzz::SourceOver(bytes, head, metadata::VideoExtraReads, reads);
    metadata::MatroskaDateUtc(source);
    fuzz::CheckDate(metadata::VideoHeaderDate(source, fuzz::Now, true));
    fuzz::CheckReads(source, reads, metadata::VideoExtraReads);
    return 0;
}
