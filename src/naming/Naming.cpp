/*
 * Turns naming expressions into folder paths and new file names. ForEachToken walks the expression
 * from one "$" to the next and checks the ordered Placeholders table, emitting literal runs and
 * placeholder tokens that point into the expression. SplitExpression collects those tokens.
 * AppendExpanded writes each token's value straight into an output string. BuildLevelPath and
 * BuildNewFileName read the month table and expressions from one settings values object, and their
 * Settings overloads take one snapshot first so both reads agree.
 */
#include "naming/Naming.h"

#include <QString>

#include <array>
#include <charconv>

#include "platform/FileSystem.h"
#include "platform/TextRules.h"
#include "settings/Settings.h"

namespace tessavo {
namespace {

struct PlaceholderText {
    std::string_view Text;
    Placeholder Kind;
};

// Longer placeholders come before their own prefixes: at a "$" the first that matches wins,
// which gives the same tokens as searching each placeholder over the whole text in this order
// and blanking what was found (every placeholder holds one "$", at its start, so two matches
// never overlap).
constexpr std::array<PlaceholderText, 10> Placeholders = {{
    {"$YYYY", Placeholder::YYYY},
    {"$YY", Placeholder::YY},
    {"$NAME", Placeholder::NAME},
    {"$month", Placeholder::month},
    {"$Month", Placeholder::Month},
    {"$MONTH", Placeholder::MONTH},
    {"$MM", Placeholder::MM},
    {"$M", Placeholder::M},
    {"$DD", Placeholder::DD},
    {"$D", Placeholder::D},
}};

/// Calls `emit(token)` for each token of `expression`, in order, without allocating.
template <typename Emit>
void ForEachToken(std::string_view expression, Emit emit) {
    std::size_t literalStart = 0;
    std::size_t pos = expression.find('$');
    // A "$" that begins no placeholder stays in the pending literal run, because only pos moves on
    // and literalStart stays put; "$X$YY" gives the literal "$X" and then "$YY".
    while (pos != std::string_view::npos) {
        const std::string_view rest = expression.substr(pos);
        const PlaceholderText* found = nullptr;
        for (const PlaceholderText& candidate : Placeholders) {
            if (rest.starts_with(candidate.Text)) {
                found = &candidate;
                break;
            }
        }
        if (found == nullptr) {
            pos = expression.find('$', pos + 1);
            continue;
        }
        if (literalStart < pos) {
            emit(ExpressionToken{Placeholder::Literal,
                                 expression.substr(literalStart, pos - literalStart)});
        }
        emit(ExpressionToken{found->Kind, rest.substr(0, found->Text.size())});
        // Skipping past the whole placeholder text means its letters are never searched again, so
        // "$YYYYY" leaves "Y" as the start of the next literal.
        literalStart = pos + found->Text.size();
        pos = expression.find('$', literalStart);
    }
    // The trailing literal, if any; an empty expression emits no token at all.
    if (literalStart < expression.size()) {
        emit(ExpressionToken{Placeholder::Literal, expression.substr(literalStart)});
    }
}

/// Appends `value` as "%d", or as "%02d" when `twoDigits`.
void AppendNumber(std::string& out, int value, bool twoDigits) {
    // Only 0..9 get the leading zero, so -5 stays "-5" and 123 stays "123".
    if (twoDigits && value >= 0 && value < 10) {
        out.push_back('0');
    }
    // Sixteen bytes hold the sign and every digit of a 32-bit int.
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

enum class CaseForm { Lower, Capital, Upper };

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

/// Appends `name` in one of the three case forms, by Unicode case mapping.
void AppendCaseMapped(std::string& out, std::string_view name, CaseForm form) {
    // Case mapping per byte is exact for ASCII, so "march" in Capital form gives "March" here
    // without Qt.
    if (IsAscii(name)) {
        // Most names are plain Latin: map them without a round trip through UTF-16.
        const std::size_t start = out.size();
        for (const char c : name) {
            out.push_back(form == CaseForm::Upper ? platform::AsciiUpper(c)
                                                  : platform::AsciiLower(c));
        }
        // Every byte was lowered above, so only the first needs raising; an empty name appends
        // nothing and is left alone.
        if (form == CaseForm::Capital && start < out.size()) {
            out[start] = platform::AsciiUpper(out[start]);
        }
        return;
    }
    // Other names go through QString, whose toLower and toUpper use Unicode case mapping and
    // handle Cyrillic, such as "январь" becoming "ЯНВАРЬ".
    QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    switch (form) {
        case CaseForm::Lower:
            text = text.toLower();
            break;
        case CaseForm::Upper:
            text = text.toUpper();
            break;
        case CaseForm::Capital: {
            text = text.toLower();
            // The first character may be a surrogate pair, and its upper case may be longer.
            const qsizetype first =
                text.size() >= 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate() ? 2 : 1;
            // Lower case first, then only the first character raised, so "ЯНВАРЬ" and "январь"
            // both give "Январь".
            text = text.left(first).toUpper() + text.mid(first);
            break;
        }
    }
    const QByteArray bytes = text.toUtf8();
    out.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void AppendMonthName(std::string& out, int month, const MonthTable& monthNames, CaseForm form) {
    if (month < 1 || month > 12) {
        AppendNumber(out, month, false);
        return;
    }
    AppendCaseMapped(out, monthNames[static_cast<std::size_t>(month - 1)], form);
}

// Appends to the caller's string rather than returning one, so each level or new name is expanded
// in place after the text already built.
void AppendExpanded(std::string& out, std::string_view expression, int year, int month, int day,
                    std::string_view name, const MonthTable& monthNames) {
    ForEachToken(expression, [&](const ExpressionToken& token) {
        switch (token.Kind) {
            case Placeholder::Literal:
                out.append(token.Text);
                break;
            case Placeholder::YYYY:
                AppendNumber(out, year, false);
                break;
            case Placeholder::YY:
                // A year of 2005 gives "05"; a negative year leaves a negative remainder, which is
                // written unpadded.
                AppendNumber(out, year % 100, true);
                break;
            case Placeholder::NAME:
                out.append(name);
                break;
            case Placeholder::month:
                AppendMonthName(out, month, monthNames, CaseForm::Lower);
                break;
            case Placeholder::Month:
                AppendMonthName(out, month, monthNames, CaseForm::Capital);
                break;
            case Placeholder::MONTH:
                AppendMonthName(out, month, monthNames, CaseForm::Upper);
                break;
            case Placeholder::MM:
                AppendNumber(out, month, true);
                break;
            case Placeholder::M:
                AppendNumber(out, month, false);
                break;
            case Placeholder::DD:
                AppendNumber(out, day, true);
                break;
            case Placeholder::D:
                AppendNumber(out, day, false);
                break;
        }
    });
}

}  // namespace

std::vector<ExpressionToken> SplitExpression(std::string_view expression) {
    std::vector<ExpressionToken> tokens;
    ForEachToken(expression, [&](const ExpressionToken& token) { tokens.push_back(token); });
    return tokens;
}

std::string ExpandExpression(std::string_view expression, int year, int month, int day,
                             std::string_view name, const MonthTable& monthNames) {
    std::string out;
    // The reserve is a guess (the expression, the name, and room for numbers); a longer result
    // simply grows the string.
    out.reserve(expression.size() + name.size() + 16);
    AppendExpanded(out, expression, year, month, day, name, monthNames);
    return out;
}

std::string BuildLevelPath(const SettingsValues& values, int year, int month, int day) {
    const MonthTable& monthNames = MonthNames(values);
    std::string path(1, platform::Separator);
    for (const std::string& level : values.Levels) {
        // start marks where this level's text begins, so the backslash pass below touches only
        // what this level added. The empty name makes "$NAME" expand to nothing in a level.
        const std::size_t start = path.size();
        AppendExpanded(path, level, year, month, day, {}, monthNames);
        // The scan runs after expansion, so a backslash from literal text or from a placeholder's
        // value both become separators; "$YYYY\$MM" for March 2010 yields "2010\03" and then
        // "2010/03", giving "/2010/03/".
        for (std::size_t i = start; i < path.size(); ++i) {
            if (path[i] == '\\') {
                path[i] = platform::Separator;
            }
        }
        path.push_back(platform::Separator);
    }
    return path;
}

std::string BuildLevelPath(const Settings& settings, int year, int month, int day) {
    return BuildLevelPath(*settings.Snapshot(), year, month, day);
}

std::string BuildNewFileName(const SettingsValues& values, std::string_view path, int year,
                             int month, int day) {
    const std::string_view folder = platform::FolderPart(path);
    const std::string_view file = path.substr(folder.size());
    // The dot is searched in the file part only, so a dot in a folder name is not taken for the
    // extension. For "/a.b/photo.x.jpg", folder is "/a.b/", base "photo.x" and extension ".jpg".
    const std::size_t dot = file.rfind('.');
    const std::string_view base = dot == std::string_view::npos ? file : file.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view{} : file.substr(dot);

    std::string result;
    result.reserve(path.size() + values.RenameExpression.size() + 16);
    result.append(folder);
    // The expansion lands between the folder and the extension, with the old base name standing in
    // for "$NAME".
    AppendExpanded(result, values.RenameExpression, year, month, day, base, MonthNames(values));
    result.append(extension);
    return result;
}

std::string BuildNewFileName(const Settings& settings, std::string_view path, int year, int month,
                             int day) {
    return BuildNewFileName(*settings.Snapshot(), path, year, month, day);
}

}  // namespace tessavo
