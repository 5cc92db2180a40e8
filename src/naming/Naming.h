#pragma once

// Naming expressions: free text with placeholders for the parts of a date, the month's name and
// an old file name. They describe the folder levels below the result directory and the new names
// of copied files.

#include <string>
#include <string_view>
#include <vector>

#include "naming/MonthNames.h"

namespace tessavo {

class Settings;
struct SettingsValues;

/// What a token of a naming expression stands for. The placeholders are matched
/// case-sensitively; `Literal` is a run of plain text.
enum class Placeholder {
    Literal,
    YYYY,   ///< "$YYYY": the year, "%d"
    YY,     ///< "$YY": the year modulo 100, "%02d"
    NAME,   ///< "$NAME": the old name, unchanged
    month,  ///< "$month": the month's name in lower case
    Month,  ///< "$Month": the month's name, lower case with the first character upper case
    MONTH,  ///< "$MONTH": the month's name in upper case
    MM,     ///< "$MM": the month number, "%02d"
    M,      ///< "$M": the month number, "%d"
    DD,     ///< "$DD": the day of the month, "%02d"
    D,      ///< "$D": the day of the month, "%d"
};

/// One piece of a split expression: a placeholder (Text is its own text, such as "$MM") or a
/// run of literal text.
struct ExpressionToken {
    Placeholder Kind = Placeholder::Literal;
    std::string_view Text;

    friend bool operator==(const ExpressionToken&, const ExpressionToken&) = default;
};

/// Splits `expression` into placeholders and literal runs, in order. At each "$" the longest
/// placeholder wins over its own prefix ("$YYYY" over "$YY", "$MONTH", "$Month" and "$MM" over
/// "$M", "$DD" over "$D"); letters left over stay literal ("$YYYYY" is "$YYYY" and "Y"). There is
/// no escape character. The tokens' texts point into `expression`, which must outlive them.
std::vector<ExpressionToken> SplitExpression(std::string_view expression);

/// Expands `expression` for one date: each placeholder yields its value, literal text (per cent
/// signs included) stays as it is, and text a placeholder yields (the old `name` above all) is
/// never expanded again. Texts of any length are expanded whole. Nothing checks that year, month
/// and day form a date. The month-name placeholders take monthNames[month - 1] and map its case
/// by Unicode rules (январь, Январь, ЯНВАРЬ); for a month outside 1..12 they yield the month
/// number as "$M" does ("13", "0"), since there is no name to give and the number still tells
/// the folders apart.
std::string ExpandExpression(std::string_view expression, int year, int month, int day,
                             std::string_view name, const MonthTable& monthNames);

/// The relative folder path of the levels in `values.Levels` for one date: "/" followed by each
/// level expanded (with an empty name and the month table of `values`) and a "/". No levels give
/// "/"; the levels "$YYYY" and "$MM-$Month" give "/2010/03-March/" for 17 March 2010 with English
/// names. A backslash in an expanded level becomes "/", so that levels written on Windows
/// ("$YYYY\$MM") still make folder levels. An empty level gives an empty component ("//"); the
/// text is not otherwise cleaned (no check for "." or ".."): placement joins and guards it.
std::string BuildLevelPath(const SettingsValues& values, int year, int month, int day);

/// BuildLevelPath over one snapshot of `settings`.
std::string BuildLevelPath(const Settings& settings, int year, int month, int day);

/// `path` with its file name replaced by `values.RenameExpression` expanded for one date, with
/// the old base name as "$NAME" and the month table of `values`. The folder part (up to and
/// including the last "/") and the extension (from the last dot of the file name, dot included,
/// letter case kept) stay. A file name without a dot has no extension; one that starts with its
/// only dot (".jpg") has an empty base. Only "/" separates folders: a backslash or a colon is an
/// ordinary character of a file name here, so an old name such as "12:30 a\b.jpg" is replaced
/// whole. The default expression "$NAME" returns `path` unchanged.
std::string BuildNewFileName(const SettingsValues& values, std::string_view path, int year,
                             int month, int day);

/// BuildNewFileName over one snapshot of `settings`.
std::string BuildNewFileName(const Settings& settings, std::string_view path, int year, int month,
                             int day);

}  // namespace tessavo
