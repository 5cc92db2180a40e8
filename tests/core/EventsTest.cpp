/*
 * Tests for the events.list format, in which each line is 213 bytes: a 200-byte name column padded
 * with blanks on its left, then colon-separated day, month, year and periodic columns. The line
 * tests check that ParseEventLine and FormatEventLine agree column by column, including names cut
 * to fit and numbers clamped to fit. The remaining tests cover how FindSpecialDate chooses an
 * event, how SaveEvents and LoadEvents behave on good files, bad files and failed writes, and the
 * EventList snapshots that readers use while another thread edits the list.
 */
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/TestTree.h"
#include "specialdates/Event.h"
#include "specialdates/EventList.h"
#include "specialdates/EventsFile.h"

namespace tessavo {

// gtest finds this overload through argument-dependent lookup, so it must stay in namespace
// tessavo; it prints Event values in failure messages and in the PrintToString trace used by the
// number cases.
void PrintTo(const Event& e, std::ostream* os) {
    *os << '"' << e.Name << "\" " << e.Day << '.' << e.Month << '.' << e.Year
        << (e.Periodic ? " periodic" : "");
}

namespace {

/// A line of events.list from its columns, each given exactly as its bytes stand.
std::string Line(const std::string& name, const std::string& day, const std::string& month,
                 const std::string& year, const std::string& periodic) {
    // The name must be at most 200 bytes. For example, Line("x", " 5", " 3", "1980", "1") gives
    // 199 blanks, then "x: 5: 3:1980:1"; the line is 213 bytes only when the columns are 2, 2, 4
    // and 1 bytes wide.
    return std::string(200 - name.size(), ' ') + name + ":" + day + ":" + month + ":" + year + ":" +
           periodic;
}

// 192 blanks plus the 8-byte name fill the 200-byte name column, and ": 5: 3:1980:1" adds 13 more,
// for 213 bytes in all.
const std::string BirthdayLine = std::string(192, ' ') + "Birthday: 5: 3:1980:1";

// Returns text repeated the given number of times; the result is empty when times is zero or less.
// The name cases use it to build names from multi-byte UTF-8 letters.
std::string Repeat(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

TEST(EventLineTest, TheBirthdayExampleIsWrittenByteForByte) {
    EXPECT_EQ(FormatEventLine(Event("Birthday", 5, 3, 1980, true)), BirthdayLine);
    // "Новый год" takes 17 bytes (eight two-byte letters and one blank), so 183 blanks fill the
    // column to 200; two-digit day and month fill their columns with no padding.
    EXPECT_EQ(FormatEventLine(Event("Новый год", 31, 12, 2011, false)),
              std::string(183, ' ') + "Новый год:31:12:2011:0");
    EXPECT_EQ(BirthdayLine.size(), EventLineLength);
}

// Expected counts only when Accepted is true; rejected cases leave it default-built.
struct ParseCase {
    std::string What;
    std::string Line;
    bool Accepted;
    Event Expected{};
};

TEST(EventLineTest, ParseFollowsTheColumns) {
    // clang-format off
    const ParseCase cases[] = {
        {"example", BirthdayLine, true, {"Birthday", 5, 3, 1980, true}},
        {"periodic digit 7", Line("Birthday", " 5", " 3", "1980", "7"), true,
         {"Birthday", 5, 3, 1980, true}},
        {"not periodic", Line("Birthday", " 5", " 3", "1980", "0"), true,
         {"Birthday", 5, 3, 1980, false}},
        {"blanks on both sides of numbers", Line("x", "5 ", "\t3", " 80 ", "1"), true,
         {"x", 5, 3, 80, true}},
        {"signs", Line("x", "+5", "-3", "-999", "1"), true, {"x", 5, -3, -999, true}},
        {"separators ignored, tail ignored", std::string(199, ' ') + "x| 5| 3|1980|1 and more",
         true, {"x", 5, 3, 1980, true}},
        {"blanks and controls around the name",
         Line("\t  Новый год \x01", " 1", " 1", "2000", "1"), true,
         {"Новый год", 1, 1, 2000, true}},
        {"Cyrillic at both ends of the name", Line("яблоко я", " 1", " 1", "2000", "0"), true,
         {"яблоко я", 1, 1, 2000, false}},
        {"empty name", Line("", " 1", " 1", "2000", "0"), true, {"", 1, 1, 2000, false}},
        {"short hand-written line", "Birthday:5:3:1980:1", false},
        {"empty line", "", false},
        {"one byte short", BirthdayLine.substr(0, 212), false},
        {"blank periodic column", Line("Birthday", " 5", " 3", "1980", " "), false},
        {"sign alone", Line("Birthday", " -", " 3", "1980", "1"), false},
        {"blank between sign and digits", Line("Birthday", " 5", " 3", "- 80", "1"), false},
        {"letters in the day", Line("Birthday", "ab", " 3", "1980", "1"), false},
        {"blank month", Line("Birthday", " 5", "  ", "1980", "1"), false},
        {"digits split by a blank", Line("Birthday", " 5", " 3", "19 8", "1"), false},
        {"byte-order mark", "\xEF\xBB\xBF" + BirthdayLine, false},
    };
    // clang-format on
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.What);
        // The sentinel values show whether a rejected line leaves the output event untouched.
        Event event("untouched", 1, 2, 3, false);
        ASSERT_EQ(ParseEventLine(c.Line, event), c.Accepted);
        EXPECT_EQ(event, c.Accepted ? c.Expected : Event("untouched", 1, 2, 3, false));
    }
}

// Name goes to FormatEventLine; Written is what ends up in the column; Read is what parsing
// returns, with the blanks around the name trimmed.
struct NameCase {
    std::string What;
    std::string Name;
    std::string Written;  // the name column without its padding
    std::string Read;
};

TEST(EventLineTest, NamesKeepTheirColumn) {
    const std::string a200(200, 'a');
    // 100 two-byte letters fill exactly 200 bytes. In the cut cases the whole letter that would
    // cross byte 200 is dropped: "a" plus 100 "я" is 201 bytes and keeps 99 letters (199 bytes);
    // "a" plus 67 "€" is 202 bytes and keeps 66 (199); "a" plus 50 grins is 201 bytes and keeps 49
    // (197).
    const std::string ya100 = Repeat("я", 100);
    const std::string grin = "\xF0\x9F\x98\x80";  // four bytes
    // clang-format off
    const NameCase cases[] = {
        {"blanks around", "  Anna ", "  Anna ", "Anna"},
        {"blanks inside", "Новый год", "Новый год", "Новый год"},
        {"200 bytes", a200, a200, a200},
        {"100 Cyrillic letters", ya100, ya100, ya100},
        {"201 bytes", a200 + "b", a200, a200},
        {"101 Cyrillic letters", ya100 + "я", ya100, ya100},
        {"cut inside a two-byte letter", "a" + ya100, "a" + Repeat("я", 99), "a" + Repeat("я", 99)},
        {"cut inside a three-byte sign", "a" + Repeat("€", 67), "a" + Repeat("€", 66),
         "a" + Repeat("€", 66)},
        {"cut after a four-byte sign", Repeat(grin, 51), Repeat(grin, 50), Repeat(grin, 50)},
        {"cut inside a four-byte sign", "a" + Repeat(grin, 50), "a" + Repeat(grin, 49),
         "a" + Repeat(grin, 49)},
        {"long with blanks around", "   " + std::string(199, 'b') + " ", std::string(199, 'b'),
         std::string(199, 'b')},
        {"line feed inside", "a\nb", "a b", "a b"},
    };
    // clang-format on
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string line = FormatEventLine(Event(c.Name, 5, 3, 1980, true));
        ASSERT_EQ(line.size(), EventLineLength);
        // Line pads on the left, so any byte dropped by a cut comes back as one more leading
        // blank.
        EXPECT_EQ(line, Line(c.Written, " 5", " 3", "1980", "1"));
        Event event;
        ASSERT_TRUE(ParseEventLine(line, event));
        EXPECT_EQ(event.Name, c.Read);
    }
}

