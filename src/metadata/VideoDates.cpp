#include "metadata/MetadataDate.h"
#include "metadata/PhotoDates.h"

namespace tessavo::metadata {

// The ISO box walker, the RIFF, Matroska and transport stream readers move here from the
// engine's video header reader.
void ReadIsoPhotoDates(ByteSource&, PhotoDates&) {}
void ReadWebpDates(ByteSource&, PhotoDates&) {}
std::optional<std::string> VideoHeaderDate(ByteSource&, std::int64_t, bool) {
    return std::nullopt;
}

}  // namespace tessavo::metadata
