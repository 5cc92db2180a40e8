/*
 * Tests the naming code. ExpandExpression replaces "$" placeholders with date parts, month names
 * or a base name. SplitExpression breaks an expression into tokens. MonthNames and
 * MonthLanguageIndex pick the month-name table. BuildLevelPath turns the levels into folders, and
 * BuildNewFileName replaces only the base name of a file. The last test checks that a Settings
 * object edited from another thread is always read as one whole state.
 */
#include <atomic>
#include <cctype>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "naming/MonthNames.h"
#include "naming/Naming.h"
#include "settings/Settings.h"

namespace tessavo {
namespace {

// Index 1 holds the English table, as the MonthNamesTest cases confirm ("march" at language 1).
constexpr int English = 1;
const MonthTable& EnglishNames = MonthNameTables[English];

// One expansion case: the expression, a date and the $NAME value, with the text expected back.
struct ExpandCase {
    std::string Expression;
    int Year;
    int Month;
    int Day;
    std::string Name;
    std::string Expected;
};

// Placeholders are matched longest first. In "$YYYYY", "$YYYY" takes four Y's and the last Y is
// literal, giving "2010Y". "$Mo" cannot become "$Month", so "$M" gives "3" and "o" is literal.
// "$YY" keeps two digits, so 2005 gives "05". "$M" and "$D" are not padded.
TEST(ExpandExpressionTest, PlaceholdersLiteralTextAndPrecedence) {
    // The 300- and 500-character runs check that nothing is cut to a fixed length.
    const std::string longText(300, 'L');
    const std::string longName(500, 'N');
    // clang-format off
    const ExpandCase cases[] = {
        {"$YYYY", 2010, 3, 17, "", "2010"},
        {"$YY", 2010, 3, 17, "", "10"},
        {"$YY", 2005, 3, 17, "", "05"},
        {"$MM $M", 2010, 3, 17, "", "03 3"},
        {"$MM $M", 2010, 11, 17, "", "11 11"},
        {"$DD $D", 2010, 3, 7, "", "07 7"},
        {"$month $Month $MONTH", 2010, 3, 17, "", "march March MARCH"},
        {"$YYYY$MM$DD", 2010, 3, 17, "", "20100317"},
        {"$D$DD", 2010, 3, 17, "", "1717"},
        // The longest placeholder at a "$" wins; what is left over stays literal.
        {"$YYYYY", 2010, 3, 17, "", "2010Y"},
        {"$MMM", 2010, 3, 17, "", "03M"},
        {"$Monthly", 2010, 3, 17, "", "Marchly"},
        {"$MONTHS", 2010, 3, 17, "", "MARCHS"},
        {"$Mo", 2010, 3, 17, "", "3o"},
        {"$DDD", 2010, 3, 17, "", "17D"},
        {"$NAMES", 2010, 3, 17, "IMG", "IMGS"},
        // Not placeholders: the match is case-sensitive, and "$" alone is text.
        {"$mm $Name $yyyy $d", 2010, 3, 17, "x", "$mm $Name $yyyy $d"},
        {"$", 2010, 3, 17, "", "$"},
        {"$$YYYY$", 2010, 3, 17, "", "$2010$"},
        {"x", 2010, 3, 17, "", "x"},
        {"$DD.", 2010, 3, 17, "", "17."},
        {"", 2010, 3, 17, "name", ""},
        // Literal text is never a format.
        {"100% $YYYY %s %d %n", 2010, 3, 17, "", "100% 2010 %s %d %n"},
        // What a placeholder yields is not expanded again.
        {"$NAME-$DD", 2010, 3, 17, "$YYYY_%s", "$YYYY_%s-17"},
        // No fixed work area: long literal runs and long names come out whole.
        {longText + "$YYYY" + longText, 2010, 3, 17, "", longText + "2010" + longText},
        {"[$NAME]", 2010, 3, 17, longName, "[" + longName + "]"},
    };
    // clang-format on
    for (const ExpandCase& c : cases) {
        // Cut to 40 characters, so the long cases keep the trace short.
        SCOPED_TRACE(c.Expression.substr(0, 40));
        EXPECT_EQ(ExpandExpression(c.Expression, c.Year, c.Month, c.Day, c.Name, EnglishNames),
                  c.Expected);
    }
}

// Literal leftovers merge with the text that follows them. The stray "Y" after "$YYYY" and the "-"
// form one "Y-" token, and "$x" stays a single literal token.
TEST(ExpandExpressionTest, SplitGivesPlaceholdersAndLiteralRunsInOrder) {
    using P = Placeholder;
    const std::vector<ExpressionToken> expected = {
        {P::Literal, "IMG "}, {P::YYYY, "$YYYY"},   {P::Literal, "Y-"}, {P::M, "$M"},
        {P::Literal, "o "},   {P::MONTH, "$MONTH"}, {P::NAME, "$NAME"}, {P::Literal, "$x"},
    };
    // Each placeholder token keeps its source spelling as its text, such as "$YYYY".
    EXPECT_EQ(SplitExpression("IMG $YYYYY-$Mo $MONTH$NAME$x"), expected);
    EXPECT_TRUE(SplitExpression("").empty());
}

// With the month outside 1 to 12, all three name forms fall back to the plain decimal number, so
// -1 gives "-1" three times.
TEST(ExpandExpressionTest, MonthOutsideTheTableYieldsItsNumber) {
    for (const int month : {0, 13, -1, 100}) {
        SCOPED_TRACE(month);
        const std::string number = std::to_string(month);
        EXPECT_EQ(ExpandExpression("$month|$Month|$MONTH", 2010, month, 17, "", EnglishNames),
                  number + "|" + number + "|" + number);
    }
}

// Language indexes the month-name tables; Expected is the three case forms joined by spaces.
struct MonthCase {
    int Language;
    int Month;
    std::string Expected;  // "$month $Month $MONTH"
};

// Covers tables 0 to 4. Table 0 uses Cyrillic names, so the capitalized and upper-case forms must
// also work for those letters. The Latin tables use plain ASCII spellings such as "maerz" and
// "aout".
TEST(MonthNamesTest, EveryTableInTheThreeCaseForms) {
    // clang-format off
    const MonthCase cases[] = {
        {0, 1, "январь Январь ЯНВАРЬ"},
        {0, 3, "март Март МАРТ"},
        {0, 5, "май Май МАЙ"},
        {0, 12, "декабрь Декабрь ДЕКАБРЬ"},
        {1, 3, "march March MARCH"},
        {1, 5, "may May MAY"},
        {2, 2, "fevrier Fevrier FEVRIER"},
        {2, 8, "aout Aout AOUT"},
        {3, 9, "septiembre Septiembre SEPTIEMBRE"},
        {3, 5, "mayo Mayo MAYO"},
        {4, 3, "maerz Maerz MAERZ"},
        {4, 5, "mai Mai MAI"},
        {4, 12, "dezember Dezember DEZEMBER"},
    };
    // clang-format on
    for (const MonthCase& c : cases) {
        SCOPED_TRACE(c.Expected);
        // Only the language differs from the defaults; MonthNames(values) then picks the table for
        // the expansion.
        SettingsValues values;
        values.MonthLangBox = c.Language;
        EXPECT_EQ(
            ExpandExpression("$month $Month $MONTH", 2010, c.Month, 17, "", MonthNames(values)),
            c.Expected);
    }
}

// Each table must hold twelve distinct names. Each stored name must also come back unchanged
// through "$month".
TEST(MonthNamesTest, TablesHoldTwelveDistinctLowerCaseNames) {
    for (std::size_t language = 0; language < MonthNameTables.size(); ++language) {
        SCOPED_TRACE(MonthLanguageItems[language]);
        const MonthTable& table = MonthNameTables[language];
        EXPECT_EQ(std::set<std::string_view>(table.begin(), table.end()).size(), 12u);
        for (const std::string_view name : table) {
            SCOPED_TRACE(name);
            // {name} builds a table whose first entry is name, so month 1 picks it. Getting it
            // back unchanged shows the stored form is already the lower-case one.
            EXPECT_EQ(ExpandExpression("$month", 2010, 1, 1, "", {name}), name);
            if (language > 0) {  // the Latin tables: a to z only
                for (const char c : name) {
                    EXPECT_TRUE(c >= 'a' && c <= 'z');
                }
            }
        }
    }
}

struct LanguageCase {
    std::string Text;
    std::vector<std::string> Items;
    int Expected;
};

// The result is the index of the last item equal to the text, compared exactly, or else 0. For "B"
// in {"B", "A", "B"} this gives 2. An empty list, a different case or a trailing space all give 0.
TEST(MonthNamesTest, LanguageIndexIsTheLastEqualItemElseRussian) {
    const std::vector<std::string> items(MonthLanguageItems.begin(), MonthLanguageItems.end());
    // Items shown in another language: a Cyrillic text no longer matches any of them and gives 0.
    const std::vector<std::string> translated = {"Russian", "English", "French", "Spanish",
                                                 "German"};
    // clang-format off
    const LanguageCase cases[] = {
        {"Русский", items, 0},
        {"Английский", items, 1},
        {"Немецкий", items, 4},
        {"английский", items, 0},  // exact comparison
        {"Английский ", items, 0},
        {"", items, 0},
        {"German", translated, 4},
        {"Немецкий", translated, 0},
        {"B", {"B", "A", "B"}, 2},
        {"A", {}, 0},
    };
    // clang-format on
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(MonthLanguageIndex(c.Text, c.Items), c.Expected);
    }
}

// The tests compare addresses, so MonthNames returns a reference into MonthNameTables.
TEST(MonthNamesTest, TheStoredIndexChoosesTheTableAndBadIndexesGiveRussian) {
    SettingsValues values;  // a missing settings file
    EXPECT_EQ(&MonthNames(values), &MonthNameTables[0]);
    // Negative or too-large indexes, including 5 (one past table 4), fall back to table 0.
    for (const int index : {-1, 5, 1000}) {
        values.MonthLangBox = index;
        EXPECT_EQ(&MonthNames(values), &MonthNameTables[0]) << index;
    }
    values.MonthLangBox = 4;
    EXPECT_EQ(&MonthNames(values), &MonthNameTables[4]);
}

struct LevelCase {
    std::vector<std::string> Levels;
    int Language;
    std::string Expected;
};

// Each expanded level is followed by "/" after a leading "/", so an empty list gives "/" and two
// levels give "/2010/03-March/".
TEST(BuildLevelPathTest, LevelsBecomeFolders) {
    // clang-format off
    const LevelCase cases[] = {
        {{}, English, "/"},
        {{"$YYYY", "$MM-$Month"}, English, "/2010/03-March/"},
        {{"$Month"}, 0, "/Март/"},
        {{"$YYYY", "$month $YY"}, 4, "/2010/maerz 10/"},
        // Empty components stay for the joiner to fold; "$NAME" is empty in a level.
        {{"$NAME"}, English, "//"},
        {{"$YYYY", "", "$DD"}, English, "/2010//17/"},
        // A backslash makes a level, as in settings written on Windows.
        {{"$YYYY\\$MM", "a\\\\b"}, English, "/2010/03/a//b/"},
        {{"Фото $YYYY", " spaces ", "a:b*c?"}, English, "/Фото 2010/ spaces /a:b*c?/"},
    };
    // clang-format on
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.Expected);
        SettingsValues values;
        values.Levels = c.Levels;
        values.MonthLangBox = c.Language;
        EXPECT_EQ(BuildLevelPath(values, 2010, 3, 17), c.Expected);
    }
}

