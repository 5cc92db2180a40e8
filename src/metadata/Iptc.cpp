/*
 * Scans IPTC-IIM datasets for the first DateCreated and TimeCreated of the application record and
 * joins them into one date text for dates.IptcCreated. Each dataset header is 5 bytes: a marker, a
 * record number, a dataset number and a 16-bit big-endian length. When the top bit of that length
 * is set, the length instead counts the bytes of a longer length. The scan stops at the first
 * header without the marker, or whose data runs past the end.
 */
#include "metadata/Iptc.h"

#include "metadata/Bytes.h"
#include "metadata/DateValue.h"

namespace tessavo::metadata {
namespace {

constexpr unsigned char DatasetMark = 0x1C;
constexpr unsigned char ApplicationRecord = 2;
constexpr unsigned char DateCreated = 55;
constexpr unsigned char TimeCreated = 60;

}  // namespace

void ReadIptcDates(std::string_view records, PhotoDates& dates) {
    std::string_view date;
    std::string_view time;
    std::size_t at = 0;
    // `at` never passes the end, because each advance is checked first, so the subtraction cannot
    // wrap.
    while (records.size() - at >= 5 && static_cast<unsigned char>(records[at]) == DatasetMark) {
        const auto record = static_cast<unsigned char>(records[at + 1]);
        const auto dataset = static_cast<unsigned char>(records[at + 2]);
        std::size_t length = BigEndian16(records, at + 3);
        at += 5;
        if ((length & 0x8000) != 0) {
            // An extended dataset: the low bits count the bytes of the length that follows.
            const std::size_t lengthBytes = length & 0x7FFF;
            // At most 4 length bytes keep the value within 32 bits.
            if (lengthBytes > 4 || lengthBytes > records.size() - at) {
                break;
            }
            length = 0;
            for (std::size_t i = 0; i < lengthBytes; ++i) {
                length = length << 8 | static_cast<unsigned char>(records[at + i]);
            }
            at += lengthBytes;
        }
        if (length > records.size() - at) {
            break;
        }
        const std::string_view value = records.substr(at, length);
        at += length;
        if (record != ApplicationRecord) {
            continue;
        }
        // Later duplicates are ignored; the first value of each dataset wins.
        if (dataset == DateCreated && date.empty()) {
            date = value;
        } else if (dataset == TimeCreated && time.empty()) {
            time = value;
        }
    }
    if (date.empty()) {
        return;
    }
    // "20120504" yields 2012, 5, 4. Any extra bytes, such as a zone after the time, are never
    // read.
    const int year = DigitsAt(date, 0, 4);
    const int month = DigitsAt(date, 4, 2);
    const int day = DigitsAt(date, 6, 2);
    // An empty or short time gives -1 fields, which DateTextOf refuses, so the value falls back to
    // midnight.
    std::optional<std::string> created = DateTextOf(year, month, day, DigitsAt(time, 0, 2),
                                                    DigitsAt(time, 2, 2), DigitsAt(time, 4, 2));
    if (!created) {
        created = DateTextOf(year, month, day, 0, 0, 0);
    }
    Offer(dates.IptcCreated, created);
}

}  // namespace tessavo::metadata
