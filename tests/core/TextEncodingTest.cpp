#include <string>

#include <gtest/gtest.h>

#include "platform/TextEncoding.h"

namespace tessavo {
namespace {

using platform::IsValidUtf8;

TEST(TextEncodingTest, TellsUtf8FromOtherBytes) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"", true},
        {"$YYYY", true},
        {"Видео", true},
        {"\xF0\x9D\x84\x9E", true},       // outside the basic plane
        {"\xC2\xE8\xE4\xE5\xEE", false},  // Видео in Windows-1251
        {"\xC0\xAF", false},              // overlong
        {"\xED\xA0\x80", false},          // surrogate
        {"\xF4\x90\x80\x80", false},      // beyond U+10FFFF
        {"ok\xD0", false},                // cut short
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsValidUtf8(c.text), c.valid);
    }
}

TEST(TextEncodingTest, ConvertsBetweenUtf8AndWindows1251) {
    EXPECT_EQ(platform::Utf8ToWindows1251("Видео 2010"), "\xC2\xE8\xE4\xE5\xEE 2010");
    EXPECT_EQ(platform::Utf8ToWindows1251("日本"), std::nullopt);
    EXPECT_EQ(platform::Utf8ToWindows1251("\xC2\xE8"), std::nullopt);
    EXPECT_EQ(platform::Windows1251ToUtf8("\xC2\xE8\xE4\xE5\xEE \xAB\x98\xBB"), "Видео «\uFFFD»");
    EXPECT_EQ(platform::Windows1251ToUtf8(""), "");
}

}  // namespace
}  // namespace tessavo