struct FileNameCase {
    std::string Path;
    std::string Expression;
    std::string Expected;
};

// Only the part of the last component before its last dot is replaced. "x.tar.gz" has the base
// "x.tar", ".jpg" has an empty base, and "a." keeps its trailing dot. A dot in a folder name, as
// in "/Holiday.2010/IMG", is not an extension.
TEST(BuildNewFileNameTest, TheBaseNameIsReplacedAndTheRestStays) {
    // clang-format off
    const FileNameCase cases[] = {
        {"DSC52993.jpg", "$YYYY-$MM-$DD_$NAME", "2010-03-17_DSC52993.jpg"},
        {"DSC52993.jpg", "$NAME", "DSC52993.jpg"},
        {"x.tar.gz", "$NAME-$DD", "x.tar-17.gz"},
        {"scan", "$YYYY_$NAME", "2010_scan"},
        {".jpg", "$YYYY[$NAME]", "2010[].jpg"},
        {"a.", "$NAME$DD", "a17."},
        {"video/2012/05/IMG_0001.JPG", "$DD", "video/2012/05/17.JPG"},
        {"/Holiday.2010/IMG", "$NAME-$D", "/Holiday.2010/IMG-17"},
        {"dir/", "$DD", "dir/17"},
        {"", "$YYYY", "2010"},
        // Backslash and colon are ordinary characters of a file name on this system.
        {"x/12:30 a\\b.jpg", "$YYYY_$NAME", "x/2010_12:30 a\\b.jpg"},
        {"$YYYY.jpg", "$NAME", "$YYYY.jpg"},
        {"photo.JPG", "$Month", "March.JPG"},
    };
    // clang-format on
    for (const FileNameCase& c : cases) {
        SCOPED_TRACE(c.Path + " " + c.Expression);
        SettingsValues values;
        values.RenameExpression = c.Expression;
        values.MonthLangBox = English;
        EXPECT_EQ(BuildNewFileName(values, c.Path, 2010, 3, 17), c.Expected);
    }
}

