/*
 * Tests IniFile, which keeps an INI text in memory, answers lookups on it, edits single keys, and
 * loads from disk. Most tests build it from literal text and check Value and ReadInteger, or
 * Text() after a write, so every byte outside the edited line can be compared. IniFileSaveTest
 * uses the scratch tree to show how Load tells a missing file from one that cannot be read.
 */
#include <optional>
#include <string>

#include "core/TestTree.h"
#include "settings/IniFile.h"

namespace tessavo {
namespace {

// The leading byte-order mark does not hide the first header. Section and key names match
// regardless of case. Values lose the spaces, tab and CR around them but keep their quotes.
TEST(IniFileTest, LooksKeysUpWithoutRegardToCaseAndTakesValuesRaw) {
    const IniFile ini(
        "\xEF\xBB\xBF[Settings]\r\n"
        "; PATH=commented out\r\n"
        "path = /home/me/Sorted Photos \t\r\n"
        "Levels=( \"$YYYY\" \"$MM\")\r\n"
        "Quoted=\"kept\"\r\n"
        "Empty=\r\n"
        "LangBox=2\r\n"
        "langbox=3\r\n"
        "no equals sign here\r\n"
        "[OTHER]\r\n"
        "VideoPathEdit=other section\r\n"
        "[settings]\r\n"
        "VideoPathEdit=second section of the same name\r\n");

    EXPECT_EQ(ini.Value("SETTINGS", "PATH"), "/home/me/Sorted Photos");
    EXPECT_EQ(ini.Value("SETTINGS", "levels"), "( \"$YYYY\" \"$MM\")");
    EXPECT_EQ(ini.Value("SETTINGS", "Quoted"), "\"kept\"");
    EXPECT_EQ(ini.Value("SETTINGS", "Empty"), "");
    EXPECT_EQ(ini.ReadInteger("SETTINGS", "LangBox", 0), 2);  // the first line of a key counts
    // Only the first section named "settings" is searched, so the key written in the second one is
    // not found.
    EXPECT_EQ(ini.Value("SETTINGS", "VideoPathEdit"), std::nullopt);
    EXPECT_EQ(ini.Value("Other", "VideoPathEdit"), "other section");
    EXPECT_EQ(ini.Value("SETTINGS", "no equals sign here"), std::nullopt);
    EXPECT_EQ(ini.Value("MISSING", "PATH"), std::nullopt);
}

// A value is accepted only as one optional sign followed by decimal digits, with spaces allowed
// around it. Hex, fractions, a space after the sign, or a value beyond int range such as
// 99999999999 give the fallback 42. 2147483647, the int maximum, still passes.
TEST(IniFileTest, IntegersAreDecimalAndAnythingElseGivesTheFallback) {
    const struct {
        const char* value;
        int expected;
    } cases[] = {
        {"5", 5},
        {"-1", -1},
        {"+7", 7},
        {" 12 ", 12},
        {"0", 0},
        {"abc", 42},
        {"", 42},
        {"1x", 42},
        {"0x10", 42},
        {"1.5", 42},
        {"+-1", 42},
        {"99999999999", 42},
        {"2147483647", 2147483647},
        {"- 1", 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const IniFile ini(std::string("[S]\nKey=") + c.value + "\n");
        EXPECT_EQ(ini.ReadInteger("S", "Key", 42), c.expected);
    }
    // A missing key also gives the fallback.
    EXPECT_EQ(IniFile("[S]\n").ReadInteger("S", "Key", 42), 42);
}

TEST(IniFileTest, WritingAKeyChangesOnlyThatLine) {
    const struct {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"replaced in place, everything else kept byte for byte",
         "\xEF\xBB\xBF; my settings\r\n[Other]\r\nfoo = bar \r\n\r\nstray text\r\n"
         "[settings]\r\nlangbox = 1\r\nPATH=C:\\Photos\r\nlangbox=4\r\n\r\n; end",
         "\xEF\xBB\xBF; my settings\r\n[Other]\r\nfoo = bar \r\n\r\nstray text\r\n"
         "[settings]\r\nLangBox=3\r\nPATH=C:\\Photos\r\nlangbox=4\r\n\r\n; end"},
        {"new key after the section's last line, before its blank lines",
         "[SETTINGS]\nPATH=/x\n; note\n\n[Next]\na=b\n",
         "[SETTINGS]\nPATH=/x\n; note\nLangBox=3\n\n[Next]\na=b\n"},
        {"new key in a section that ends the file without a line end", "[SETTINGS]\r\nPATH=/x",
         "[SETTINGS]\r\nPATH=/x\r\nLangBox=3\r\n"},
        {"new key right after a bare header", "[SETTINGS]\n\n[Next]\n",
         "[SETTINGS]\nLangBox=3\n\n[Next]\n"},
        {"new section at the end", "[Other]\na=b", "[Other]\na=b\n[SETTINGS]\nLangBox=3\n"},
        {"empty file", "", "[SETTINGS]\nLangBox=3\n"},
        {"only a byte-order mark", "\xEF\xBB\xBF", "\xEF\xBB\xBF\n[SETTINGS]\nLangBox=3\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IniFile ini(c.before);
        // A missing section is appended with plain \n line ends, after a separating line end when
        // the text lacks one.
        ini.WriteInteger("SETTINGS", "LangBox", 3);
        EXPECT_EQ(ini.Text(), c.after);
        EXPECT_EQ(ini.ReadInteger("SETTINGS", "LangBox", 0), 3);
    }
}

TEST(IniFileTest, ValuesAreWrittenRawButNeverSpanALine) {
    IniFile ini("[S]\nPATH=old\n");
    EXPECT_TRUE(ini.WriteString("S", "Levels", "( \"$YYYY\\$MM\" \"\")"));
    EXPECT_TRUE(ini.WriteString("S", "Blank", "  padded  "));
    // A value holding \n or \r is refused and nothing is written, as the final Text shows. Leading
    // and trailing spaces in a value are kept.
    EXPECT_FALSE(ini.WriteString("S", "PATH", "/a\nLangBox=4"));
    EXPECT_FALSE(ini.WriteString("S", "PATH", "/a\rb"));
    EXPECT_EQ(ini.Text(), "[S]\nPATH=old\nLevels=( \"$YYYY\\$MM\" \"\")\nBlank=  padded  \n");
}

class IniFileSaveTest : public test::TestTree {};

TEST_F(IniFileSaveTest, LoadTellsAMissingFileFromOneThatCannotBeRead) {
    IniFile ini("[S]\na=b\n");
    // A missing file loads as empty text and counts as success. So does a path whose parent is a
    // file.
    EXPECT_TRUE(ini.Load(Path("missing.ini")));
    EXPECT_EQ(ini.Text(), "");
    EXPECT_TRUE(ini.Load(Write("not a folder", "x") + "/settings.ini"));

    std::string error;
    EXPECT_FALSE(ini.Load(MakeFolder("folder.ini"), &error));
    EXPECT_FALSE(error.empty());
    // A failed Load also empties the text, so the earlier contents do not survive it.
    EXPECT_EQ(ini.Text(), "");

    // A 10 MB line and binary bytes are read like any other text.
    const std::string big =
        "[S]\nLevels=" + std::string(10 << 20, '\x01') + "\n\xFF" + std::string(1, '\0') + "x=y\n";
    EXPECT_TRUE(ini.Load(Write("big.ini", big)));
    EXPECT_EQ(ini.Value("S", "Levels")->size(), std::size_t{10 << 20});
    // Text() returns the loaded bytes unchanged, including the NUL byte and the 10 MiB line.
    EXPECT_EQ(ini.Text(), big);
}

}  // namespace
}  // namespace tessavo