// Fits is what EventFitsColumns should report. Read holds the values after clamping: day and month
// to -9..99, year to -999..9999, and the name cut to 200 bytes.
struct NumberCase {
    Event Record;
    bool Fits;
    std::string Columns;  // bytes 200 to 212
    Event Read;
};

// A value out of range is clamped, never widened. For example, day 100 becomes 99, month -10
// becomes -9, year 12345 becomes 9999, and INT_MIN becomes -9.
TEST(EventLineTest, NumbersNeverShiftTheColumns) {
    // clang-format off
    const NumberCase cases[] = {
        {{"x", 1, 1, 0, false}, true, ": 1: 1:   0:0", {"x", 1, 1, 0, false}},
        {{"x", 99, 99, 9999, true}, true, ":99:99:9999:1", {"x", 99, 99, 9999, true}},
        {{"x", -9, -9, -999, true}, true, ":-9:-9:-999:1", {"x", -9, -9, -999, true}},
        {{"x", 100, 12, 2010, false}, false, ":99:12:2010:0", {"x", 99, 12, 2010, false}},
        {{"x", 5, -10, 12345, false}, false, ": 5:-9:9999:0", {"x", 5, -9, 9999, false}},
        {{"x", -2147483647 - 1, 2147483647, -5000, true}, false, ":-9:99:-999:1",
         {"x", -9, 99, -999, true}},
        {{std::string(201, 'n'), 1, 1, 2000, false}, false, ": 1: 1:2000:0",
         {std::string(200, 'n'), 1, 1, 2000, false}},
    };
    // clang-format on
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Record));
        EXPECT_EQ(EventFitsColumns(c.Record), c.Fits);
        const std::string line = FormatEventLine(c.Record);
        ASSERT_EQ(line.size(), EventLineLength);
        // The 13 bytes after the name column hold the colons and the four number columns.
        EXPECT_EQ(line.substr(200), c.Columns);
        Event event;
        ASSERT_TRUE(ParseEventLine(line, event));
        EXPECT_EQ(event, c.Read);
    }
}

