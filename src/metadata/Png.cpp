#include "metadata/PhotoDates.h"

namespace tessavo::metadata {

void ReadPngDates(ByteSource&, PhotoDates&) {}

}  // namespace tessavo::metadata
