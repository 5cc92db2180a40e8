// The PNG chunk walk, with its compressed text and hex raw profiles, on any bytes: no crash,
// only real dates, the read budget kept.

#include "FuzzSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tessavo::metadata;
    tessavo::fuzz::RunBothWays(
        data, size, [](ByteSource& source, PhotoDates& dates) { ReadPngDates(source, dates); });
    return 0;
}
