#include "metadata/PhotoDates.h"

namespace tessavo::metadata {

void ReadXmpDates(std::string_view, PhotoDates&) {}

}  // namespace tessavo::metadata
