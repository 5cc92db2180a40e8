#include "metadata/PhotoDates.h"

namespace tessavo::metadata {

void ReadPhotoshopDates(std::string_view, PhotoDates&) {}

}  // namespace tessavo::metadata
