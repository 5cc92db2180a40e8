#pragma once

// Builders of small video files for the tests: ISO base media boxes and AVI chunks, byte for byte.

#include <cstdint>
#include <string>
#include <string_view>

namespace tessavo::test {

/// Seconds from 1904-01-01, the clock of ISO base media, to the Unix epoch.
inline constexpr std::int64_t SecondsFrom1904 = 2082844800;

inline std::string BigEndian(std::uint64_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
    return out;
}

inline std::string LittleEndian32(std::uint32_t value) {
    std::string out;
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
    return out;
}

/// A box with a 32-bit size field of `size` (whatever the content really takes).
inline std::string RawBox(std::uint32_t size, std::string_view type, const std::string& content) {
    return BigEndian(size, 4) + std::string(type) + content;
}

/// A box with the right 32-bit size.
inline std::string Box(std::string_view type, const std::string& content) {
    return RawBox(static_cast<std::uint32_t>(8 + content.size()), type, content);
}

/// A box with a 64-bit size of `size` (size field 1).
inline std::string RawLargeBox(std::uint64_t size, std::string_view type,
                               const std::string& content) {
    return BigEndian(1, 4) + std::string(type) + BigEndian(size, 8) + content;
}

/// A box with the right 64-bit size.
inline std::string LargeBox(std::string_view type, const std::string& content) {
    return RawLargeBox(16 + content.size(), type, content);
}

inline std::string Ftyp() {
    return Box("ftyp", "isom" + BigEndian(512, 4) + "isomiso2avc1mp41");
}

inline std::string Mdat(std::size_t size) {
    return Box("mdat", std::string(size, '\x55'));
}

/// A movie header box of `version` (0: 32-bit times, 1: 64-bit times) created at `created`
/// seconds since 1904, with the rest of its fields as a recorder writes them.
inline std::string Mvhd(int version, std::uint64_t created) {
    const int width = version == 1 ? 8 : 4;
    std::string content(1, static_cast<char>(version));
    content += std::string(3, '\0');
    content += BigEndian(created, width) + BigEndian(created, width);  // creation, modification
    content += BigEndian(1000, 4) + BigEndian(5000, width);            // time scale, duration
    content += BigEndian(0x00010000, 4) + BigEndian(0x0100, 2);        // rate, volume
    content += std::string(70, '\0') + BigEndian(2, 4);                // matrix..., next track
    return Box("mvhd", content);
}

/// A `moov` box with a movie header created at `unixTime` and one empty track.
inline std::string Moov(std::int64_t unixTime, int version = 0) {
    return Box("moov", Mvhd(version, static_cast<std::uint64_t>(unixTime + SecondsFrom1904)) +
                           Box("trak", Box("tkhd", std::string(84, '\0'))));
}

/// A RIFF chunk, padded to an even length.
inline std::string Chunk(std::string_view id, const std::string& data) {
    std::string out =
        std::string(id) + LittleEndian32(static_cast<std::uint32_t>(data.size())) + data;
    if (data.size() % 2 != 0) {
        out.push_back('\0');
    }
    return out;
}

inline std::string List(std::string_view type, const std::string& children) {
    return Chunk("LIST", std::string(type) + children);
}

/// The main header and one stream list, as they start the header list of an AVI file.
inline std::string AviHeaders() {
    return Chunk("avih", std::string(56, '\0')) +
           List("strl",
                Chunk("strh", std::string(56, '\0')) + Chunk("strf", std::string(40, '\0')));
}

/// An AVI file with `hdrlChildren` in its header list, then `more` chunks and a little media data.
inline std::string Avi(const std::string& hdrlChildren, const std::string& more = "") {
    const std::string body =
        List("hdrl", hdrlChildren) + more + List("movi", Chunk("00dc", "frame"));
    return "RIFF" + LittleEndian32(static_cast<std::uint32_t>(4 + body.size())) + "AVI " + body;
}

}  // namespace tessavo::test
