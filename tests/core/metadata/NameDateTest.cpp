/*
 * Checks NameDateText, which turns a file name or path into "YYYY:MM:DD hh:mm:ss" text only when
 * the name holds a whole, valid date and time in one of the listed layouts.
 */
#include <gtest/gtest.h>

#include <string>

#include "metadata/NameDate.h"

namespace tessavo::metadata {
namespace {

// A 12-hour time maps 9 PM to 21, 12 AM to 00 and 12 PM to 12, and rejects 13 PM. A 9-digit time
// such as 101010123 keeps its first six digits, but times of 7, 8 or 10 digits are rejected. A
// digit just before the date gives no date. So do 30 February, hour 24 or minute 60, an all-zero
// date, a date with no time, and a date that sits only in a folder name.
TEST(NameDateTest, TakesOnlyAWholeRealDateAndTimeOfAKnownShape) {
    struct Case {
        const char* name;
        // An empty string stands for no date, because the check maps std::nullopt to "" through
        // value_or.
        const char* expected;  // "" for no date
    };
    // clang-format off
    const Case cases[] = {
        // Phones and cameras.
        {"IMG_20180725_163423.jpg",                     "2018:07:25 16:34:23"},
        {"VID_20190821_105723.mp4",                     "2019:08:21 10:57:23"},
        {"PXL_20210101_101010123.jpg",                  "2021:01:01 10:10:10"},  // milliseconds
        {"PXL_20210101_101010123.PORTRAIT.jpg",         "2021:01:01 10:10:10"},
        {"20080104_171314.jpg",                         "2008:01:04 17:13:14"},
        {"PANO_20180725_163423.jpg",                    "2018:07:25 16:34:23"},
        {"MVIMG_20180725_163423.jpg",                   "2018:07:25 16:34:23"},
        {"IMG_20180725_163423_1.jpg",                   "2018:07:25 16:34:23"},
        {"/photos/2001/IMG_20180725_163423.jpg",        "2018:07:25 16:34:23"},
        // Messengers and screen tools.
        {"WhatsApp Image 2021-06-02 at 01.30.00.jpeg",  "2021:06:02 01:30:00"},
        {"WhatsApp Video 2021-06-02 at 01.30.00.mp4",   "2021:06:02 01:30:00"},
        {"Screenshot_2020-01-01-10-10-10.png",          "2020:01:01 10:10:10"},
        {"Screenshot_20200101-101010.png",              "2020:01:01 10:10:10"},
        {"Screenshot_20200101-101010_Chrome.jpg",       "2020:01:01 10:10:10"},
        {"signal-2021-06-02-013000.jpg",                "2021:06:02 01:30:00"},
        {"signal-2021-06-02-013000_001.jpg",            "2021:06:02 01:30:00"},
        {"photo_2021-06-02_01-30-00.jpg",               "2021:06:02 01:30:00"},
        {"2021-06-02 01.30.00.jpg",                     "2021:06:02 01:30:00"},
        {"2021-06-02 01-30-00.mkv",                     "2021:06:02 01:30:00"},
        {"Screen Shot 2020-01-01 at 9.05.23 PM.png",    "2020:01:01 21:05:23"},
        {"Screen Shot 2020-01-01 at 12.05.23 AM.png",   "2020:01:01 00:05:23"},
        {"Screenshot 2020-01-01 at 12.05.23\xE2\x80\xAFPM.png", "2020:01:01 12:05:23"},
        {"Bildschirmfoto 2021-06-02 um 01.30.00.png",   "2021:06:02 01:30:00"},
        {"Capture d'\xC3\xA9" "cran 2021-06-02 \xC3\xA0 13.30.00.png", "2021:06:02 13:30:00"},
        // A date alone, a counter, digits that only look like a date, digits running on.
        {"IMG-20180725-WA0001.jpg",                     ""},
        {"IMG_1234.JPG",                                ""},
        {"DSC_20180725.jpg",                            ""},
        {"12345678_123456.jpg",                         ""},  // month 34
        {"IMG_20180230_101010.jpg",                     ""},  // 30 February
        {"IMG_20180725_246060.jpg",                     ""},
        {"120180725_163423.jpg",                        ""},
        {"IMG_20180725_1634231.jpg",                    ""},
        {"IMG_20180725_16342312.jpg",                   ""},
        {"IMG_20180725_1634231234.jpg",                 ""},
        {"Screen Shot 2020-01-01 at 13.05.23 PM.png",   ""},
        {"20180725_163423/IMG_0001.JPG",                ""},  // only the name counts
        {"2021-06-02.jpg",                              ""},
        {"00000000_000000.jpg",                         ""},
        {"",                                            ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NameDateText(c.name).value_or(""), c.expected);
    }
}

}  // namespace
}  // namespace tessavo::metadata
