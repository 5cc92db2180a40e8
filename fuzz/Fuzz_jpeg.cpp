// The JPEG marker walk and the Exif, XMP and Photoshop readers it hands segments to, on any
// bytes: no crash, only real dates, the read budget kept.

#include "FuzzSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tessavo::metadata;
    tessavo::fuzz::RunBothWays(
        data, size, [](ByteSource& source, PhotoDates& dates) { ReadJpegDates(source, 0, dates); });
    return 0;
}
