// Photoshop image resource blocks, as an APP13 segment holds them after "Photoshop 3.0\0": each
// block is a signature, a two-byte id, a Pascal name padded to an even length, a four-byte size
// and the data padded to an even length. The block with id 0x0404 is the IPTC record.

#include "metadata/Bytes.h"
#include "metadata/Iptc.h"
#include "metadata/PhotoDates.h"

namespace tessavo::metadata {
namespace {

constexpr std::uint16_t IptcResource = 0x0404;

/// "8BIM", and the signatures other programs write in its place.
bool IsResourceSignature(std::string_view signature) {
    return signature == "8BIM" || signature == "PHUT" || signature == "AgHg" ||
           signature == "DCSR" || signature == "MeSa";
}

}  // namespace

void ReadPhotoshopDates(std::string_view resources, PhotoDates& dates) {
    std::size_t at = 0;
    // Signature, id, the shortest name (two bytes) and the size.
    while (at <= resources.size() && resources.size() - at >= 12 &&
           IsResourceSignature(resources.substr(at, 4))) {
        const std::uint16_t id = BigEndian16(resources, at + 4);
        const std::size_t nameLength = static_cast<unsigned char>(resources[at + 6]);
        // The length byte and the name together take an even number of bytes.
        const std::size_t sizeAt = at + 6 + ((nameLength + 2) & ~std::size_t{1});
        if (sizeAt > resources.size() || resources.size() - sizeAt < 4) {
            return;
        }
        const std::size_t size = BigEndian32(resources, sizeAt);
        const std::size_t dataAt = sizeAt + 4;
        if (size > resources.size() - dataAt) {
            return;
        }
        if (id == IptcResource) {
            ReadIptcDates(resources.substr(dataAt, size), dates);
            return;
        }
        at = dataAt + size + (size & 1);
    }
}

}  // namespace tessavo::metadata
