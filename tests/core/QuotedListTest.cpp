/*
 * Checks the quoted-list text format from both sides: ParseQuotedList reading hand-written text,
 * FormatQuotedList writing text that reads back unchanged, and IsStorableInQuotedList flagging the
 * items that cannot survive that round trip.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/QuotedList.h"

namespace tessavo {
namespace {

using Items = std::vector<std::string>;

// Each case pairs raw text with the items the reader must return; SCOPED_TRACE names the failing
// text.
TEST(QuotedListTest, ReadsTheItemsBetweenQuotesAndIgnoresEverythingElse) {
    // Trace of the "final backslash" case: the item opens at the first quote, `\"` is kept as two
    // characters, the space is kept, the next quote closes `a\" `, and the item started after b
    // never closes, so it is dropped.
    const struct {
        const char* text;
        Items items;
    } cases[] = {
        {R"(( "$YYYY" "$MM"))", {"$YYYY", "$MM"}},
        {R"("$YYYY" "$MM")", {"$YYYY", "$MM"}},                     // no parentheses
        {R"(x( 1"$YYYY"junk, "$MM"; tail)", {"$YYYY", "$MM"}},      // text between items
        {R"(( "$YYYY" "$MM))", {"$YYYY"}},                          // last item unterminated
        {R"(( "" "$MM"))", {"", "$MM"}},                            // empty item
        {R"(( "$YYYY\$MM"))", {R"($YYYY\$MM)"}},                    // backslash kept
        {R"(( "say \"hi\"" "b"))", {R"(say \"hi\")", "b"}},         // backslash takes a quote
        {R"(( "a\\" "b"))", {R"(a\\)", "b"}},                       // and another backslash
        {R"(( "a\" "b"))", {R"(a\" )"}},                            // a final backslash runs on
        {"\xEF\xBB\xBF\"Выход\" \"Exit\"\r", {"Выход", "Exit"}},    // mark and CR outside
        {"\"tab\there\" \"\xFF\x01\"", {"tab\there", "\xFF\x01"}},  // any byte inside
        {"()", {}},
        {"", {}},
        {"\"", {}},
        {"\"a\\", {}},  // backslash at the very end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseQuotedList(c.text), c.items);
    }
}

// Items with backslashes, spaces, empty text or Cyrillic must survive Format then Parse and be
// reported storable.
TEST(QuotedListTest, WritesParenthesesAndQuotedItemsThatReadBackUnchanged) {
    EXPECT_EQ(FormatQuotedList({"$YYYY", "$MM"}), R"(( "$YYYY" "$MM"))");
    EXPECT_EQ(FormatQuotedList({}), "()");

    const Items storable = {"$YYYY",        R"($YYYY\$MM)", "",      " spaced ",
                            "Дни рождения", R"(a\"b)",      R"(a\\)"};
    EXPECT_EQ(ParseQuotedList(FormatQuotedList(storable)), storable);
    for (const std::string& item : storable) {
        EXPECT_TRUE(IsStorableInQuotedList(item)) << item;
    }
}

// For each unstorable item the test expects a changed read-back (bare quotes dropped, a trailing
// backslash doubled) while "first" and "last" still come back as separate items.
TEST(QuotedListTest, AnItemThatCannotBeStoredNeverSwallowsTheItemsAfterIt) {
    const struct {
        const char* item;
        const char* readBack;
    } cases[] = {
        {R"(say "hi")", "say hi"},
        {R"($YYYY\)", R"($YYYY\\)"},
        {R"(a"\)", R"(a\\)"},
        {R"(")", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_FALSE(IsStorableInQuotedList(c.item));
        EXPECT_EQ(ParseQuotedList(FormatQuotedList({"first", c.item, "last"})),
                  (Items{"first", c.readBack, "last"}));
    }
}

}  // namespace
}  // namespace tessavo
