// The TIFF IFD walk on any bytes: no crash, only real dates, the read budget kept, whatever the
// offsets and counts say.

#include "FuzzSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tessavo::metadata;
    tessavo::fuzz::RunBothWays(
        data, size, [](ByteSource& source, PhotoDates& dates) { ReadTiffDates(source, 0, dates); });
    return 0;
}
