// The XMP property scan and the Photoshop/IPTC reader on any text: no crash, only real dates.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tessavo::metadata;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    PhotoDates dates;
    ReadXmpDates(text, dates);
    ReadPhotoshopDates(text, dates);
    tessavo::fuzz::CheckDates(dates);
    return 0;
}