// Both threads share settings. The editor flips it between two states while this thread keeps
// building names from it.
TEST(BuildLevelPathTest, EachCallSeesOneConsistentStateWhileTheDialogEdits) {
    // Two states whose level list and month language belong together: a call must never mix
    // the levels of one with the month table of the other.
    SettingsValues russian;
    // russian keeps the default language, table 0 as the test at 298 shows. So its level gives
    // "/Март/" and its file name gives "d/март_a.jpg".
    russian.Levels = {"$Month"};
    russian.RenameExpression = "$month_$NAME";
    SettingsValues english = russian;
    english.Levels = {"$YYYY", "$month"};
    english.RenameExpression = "$MONTH";
    english.MonthLangBox = English;
    // The object starts in the russian state.
    Settings settings(russian);

    std::atomic<bool> done{false};
    std::thread editor([&] {
        for (int i = 0; i < 2000; ++i) {
            settings.Update([&](SettingsValues& v) { v = (i % 2 == 0) ? english : russian; });
        }
        done = true;
    });
    // The only outputs a consistent state can give: one path and one file name from each state.
    const std::set<std::string> paths = {"/Март/", "/2010/march/"};
    const std::set<std::string> names = {"d/март_a.jpg", "d/MARCH.jpg"};
    // Counts every result that mixes the level list or rename expression of one state with the
    // month table of the other.
    int mixed = 0;
    // A do-while, so both builders are called at least once even if the editor finishes first.
    do {
        mixed += !paths.contains(BuildLevelPath(settings, 2010, 3, 17));
        mixed += !names.contains(BuildNewFileName(settings, "d/a.jpg", 2010, 3, 17));
    } while (!done);
    editor.join();
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(BuildLevelPath(settings, 2010, 3, 17), "/Март/");
}

}  // namespace
}  // namespace tessavo