struct FindCase {
    int Day;
    int Month;
    int Year;
    // nullopt when no event matches the date.
    std::optional<std::string> Expected;
};

// In these cases a periodic event matches its day and month in its own year and in any later year,
// a one-off event matches only its exact date, and the first match in list order wins.
TEST(FindSpecialDateTest, PeriodicFromItsYearOnOneOffOnItsDayFirstInListWins) {
    // clang-format off
    const std::vector<Event> events = {
        {"Birthday", 5, 3, 1980, true},
        {"Anna", 15, 3, 1990, true},
        {"Boris", 15, 3, 2000, false},
        {"Eve", 31, 12, 2011, false},
        {"New Year", 1, 1, 2012, true},
    };
    // clang-format on
    // clang-format off
    const FindCase cases[] = {
        {5, 3, 1980, "Birthday"}, {5, 3, 2011, "Birthday"}, {5, 3, 1979, std::nullopt},
        {6, 3, 2011, std::nullopt}, {5, 4, 2011, std::nullopt},
        {15, 3, 2000, "Anna"},    // both match: the first in the list
        {15, 3, 1995, "Anna"},    {15, 3, 1989, std::nullopt},
        {31, 12, 2011, "Eve"},    {31, 12, 2012, std::nullopt}, {31, 12, 2010, std::nullopt},
        {1, 1, 2011, std::nullopt}, {1, 1, 2012, "New Year"}, {1, 1, 2013, "New Year"},
    };
    // clang-format on
    for (const FindCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Day) + "." + std::to_string(c.Month) + "." +
                     std::to_string(c.Year));
        EXPECT_EQ(FindSpecialDate(events, c.Day, c.Month, c.Year), c.Expected);
    }
    // The one-off date first: it wins on its day, the periodic one on every other year.
    const EventList reversed({{"Boris", 15, 3, 2000, false}, {"Anna", 15, 3, 1990, true}});
    // FindSpecialDate takes an EventList as well as a plain vector; both are searched in the same
    // order.
    EXPECT_EQ(FindSpecialDate(reversed, 15, 3, 2000), "Boris");
    EXPECT_EQ(FindSpecialDate(reversed, 15, 3, 2001), "Anna");
    // An empty list finds nothing.
    EXPECT_EQ(FindSpecialDate(std::vector<Event>{}, 15, 3, 2001), std::nullopt);
}

