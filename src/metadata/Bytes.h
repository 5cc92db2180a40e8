/*
 * Reads 16-, 32- and 64-bit unsigned integers in big- or little-endian order from a byte view at a
 * given position. They do no bounds checks.
 */
#pragma once

// Numbers as files store them, read from untrusted bytes: the callers check the length first.

#include <cstdint>
#include <string_view>

namespace tessavo::metadata {

inline std::uint16_t BigEndian16(std::string_view bytes, std::size_t at = 0) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    // Casting to unsigned char keeps bytes of 0x80 and above from sign-extending when they are
    // promoted to int.
    return static_cast<std::uint16_t>(b[0] << 8 | b[1]);
}

inline std::uint32_t BigEndian32(std::string_view bytes, std::size_t at = 0) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
           static_cast<std::uint32_t>(b[2]) << 8 | static_cast<std::uint32_t>(b[3]);
}

inline std::uint64_t BigEndian64(std::string_view bytes, std::size_t at = 0) {
    // Example: bytes 00 00 00 01 00 00 00 02 give 0x0000000100000002, the first four bytes being
    // the high half.
    return static_cast<std::uint64_t>(BigEndian32(bytes, at)) << 32 | BigEndian32(bytes, at + 4);
}

inline std::uint16_t LittleEndian16(std::string_view bytes, std::size_t at = 0) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    // Example: bytes 34 12 give 0x1234, since the second byte is the high one.
    return static_cast<std::uint16_t>(b[1] << 8 | b[0]);
}

inline std::uint32_t LittleEndian32(std::string_view bytes, std::size_t at = 0) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return static_cast<std::uint32_t>(b[3]) << 24 | static_cast<std::uint32_t>(b[2]) << 16 |
           static_cast<std::uint32_t>(b[1]) << 8 | static_cast<std::uint32_t>(b[0]);
}

inline std::uint64_t LittleEndian64(std::string_view bytes, std::size_t at = 0) {
    // The four bytes at at + 4 form the high half, the reverse of BigEndian64.
    return static_cast<std::uint64_t>(LittleEndian32(bytes, at + 4)) << 32 |
           LittleEndian32(bytes, at);
}

}  // namespace tessavo::metadata
