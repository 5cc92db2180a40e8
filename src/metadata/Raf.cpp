// The capture dates of a Fujifilm RAF raw file: the header gives the place of an embedded JPEG
// preview whose Exif block holds them.

#include "metadata/Bytes.h"
#include "metadata/PhotoDates.h"

namespace tessavo::metadata {
namespace {

constexpr std::string_view RafMagic = "FUJIFILMCCD-RAW ";
/// Where the header stores the JPEG's offset (big-endian, 32 bits), its length after it.
constexpr std::uint64_t JpegOffsetAt = 84;
constexpr std::uint64_t HeaderSize = 92;

}  // namespace

void ReadRafDates(ByteSource& source, PhotoDates& dates) {
    const std::optional<std::string_view> magic = source.Bytes(0, RafMagic.size());
    if (!magic || *magic != RafMagic) {
        return;
    }
    const std::optional<std::string_view> place = source.Bytes(JpegOffsetAt, 4);
    if (!place) {
        return;
    }
    const std::uint32_t jpegOffset = BigEndian32(*place);
    if (jpegOffset >= HeaderSize) {
        ReadJpegDates(source, jpegOffset, dates);
    }
}

}  // namespace tessavo::metadata