// Entries shows whether a save left temporary or stray files beside events.list in the tree's top
// folder (m_root).
class EventsFileTest : public test::TestTree {
protected:
    /// Names of the entries of the tree's top folder.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_root)) {
            names.push_back(entry.path().filename().string());
        }
        // directory_iterator gives no set order, so the names are sorted before they are compared.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(EventsFileTest, SaveAndLoadRoundTripByteForByte) {
    // clang-format off
    const std::vector<Event> events = {
        {"Birthday", 5, 3, 1980, true},
        {"Новый год", 1, 1, 2012, true},
        {"Boris", 15, 3, 2000, false},
    };
    // clang-format on
    const std::string path = Path("events.list");
    std::string error;
    // Each saved line is the formatted line followed by CRLF.
    ASSERT_TRUE(SaveEvents(path, events, &error)) << error;
    const std::string expected = BirthdayLine + "\r\n" + FormatEventLine(events[1]) + "\r\n" +
                                 FormatEventLine(events[2]) + "\r\n";
    EXPECT_EQ(Read(path), expected);
    EXPECT_EQ(LoadEvents(path, &error), events);
    EXPECT_EQ(error, "");

    // Saving again replaces the file and keeps its permission bits (Windows keeps none);
    // nothing is left beside it.
    if (!test::OnWindows) {
        // Setting a distinct mode would show it if the next save replaced the file with one
        // carrying default permissions.
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    }
    ASSERT_TRUE(SaveEvents(path, {events[2]}, &error)) << error;
    EXPECT_EQ(Read(path), FormatEventLine(events[2]) + "\r\n");
    if (!test::OnWindows) {
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }

    // Saving an empty list writes an empty file rather than removing it.
    ASSERT_TRUE(SaveEvents(path, {}, &error)) << error;
    EXPECT_EQ(Read(path), "");
    EXPECT_TRUE(LoadEvents(path).empty());
    EXPECT_EQ(Entries(), std::vector<std::string>{"events.list"});
}

TEST_F(EventsFileTest, LoadSkipsBadLinesAndAcceptsBothLineEnds) {
    // A two-digit day such as "15" fills its column with no blank.
    const std::string second = Line("Anna", "15", " 3", "1990", "1");
    const std::string third = Line("Boris", "15", " 3", "2000", "0");
    // The byte-order mark shifts every column by three bytes, so that line fails to parse. The
    // line with a blank periodic column is also rejected, while the last line is read even though
    // no line end follows it.
    const std::string path =
        Write("events.list",
              "\xEF\xBB\xBF" + BirthdayLine + "\r\n" +                   // shifted: skipped
                  "\r\n" +                                               // empty
                  "Birthday:5:3:1980:1\n" +                              // short
                  second + "\n" +                                        // LF only
                  Line("x", " 5", " 3", "1980", " ") + "\r\n" + third);  // no line end
    std::string error;
    const std::vector<Event> expected = {{"Anna", 15, 3, 1990, true},
                                         {"Boris", 15, 3, 2000, false}};
    EXPECT_EQ(LoadEvents(path, &error), expected);
    // Skipped lines are not reported as errors.
    EXPECT_EQ(error, "");
}

TEST_F(EventsFileTest, MissingAndUnreadableFilesGiveEmptyLists) {
    std::string error;
    // A missing file yields an empty list with no error text.
    EXPECT_TRUE(LoadEvents(Path("missing.list"), &error).empty());
    EXPECT_EQ(error, "");  // nothing to lose: a missing file is no error

    MakeFolder("folder.list");
    // A path that is a folder yields an empty list, but with error text set.
    EXPECT_TRUE(LoadEvents(Path("folder.list"), &error).empty());
    EXPECT_NE(error, "");  // the caller must not save over it blindly
}

