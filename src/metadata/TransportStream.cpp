#include "metadata/TransportStream.h"

#include <array>
#include <cstdint>
#include <map>

#include "metadata/DateValue.h"

namespace tessavo::metadata {
namespace {

using namespace std::string_view_literals;

constexpr std::size_t PacketSize = 188;
constexpr char SyncByte = 0x47;
// The UUID of the camera's user data in the SEI message, then the block's name.
constexpr std::string_view MdpmKey =
    "\x17\xee\x8c\x60\xf8\x4d\x11\xd9\x8c\xd6\x08\x00\x20\x0c\x9a\x66MDPM"sv;
constexpr unsigned char YearMonthTag = 0x18;
constexpr unsigned char DayTimeTag = 0x19;

/// The payloads of the packets in `head`, joined per stream id: the H.264 stream then reads
/// as one run of bytes even where its SEI message crosses a packet boundary.
std::map<unsigned, std::string> StreamPayloads(std::string_view head) {
    std::map<unsigned, std::string> streams;
    // M2TS puts a 4-byte time code before each packet.
    const bool plain = !head.empty() && head[0] == SyncByte &&
                       (head.size() <= PacketSize || head[PacketSize] == SyncByte);
    const bool timeCoded = !plain;
    const std::size_t step = timeCoded ? PacketSize + 4 : PacketSize;
    for (std::size_t at = timeCoded ? 4 : 0; at <= head.size() && head.size() - at >= PacketSize;
         at += step) {
        const std::string_view packet = head.substr(at, PacketSize);
        if (packet[0] != SyncByte) {
            break;
        }
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(packet[i]); };
        const unsigned stream = (byte(1) & 0x1Fu) << 8 | byte(2);
        const unsigned control = byte(3) >> 4 & 3;
        std::size_t payload = 4;
        if ((control & 2) != 0) {
            payload += 1 + byte(4);  // the adaptation field and its length byte
        }
        if ((control & 1) != 0 && payload < PacketSize) {
            streams[stream].append(packet.substr(payload));
        }
    }
    return streams;
}

/// `count` bytes after `at`, with the emulation prevention bytes of H.264 (the 3 in 00 00 03)
/// taken out.
std::string Unescaped(std::string_view bytes, std::size_t at, std::size_t count) {
    std::string out;
    int zeros = 0;
    for (; at < bytes.size() && out.size() < count; ++at) {
        const char c = bytes[at];
        if (zeros >= 2 && c == 3) {
            zeros = 0;
            continue;
        }
        zeros = c == 0 ? zeros + 1 : 0;
        out.push_back(c);
    }
    return out;
}

/// A byte of two BCD digits as its number; -1 when a digit is not one.
int Bcd(unsigned char value) {
    const int high = value >> 4;
    const int low = value & 15;
    return high > 9 || low > 9 ? -1 : high * 10 + low;
}

/// The date of an MDPM block's entries: a count, then entries of a tag and 4 bytes.
std::optional<std::string> MdpmDate(std::string_view block) {
    using Entry = std::array<int, 4>;
    std::optional<Entry> yearMonth;
    std::optional<Entry> dayTime;
    const std::size_t count = block.empty() ? 0 : static_cast<unsigned char>(block[0]);
    for (std::size_t i = 0; i < count && 1 + i * 5 + 5 <= block.size(); ++i) {
        const std::string_view entry = block.substr(1 + i * 5, 5);
        const auto tag = static_cast<unsigned char>(entry[0]);
        if (tag != YearMonthTag && tag != DayTimeTag) {
            continue;
        }
        Entry digits{};
        for (std::size_t b = 0; b < digits.size(); ++b) {
            digits[b] = Bcd(static_cast<unsigned char>(entry[1 + b]));
        }
        (tag == YearMonthTag ? yearMonth : dayTime) = digits;
    }
    // Tag 0x18: time zone, century, year of the century, month. Tag 0x19: day, hour, minute,
    // second. The time zone is not needed: the clock's own time is the time taken.
    if (!yearMonth || !dayTime || (*yearMonth)[1] < 0 || (*yearMonth)[2] < 0) {
        return std::nullopt;
    }
    const Entry& d = *dayTime;
    return DateTextOf((*yearMonth)[1] * 100 + (*yearMonth)[2], (*yearMonth)[3], d[0], d[1], d[2],
                      d[3]);
}

}  // namespace

std::optional<std::string> AvchdRecordingTime(std::string_view head) {
    for (const auto& [stream, bytes] : StreamPayloads(head)) {
        const std::size_t key = bytes.find(MdpmKey);
        if (key != std::string::npos) {
            return MdpmDate(Unescaped(bytes, key + MdpmKey.size(), 1 + 255 * 5));
        }
    }
    return std::nullopt;
}

}  // namespace tessavo::metadata
