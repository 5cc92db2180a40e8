#include "metadata/PhotoDates.h"

namespace tessavo::metadata {

void ReadJpegDates(ByteSource&, std::uint64_t, PhotoDates&) {}

}  // namespace tessavo::metadata
