// The AVCHD reader on any bytes taken as a stream's head: no crash and only well-formed dates;
// it reads nothing beyond the head.

#include <cstddef>
#include <cstdint>

#include "FuzzSource.h"
#include "metadata/MetadataDate.h"
#include "metadata/TransportStream.h"

using namespace tessavo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fuzz::CheckDate(metadata::AvchdRecordingTime(bytes));
    int reads = 0;
    metadata::ByteSource source = fuzz::SourceOver(bytes, size, metadata::VideoExtraReads, reads);
    fuzz::CheckDate(metadata::VideoHeaderDate(source, fuzz::Now, true));
    fuzz::CheckReads(source, reads, 0);
    return 0;
}
