/*
 * Checks how LoadSettings reads a [SETTINGS] section into SettingsValues and a result folder, and
 * how SaveSettings and SaveResultDirectory write it back. The fixture points HOME and
 * XDG_CONFIG_HOME into the temporary tree, so the default documents folder a load may create lands
 * there. TearDown puts both variables back afterwards. The tests cover: files that give no values,
 * parsing of the quoted Levels list, numeric and on/off keys, single-byte legacy text, a save then
 * load round trip, keeping foreign lines, failed saves, and saving through a link. ComboIndexOf is
 * checked on its own at the end.
 */
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/TestTree.h"
#include "settings/SettingsFile.h"

namespace tessavo {
namespace {

/// A temporary tree that is also the user's home, so that the documents folder the defaults
/// ask for is created inside it.
class SettingsFileTest : public test::TestTree {
protected:
    // Both variables are saved before they are overwritten, with nullopt for one that was unset,
    // so TearDown can hand back exactly what the process had.
    void SetUp() override {
        TestTree::SetUp();
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
            const char* value = std::getenv(name);
            m_savedEnvironment.emplace_back(
                name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        // The defaults test expects home/Documents to be created under this folder, so the real
        // home is never touched.
        test::SetEnvironment("HOME", MakeFolder("home"));
        test::SetEnvironment("XDG_CONFIG_HOME", MakeFolder("home/.config"));
        // Only the path is fixed here; no file exists until a test writes one, which is how the
        // "missing" case gets its empty start.
        m_settings = Path("settings.ini");
    }
    void TearDown() override {
        // Each saved optional goes back as it was, nullopt included, in the order it was saved.
        for (const auto& [name, value] : m_savedEnvironment) {
            test::SetEnvironment(name, value);
        }
        TestTree::TearDown();
    }

    /// The values and result folder read from a settings file holding `text`.
    std::pair<SettingsValues, std::string> LoadFrom(const std::string& text) {
        // Write replaces the whole file, so the load sees exactly `text` and nothing left from an
        // earlier call.
        Write("settings.ini", text);
        SettingsValues values;
        std::string result;
        // Fresh locals are used on purpose, so the pair shows only what LoadSettings itself put
        // in.
        LoadSettings(m_settings, values, result);
        return {values, result};
    }

    /// Entries of the folder of the settings file, to see that no temporary file stays.
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        // Only the top level of m_root is listed, and it is sorted, so a before/after comparison
        // ignores the order the directory yields and still shows any stray temporary file.
        for (const auto& entry : std::filesystem::directory_iterator(m_root)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Every field gets a value other than its default (the defaults test and the saved text below
    // show each default). A load that leaves any field untouched therefore shows up as a mismatch.
    static SettingsValues Changed() {
        SettingsValues values;
        values.LangBox = 4;
        values.MonthLangBox = 2;
        values.VideoWithPhotoCheckBox = false;
        values.VideoPathEdit = "Видео";
        // The blanks around the value show that a save keeps them while a load trims them.
        values.LevelEdit = " $DD ";
        // An empty item and a backslash check that the quoted list keeps both through a save and a
        // load.
        values.Levels = {"$YYYY", R"($MM\$Month)", "", "Фото $YY"};
        values.UndefFileEdit = "unsorted";
        values.UndefFileBox = false;
        values.RenameExpression = "$YYYY-$MM-$DD_$NAME";
        values.DeleteOriginalFile = true;
        values.RenameOriginalFile = true;
        values.VideoHeaderDate = false;
        values.MetadataDate = false;
        values.ExtendedFormats = false;
        values.NameDate = false;
        values.Sidecars = false;
        return values;
    }

    std::string m_settings;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_savedEnvironment;
};

// Each case leaves the file with nothing usable in [SETTINGS]. Every field must come back to its
// default, and outside Windows the result must be the documents folder under HOME, which the load
// creates.
TEST_F(SettingsFileTest, AFileThatGivesNothingGivesEveryDefault) {
    const std::string documents = Path("home/Documents");
    const struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"missing", [] {}},
        {"a folder", [&] { MakeFolder("settings.ini"); }},
        {"binary garbage", [&] { Write("settings.ini", std::string("\x00\xFF[\x01=\n=", 7)); }},
        {"other sections only", [&] { Write("settings.ini", "[Other]\nLangBox=3\nPATH=/x\n"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file and the documents folder are both removed, so each case starts clean and must
        // create the folder again.
        std::filesystem::remove_all(m_settings);
        std::filesystem::remove_all(documents);
        c.make();

        // Starting from non-default values and a "stale" result proves the load overwrites every
        // field instead of leaving it as it was.
        SettingsValues values = Changed();
        std::string result = "stale";
        LoadSettings(m_settings, values, result);
        // Equality with a default-built SettingsValues is followed by checks of the literal
        // defaults, so a wrong default in the type itself is also caught.
        EXPECT_EQ(values, SettingsValues{});
        EXPECT_EQ(values.VideoPathEdit, "video");
        EXPECT_TRUE(values.UndefFileBox);
        EXPECT_TRUE(values.MetadataDate);
        EXPECT_TRUE(values.ExtendedFormats);
        EXPECT_TRUE(values.NameDate);
        EXPECT_TRUE(values.Sidecars);
        EXPECT_TRUE(values.Levels.empty());
        EXPECT_EQ(values.RenameExpression, "$NAME");
        // Windows names the documents folder itself (a known folder), not through HOME.
        if (!test::OnWindows) {
            EXPECT_EQ(result, documents);
            EXPECT_TRUE(std::filesystem::is_directory(documents));
        }
    }
}

// Only the quoted strings are kept; the parentheses are optional and text between quotes is
// skipped. A quote that never closes drops its item, so `( "$YYYY" "$MM)` gives only "$YYYY". A
// backslash is kept as it stands, and control bytes around the value are trimmed first.
TEST_F(SettingsFileTest, LevelsAreTrimmedAndReadAsAQuotedList) {
    using Levels = std::vector<std::string>;
    const struct {
        const char* value;
        Levels levels;
    } cases[] = {
        {R"(( "$YYYY" "$MM"))", {"$YYYY", "$MM"}},
        {R"("$YYYY" "$MM")", {"$YYYY", "$MM"}},
        {R"(( "$YYYY" and then "$MM" ))", {"$YYYY", "$MM"}},
        {R"(( "$YYYY" "$MM)", {"$YYYY"}},
        {R"(( "" "$MM"))", {"", "$MM"}},
        {R"(( "$YYYY\$MM"))", {R"($YYYY\$MM)"}},
        {"\x01\x1F( \"$YYYY\")\x7F", {"$YYYY"}},
        {"()", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The header is upper case here and "[Settings]" in the next test, so the section match
        // must ignore case.
        EXPECT_EQ(LoadFrom(std::string("[SETTINGS]\nLevels=") + c.value + "\n").first.Levels,
                  c.levels);
    }
}

// For on/off keys any nonzero number counts as on (5 and -1 both set DeleteOriginalFile), while
// text that is not a number, or nothing, keeps the default. The combo indexes fall back to 0 when
// out of range (LangBox 5 or -1, MonthLangBox 99) or not numeric.
TEST_F(SettingsFileTest, NumbersReadAsTheirKeysSay) {
    const struct {
        const char* line;
        std::function<bool(const SettingsValues&)> holds;
    } cases[] = {
        {"DeleteOriginalFile=5", [](const auto& v) { return v.DeleteOriginalFile; }},
        {"DeleteOriginalFile=-1", [](const auto& v) { return v.DeleteOriginalFile; }},
        {"DeleteOriginalFile=abc", [](const auto& v) { return !v.DeleteOriginalFile; }},
        {"RenameOriginalFile=1", [](const auto& v) { return v.RenameOriginalFile; }},
        {"VideoWithPhotoCheckBox=0", [](const auto& v) { return !v.VideoWithPhotoCheckBox; }},
        {"VideoWithPhotoCheckBox=abc", [](const auto& v) { return v.VideoWithPhotoCheckBox; }},
        {"UndefFileBox=0", [](const auto& v) { return !v.UndefFileBox; }},
        {"UndefFileBox=", [](const auto& v) { return v.UndefFileBox; }},
        {"VideoHeaderDate=0", [](const auto& v) { return !v.VideoHeaderDate; }},
        {"VideoHeaderDate=abc", [](const auto& v) { return v.VideoHeaderDate; }},
        {"MetadataDate=0", [](const auto& v) { return !v.MetadataDate; }},
        {"MetadataDate=", [](const auto& v) { return v.MetadataDate; }},
        {"ExtendedFormats=0", [](const auto& v) { return !v.ExtendedFormats; }},
        {"ExtendedFormats=abc", [](const auto& v) { return v.ExtendedFormats; }},
        {"NameDate=0", [](const auto& v) { return !v.NameDate; }},
        {"NameDate=1", [](const auto& v) { return v.NameDate; }},
        {"Sidecars=0", [](const auto& v) { return !v.Sidecars; }},
        {"Sidecars=x", [](const auto& v) { return v.Sidecars; }},
        {"LangBox=3", [](const auto& v) { return v.LangBox == 3; }},
        {"LangBox=5", [](const auto& v) { return v.LangBox == 0; }},
        {"LangBox=-1", [](const auto& v) { return v.LangBox == 0; }},
        {"MonthLangBox=4", [](const auto& v) { return v.MonthLangBox == 4; }},
        {"MonthLangBox=99", [](const auto& v) { return v.MonthLangBox == 0; }},
        {"MonthLangBox=two", [](const auto& v) { return v.MonthLangBox == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // CRLF endings are used here to check that the trailing CR is not taken as part of the
        // value.
        EXPECT_TRUE(c.holds(LoadFrom(std::string("[Settings]\r\n") + c.line + "\r\n").first));
    }
}

TEST_F(SettingsFileTest, NamesWrittenOnWindowsKeepTheirCyrillicLetters) {
    // Windows-1251 bytes, as the program writes them on a Russian Windows system.
    const auto [values, result] = LoadFrom(
        "[SETTINGS]\r\n"
        "PATH=C:\\\xD4\xEE\xF2\xEE\r\n"
        "VideoPathEdit=\xC2\xE8\xE4\xE5\xEE\r\n"
        "UndefFileEdit=\xC1\xE5\xE7 \xE4\xE0\xF2\xFB\r\n"
        "Levels=( \"$YYYY\" \"\xD4\xEE\xF2\xEE $MM\")\r\n"
        "RenameExpression=\xD4\xEE\xF2\xEE_$NAME\r\n"
        "LevelEdit=Фото\r\n");
    EXPECT_EQ(values.VideoPathEdit, "Видео");
    EXPECT_EQ(values.UndefFileEdit, "Без даты");
    EXPECT_EQ(values.Levels, (std::vector<std::string>{"$YYYY", "Фото $MM"}));
    EXPECT_EQ(values.RenameExpression, "Фото_$NAME");
    EXPECT_EQ(values.LevelEdit, "Фото");        // UTF-8 already: unchanged
    EXPECT_EQ(result, "C:\\\xD4\xEE\xF2\xEE");  // a path keeps its bytes
}

// A save writes the header and then every option in a fixed order. On/off values are written as 0
// or 1, and Levels as a parenthesised list of quoted items. PATH is left out; only
// SaveResultDirectory writes it.
TEST_F(SettingsFileTest, SaveWritesEveryOptionInOrderAndLoadGivesThemBack) {
    ASSERT_TRUE(SaveSettings(m_settings, Changed()));
    EXPECT_EQ(Read(m_settings),
              "[SETTINGS]\n"
              "LangBox=4\n"
              "MonthLangBox=2\n"
              "VideoWithPhotoCheckBox=0\n"
              "VideoPathEdit=Видео\n"
              "LevelEdit= $DD \n"
              "Levels=( \"$YYYY\" \"$MM\\$Month\" \"\" \"Фото $YY\")\n"
              "UndefFileEdit=unsorted\n"
              "UndefFileBox=0\n"
              "DeleteOriginalFile=1\n"
              "RenameOriginalFile=1\n"
              "RenameExpression=$YYYY-$MM-$DD_$NAME\n"
              "VideoHeaderDate=0\n"
              "MetadataDate=0\n"
              "ExtendedFormats=0\n"
              "NameDate=0\n"
              "Sidecars=0\n");

    // The trailing slash and the space in the name must come back unchanged from the load.
    ASSERT_TRUE(SaveResultDirectory(m_settings, "/srv/My Photos/"));
    SettingsValues values;
    std::string result;
    LoadSettings(m_settings, values, result);
    SettingsValues expected = Changed();
    expected.LevelEdit = "$DD";  // blanks around a value are not part of it
    EXPECT_EQ(values, expected);
    EXPECT_EQ(result, "/srv/My Photos/");

    // Out-of-range indexes are stored as the first item, as a combo box would show them.
    SettingsValues odd;
    odd.LangBox = 9;
    odd.MonthLangBox = -3;
    ASSERT_TRUE(SaveSettings(m_settings, odd));
    LoadSettings(m_settings, values, result);
    EXPECT_EQ(values.LangBox, 0);
    EXPECT_EQ(values.MonthLangBox, 0);
}

// Comments, other sections, blank lines and the unknown key Custom all survive. Existing keys
// change in place, and missing keys are appended after the last line of the section but before its
// trailing blank line. New lines take the file's CRLF endings, and a result path with blanks
// around it is written as given.
TEST_F(SettingsFileTest, SavesKeepEveryOtherLineOfTheFile) {
    Write("settings.ini",
          "; written by hand\r\n"
          "[Window]\r\n"
          "Left = 10\r\n"
          "\r\n"
          "[SETTINGS]\r\n"
          "PATH=C:\\Users\\me\\Pictures\r\n"
          "LangBox=1\r\n"
          "Custom=kept\r\n"
          "\r\n"
          "[Later]\r\n"
          "x=y\r\n");
    SettingsValues values;
    values.LangBox = 2;
    values.Levels = {"$YYYY"};
    ASSERT_TRUE(SaveSettings(m_settings, values));
    ASSERT_TRUE(SaveResultDirectory(m_settings, "  /home/me/Sorted  "));
    EXPECT_EQ(Read(m_settings),
              "; written by hand\r\n"
              "[Window]\r\n"
              "Left = 10\r\n"
              "\r\n"
              "[SETTINGS]\r\n"
              "PATH=  /home/me/Sorted  \r\n"
              "LangBox=2\r\n"
              "Custom=kept\r\n"
              "MonthLangBox=0\r\n"
              "VideoWithPhotoCheckBox=1\r\n"
              "VideoPathEdit=video\r\n"
              "LevelEdit=\r\n"
              "Levels=( \"$YYYY\")\r\n"
              "UndefFileEdit=\r\n"
              "UndefFileBox=1\r\n"
              "DeleteOriginalFile=0\r\n"
              "RenameOriginalFile=0\r\n"
              "RenameExpression=$NAME\r\n"
              "VideoHeaderDate=1\r\n"
              "MetadataDate=1\r\n"
              "ExtendedFormats=1\r\n"
              "NameDate=1\r\n"
              "Sidecars=1\r\n"
              "\r\n"
              "[Later]\r\n"
              "x=y\r\n");
}

// Each case must fail with a message starting "Unable to write to <path>: ". Any old file must
// keep its exact bytes, and the folder must show no new entry such as a leftover temporary file.
TEST_F(SettingsFileTest, AFailedSaveLeavesTheOldFileAndSaysWhy) {
    const std::string old = "[SETTINGS]\nPATH=/old\nLangBox=1\n; keep me\n";
    const struct {
        const char* name;
        std::function<std::string()> target;  // prepares the case, returns the settings path
        std::function<bool(const std::string&, std::string*)> save;
    } cases[] = {
        {"the folder is a regular file", [&] { return Write("plain", "x") + "/settings.ini"; },
         [](const std::string& path, std::string* error) {
             return SaveResultDirectory(path, "/new", error);
         }},
        {"the settings file is a folder", [&] { return MakeFolder("settings.ini"); },
         [](const std::string& path, std::string* error) {
             return SaveSettings(path, SettingsValues{}, error);
         }},
        {"a value holds a line break", [&] { return Write("settings.ini", old); },
         [](const std::string& path, std::string* error) {
             // A line break in a value would add a line of its own (here a second LangBox), so the
             // save is refused instead.
             return SaveResultDirectory(path, "/new\nLangBox=4", error);
         }},
        {"a level holds a line break", [&] { return Write("settings.ini", old); },
         [](const std::string& path, std::string* error) {
             SettingsValues values;
             values.Levels = {"$YYYY", "two\nlines"};
             return SaveSettings(path, values, error);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The tree is cleared and remade per case, so one case's files cannot mask another's
        // failure.
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
        const std::string path = c.target();
        const std::vector<std::string> before = FolderEntries();

        std::string error;
        EXPECT_FALSE(c.save(path, &error));
        // rfind with position 0 tests for a prefix, and streaming the error shows the whole
        // message if the check fails.
        EXPECT_EQ(error.rfind("Unable to write to " + path + ": ", 0), 0u) << error;
        // Only the two cases that wrote the old text leave a regular file at the path.
        if (std::filesystem::is_regular_file(path)) {
            EXPECT_EQ(Read(path), old);
        }
        EXPECT_EQ(FolderEntries(), before);
    }
}

// A file size limit stands for a full disk: Windows has none to set.
#ifndef _WIN32

TEST_F(SettingsFileTest, AFullDiskLeavesTheOldFile) {
    const std::string old = "[SETTINGS]\nPATH=/old\nLangBox=1\n; keep me\n";
    Write("settings.ini", old);

    // A file-size limit makes the write of the new content fail part-way, as a full disk
    // would, whoever runs the test.
    struct rlimit limit {};
    // The soft limit caps how large the process may grow a file. Once a write passes 16 bytes it
    // fails, and ignoring SIGXFSZ keeps the signal's default action from ending the test process.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const struct rlimit previous = limit;
    const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::string error;
    // The limit and the handler are restored right after the save and before any check, so later
    // writes and tests run unbounded.
    const bool saved = SaveSettings(m_settings, Changed(), &error);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    ::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(error.rfind("Unable to write to " + m_settings + ": ", 0), 0u) << error;
    EXPECT_EQ(Read(m_settings), old);
    // Only the home folder from SetUp and the old file remain, so no temporary file was left
    // behind.
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"home", "settings.ini"}));
}

#endif

// The save must go through the link: the link stays a link, the target's text changes and its 0600
// mode is kept.
TEST_F(SettingsFileTest, ASaveKeepsTheFilesPermissionsAndWritesThroughALink) {
    TESSAVO_SKIP_ON_WINDOWS("Windows keeps no permission bits");
    const std::string real = Write("config/real.ini", "[SETTINGS]\nPATH=/old\n");
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    TESSAVO_MAKE_SYMLINK("config/real.ini", m_settings);

    ASSERT_TRUE(SaveResultDirectory(m_settings, "/new"));
    EXPECT_TRUE(std::filesystem::is_symlink(m_settings));
    // Only PATH changes, and no other key is added, since SaveResultDirectory writes just that
    // line.
    EXPECT_EQ(Read(real), "[SETTINGS]\nPATH=/new\n");
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    // Masking with 07777 keeps the permission and special bits and drops the file type bits of
    // st_mode.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// The last equal item wins: "English" sits at 1 and at 3 and gives 3. An item that is not found,
// or an empty list, gives 0.
TEST(ComboIndexOfTest, IsTheLastEqualItemOrZero) {
    const std::vector<std::string> items = {"Русский", "English", "Deutsch", "English"};
    EXPECT_EQ(ComboIndexOf("Deutsch", items), 2);
    EXPECT_EQ(ComboIndexOf("English", items), 3);
    EXPECT_EQ(ComboIndexOf("Français", items), 0);
    EXPECT_EQ(ComboIndexOf("", {}), 0);
    EXPECT_EQ(ComboIndexOf("Немецкий", LanguageItems()), 4);
}

}  // namespace
}  // namespace tessavo
