#include <string_view>

#include <gtest/gtest.h>

#include "platform/TextRules.h"

namespace tessavo {
namespace {

using namespace std::string_view_literals;

// Each trim takes away exactly the characters its name says, at both ends and nowhere else.
TEST(TextRules, EachTrimTakesItsOwnCharacters) {
    const std::string_view text = "\x7f\x01\t  a \t\x01 b  \t\x01\x7f";
    EXPECT_EQ(platform::TrimSpaces("  a  b  "), "a  b");
    EXPECT_EQ(platform::TrimSpaces("\ta\t"), "\ta\t");
    EXPECT_EQ(platform::TrimSpacesAndTabs(" \t a \t "), "a");
    EXPECT_EQ(platform::TrimSpacesAndTabs(text), text);
    EXPECT_EQ(platform::TrimSpaceAndControls("\x01\t a \t\x01"sv), "a");
    EXPECT_EQ(platform::TrimSpaceAndControls(text), text);  // DEL is not a blank here
    EXPECT_EQ(platform::TrimSpaceControlsAndDelete(text), "a \t\x01 b");
    EXPECT_EQ(platform::TrimSpaces("   "), "");
    EXPECT_TRUE(platform::IsOnlySpaces(""));
    EXPECT_TRUE(platform::IsOnlySpaces("   "));
    EXPECT_FALSE(platform::IsOnlySpaces(" \t "));

    EXPECT_EQ(platform::TrimSpaceAndControls(QString::fromUtf8("\t\u00a0я\n ")),
              QString::fromUtf8("\u00a0я"));  // a no-break space is a character of the name
    EXPECT_TRUE(platform::IsOnlySpaceAndControls(QString::fromUtf8(" \t\r\n")));
    EXPECT_FALSE(platform::IsOnlySpaceAndControls(QString::fromUtf8(" \u00a0")));

    EXPECT_TRUE(platform::EqualIgnoringAsciiCase("Video.THM", "vIDEO.thm"));
    EXPECT_FALSE(platform::EqualIgnoringAsciiCase("Я.thm", "я.thm"));  // ASCII only
    EXPECT_FALSE(platform::EqualIgnoringAsciiCase("a.thm", "a.thm "));
}

}  // namespace
}  // namespace tessavo
