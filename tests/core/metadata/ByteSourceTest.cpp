/*
 * Tests ByteSource, which answers from the head it holds in memory and, past the head, through a
 * read callback capped by a count of reads. The date-text checks ExifDateText and IsoDateText are
 * tested as well.
 */
#include <gtest/gtest.h>

#include <string>

#include "metadata/ByteSource.h"
#include "metadata/DateValue.h"

namespace tessavo::metadata {
namespace {

// A 200000-byte file with a 10000-byte head and a budget of two reads; readAt counts its calls.
TEST(ByteSourceTest, ReadsBeyondTheHeadAreBoundedByTheBudgetAndTheData) {
    std::string file(200000, 'x');
    file.replace(150000, 4, "DATA");
    int reads = 0;
    const auto readAt = [&](void* buffer, std::size_t count, std::uint64_t offset) {
        ++reads;
        const std::size_t n = std::min<std::size_t>(count, file.size() - offset);
        file.copy(static_cast<char*>(buffer), n, offset);
        return static_cast<std::int64_t>(n);
    };
    ByteSource source(std::string_view(file).substr(0, 10000), file.size(), readAt, 2);
    EXPECT_EQ(source.Bytes(9996, 4), file.substr(9996, 4));
    EXPECT_EQ(reads, 0);
    // The first read past the head also serves the next ten bytes, so the count stays at one.
    EXPECT_EQ(source.Bytes(150000, 4), "DATA");
    EXPECT_EQ(source.Bytes(150004, 10), file.substr(150004, 10)) << "served from the same block";
    EXPECT_EQ(reads, 1);
    // Requests past the end or longer than MaxSpan fail, and BytesUpTo shortens to the 10 bytes
    // left; none of these three calls takes a read.
    EXPECT_FALSE(source.Bytes(199999, 2)) << "past the end";
    EXPECT_FALSE(source.Bytes(0, MaxSpan + 1)) << "more than one span";
    EXPECT_EQ(source.BytesUpTo(199990, 100)->size(), 10u) << "short at the end";
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(source.Bytes(100000, 4), file.substr(100000, 4));
    EXPECT_EQ(reads, 2);
    // Both reads are spent, so an uncached offset fails without calling readAt.
    EXPECT_FALSE(source.Bytes(20000, 4)) << "the budget is spent";
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(source.ReadsMade(), 2);
}

// ExifDateText takes the colon layout and an ISO date with a full time, dropping the zone and
// fraction without converting. IsoDateText takes only the ISO layout, filling missing seconds or
// time with zeros. Both reject zero, blank, out-of-range and trailing-junk text.
TEST(DateValueTest, OnlyRealDatesAndTimesAreDates) {
    // clang-format off
    const struct { const char* text; const char* exif; const char* iso; } cases[] = {
        {"2012:05:04 21:49:19",        "2012:05:04 21:49:19", nullptr},
        {"2012:05:04 21:49:19\0",      "2012:05:04 21:49:19", nullptr},
        {"2012-05-04T21:49:19+02:00",  "2012:05:04 21:49:19", "2012:05:04 21:49:19"},
        {"2013-09-23T10:09:46.50Z",    "2013:09:23 10:09:46", "2013:09:23 10:09:46"},
        {"2013-09-23T10:09",           nullptr,               "2013:09:23 10:09:00"},
        {"2013-09-23",                 nullptr,               "2013:09:23 00:00:00"},
        {"2013-09",                    nullptr,               nullptr},
        {"0000:00:00 00:00:00",        nullptr,               nullptr},
        {"2012:13:04 21:49:19",        nullptr,               nullptr},
        {"2012:02:30 21:49:19",        nullptr,               nullptr},
        {"2012:02:29 24:00:00",        nullptr,               nullptr},
        {"    :  :     :  :  ",        nullptr,               nullptr},
        {"2012:05:04 21:49:19 junk",   nullptr,               nullptr},
    };
    // clang-format on
    for (const auto& c : cases) {
        const std::string text(c.text);
        EXPECT_EQ(ExifDateText(text), c.exif ? std::optional<std::string>(c.exif) : std::nullopt)
            << text;
        EXPECT_EQ(IsoDateText(text), c.iso ? std::optional<std::string>(c.iso) : std::nullopt)
            << text;
    }
}

}  // namespace
}  // namespace tessavo::metadata
