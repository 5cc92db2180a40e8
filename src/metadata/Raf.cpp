#include "metadata/PhotoDates.h"

namespace tessavo::metadata {

void ReadRafDates(ByteSource&, PhotoDates&) {}

}  // namespace tessavo::metadata