// Each failing save below must leave the first file byte-identical and must leave nothing else in
// the tree.
TEST_F(EventsFileTest, FailedSaveLeavesTheOldFileWhole) {
    const std::string path = Path("events.list");
    const std::vector<Event> old = {{"Birthday", 5, 3, 1980, true}};
    ASSERT_TRUE(SaveEvents(path, old));
    const std::string before = Read(path);

    // The folder is a regular file: nothing can be created in it.
    std::string error;
    // Using "plain" as the parent folder makes the save fail before anything is written.
    Write("plain", "x");
    EXPECT_FALSE(SaveEvents(Path("plain/events.list"), old, &error));
    EXPECT_NE(error, "");

#ifndef _WIN32
    // The disk fills part way through the write (a file size limit stops root too; Windows has
    // none to set).
    const std::vector<Event> many(10, Event("Anna", 15, 3, 1990, true));
    // Writes past RLIMIT_FSIZE fail, and ignoring SIGXFSZ lets the write return an error instead
    // of the signal ending the process. Ten lines of 215 bytes each (2150 bytes) cannot fit in
    // 1000.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    error.clear();
    const bool saved1 = SaveEvents(path, many, &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(saved1);
    EXPECT_NE(error.find("events.list"), std::string::npos) << error;
#endif

    // The target is a folder: the final rename fails.
    MakeFolder("taken/events.list/inside");
    EXPECT_FALSE(SaveEvents(Path("taken/events.list"), old, &error));

    EXPECT_EQ(Read(path), before);
    EXPECT_EQ(LoadEvents(path), old);
    // Exactly these three entries means no temporary file from any of the failed saves was left
    // behind.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"events.list", "plain", "taken"}));
    EXPECT_TRUE(std::filesystem::is_empty(Path("taken/events.list/inside")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("taken")),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(EventListTest, ReadersKeepTheirSnapshotWhileTheListIsEdited) {
    EventList list({{"Birthday", 5, 3, 1980, true}});
    // before keeps the contents it had when the snapshot was taken, even after the Update that
    // follows.
    const auto before = list.Snapshot();
    list.Update([](std::vector<Event>& events) {
        events[0].Name = "Anna";
        events.push_back({"Boris", 15, 3, 2000, false});
    });
    EXPECT_EQ(*before, (std::vector<Event>{{"Birthday", 5, 3, 1980, true}}));
    EXPECT_EQ(list.Snapshot()->size(), 2u);
    EXPECT_EQ(FindSpecialDate(list, 5, 3, 1990), "Anna");

    // An edit that changes a record's name and date together is never seen half done.
    std::atomic<bool> done{false};
    // The editor swaps record 0 between Anna on 5.3 and Boris on 6.4. A reader that finds "Boris"
    // on 5.3, or "Anna" on 6.4, has seen a name from one edit paired with a date from another.
    std::thread editor([&] {
        for (int i = 0; i < 2000; ++i) {
            list.Update([&](std::vector<Event>& events) {
                events[0] =
                    i % 2 ? Event("Anna", 5, 3, 1980, true) : Event("Boris", 6, 4, 1980, true);
            });
        }
        done = true;
    });
    int torn = 0;
    // The do-while runs the lookups at least once, even if the editor finishes first.
    do {
        const auto anna = FindSpecialDate(list, 5, 3, 2000);
        const auto boris = FindSpecialDate(list, 6, 4, 2000);
        torn += anna && anna != "Anna";
        torn += boris && boris != "Boris";
    } while (!done);
    editor.join();
    EXPECT_EQ(torn, 0);
}

TEST_F(EventsFileTest, RandomLinesNeverCrashAndAcceptedOnesSurviveARoundTrip) {
    // The fixed seed makes every run draw the same lines, so a failure can be reproduced.
    std::mt19937 random(20120504);
    // Bytes that matter to the columns, plus some that do not.
    const std::string alphabet = std::string(" \t\r\x01\x7f:+-0123456789aZ\xD0\xB0\xFF") + '\0';
    auto pick = [&] { return alphabet[random() % alphabet.size()]; };
    std::string file;
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        // Start from a valid line or from noise, then change a few bytes and maybe the length.
        std::string line = random() % 2 ? BirthdayLine : std::string(213, 'x');
        for (int k = random() % 8; k > 0; --k) {
            line[random() % line.size()] = pick();
        }
        // These are the digit positions: day at 201 and 202, month at 204 and 205, year at 207 to
        // 210, periodic at 212; the colons sit at 200, 203, 206 and 211.
        for (std::size_t column : {201u, 202u, 204u, 205u, 207u, 208u, 209u, 210u, 212u}) {
            if (random() % 4 == 0) {
                line[column] = pick();
            }
        }
        // This changes the length by -2 to +2 bytes; any added bytes are filled with a picked
        // byte.
        line.resize(line.size() + static_cast<int>(random() % 5) - 2, pick());
        SCOPED_TRACE(::testing::PrintToString(line));
        Event event;
        if (ParseEventLine(line, event)) {
            ++accepted;
            // Formatting any event that parsing produced and parsing it again must give the same
            // event, so accepted lines are stable under a round trip.
            const std::string again = FormatEventLine(event);
            ASSERT_EQ(again.size(), EventLineLength);
            Event reread;
            ASSERT_TRUE(ParseEventLine(again, reread));
            ASSERT_EQ(reread, event);
        }
        file += line + (random() % 2 ? "\n" : "\r\n");
    }
    EXPECT_GT(accepted, 1000);  // the mutations leave enough valid lines to test the round trip
    // The loader accepts lines only through the same parser, so it cannot return more events than
    // the line-by-line count.
    const std::vector<Event> loaded = LoadEvents(Write("random.list", file));
    EXPECT_LE(loaded.size(), static_cast<std::size_t>(accepted));
}

}  // namespace
}  // namespace tessavo
