#include "metadata/PhotoDates.h"

namespace tessavo::metadata {

void ReadTiffDates(ByteSource&, std::uint64_t, PhotoDates&) {}

}  // namespace tessavo::metadata
