/*
 * Keeps an INI document as the Line records that the constructor splits from its bytes, each
 * holding its content and its own line end. Nothing is parsed ahead of time: every lookup runs
 * Interpret over the lines again, so the lines are the only state. Writes edit, insert or append
 * single lines, and Text joins content and end again, so an unchanged document comes back byte for
 * byte.
 */
#include "settings/IniFile.h"

#include <algorithm>
#include <charconv>

#include "platform/TextRules.h"
#include "platform/WholeFile.h"

namespace tessavo {
namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

/// What one line of the file is.
struct LineMeaning {
    enum class Kind { Other, Section, Key };
    Kind What = Kind::Other;
    std::string_view Name;   // the section's or the key's name
    std::string_view Value;  // the key's value
};

// The returned views point into `content`, so they stay valid only as long as that line's string
// does. For example "  [ Paths ] x" is section "Paths", "[Paths" with no ']' is Other, "=x" is
// Other because its name is empty, and "a = b = c" is key "a" with value "b = c".
LineMeaning Interpret(std::string_view content, bool firstLine) {
    if (firstLine && content.starts_with(ByteOrderMark)) {
        content.remove_prefix(ByteOrderMark.size());
    }
    const std::string_view text = platform::TrimSpacesAndTabs(content);
    LineMeaning meaning;
    if (text.empty() || text.front() == ';') {
        return meaning;
    }
    if (text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close != std::string_view::npos) {
            meaning.What = LineMeaning::Kind::Section;
            // Anything after the first ']' is ignored.
            meaning.Name = platform::TrimSpacesAndTabs(text.substr(1, close - 1));
        }
        return meaning;
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        return meaning;
    }
    const std::string_view name = platform::TrimSpacesAndTabs(text.substr(0, equals));
    if (name.empty()) {
        return meaning;
    }
    meaning.What = LineMeaning::Kind::Key;
    meaning.Name = name;
    meaning.Value = platform::TrimSpacesAndTabs(text.substr(equals + 1));
    return meaning;
}

}  // namespace

// Splits on '\n' and moves a '\r' just before it into End. "a\r\nb" gives {"a","\r\n"},{"b",""}.
// Text ending in '\n' adds no empty last line, because the loop stops once the text is used up.
IniFile::IniFile(std::string_view text) {
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        if (newline == std::string_view::npos) {
            m_lines.push_back({std::string(text), {}});
            break;
        }
        std::string_view content = text.substr(0, newline);
        std::string end = "\n";
        if (content.ends_with('\r')) {
            content.remove_suffix(1);
            end = "\r\n";
        }
        m_lines.push_back({std::string(content), std::move(end)});
        text.remove_prefix(newline + 1);
    }
}

bool IniFile::Load(const std::string& path, std::string* error) {
    std::string content;
    std::string reason;
    const platform::ReadResult result = platform::ReadWholeFile(path, content, &reason);
    *this = IniFile(content);
    if (result == platform::ReadResult::Failed) {
        if (error) {
            *error = reason;
        }
        return false;
    }
    return true;
}

// Only the first header with a matching name counts; a later header of the same name is never
// found.
std::optional<std::size_t> IniFile::FindSection(std::string_view section) const {
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const LineMeaning meaning = Interpret(m_lines[i].Content, i == 0);
        if (meaning.What == LineMeaning::Kind::Section &&
            platform::EqualIgnoringAsciiCase(meaning.Name, section)) {
            return i;
        }
    }
    return std::nullopt;
}

std::size_t IniFile::SectionEnd(std::size_t header) const {
    for (std::size_t i = header + 1; i < m_lines.size(); ++i) {
        if (Interpret(m_lines[i].Content, false).What == LineMeaning::Kind::Section) {
            return i;
        }
    }
    return m_lines.size();
}

// Searches only within the section, and the first matching line wins.
std::optional<std::size_t> IniFile::FindKey(std::size_t header, std::string_view key) const {
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        const LineMeaning meaning = Interpret(m_lines[i].Content, false);
        if (meaning.What == LineMeaning::Kind::Key &&
            platform::EqualIgnoringAsciiCase(meaning.Name, key)) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const {
    const std::optional<std::size_t> header = FindSection(section);
    if (!header) {
        return std::nullopt;
    }
    const std::optional<std::size_t> line = FindKey(*header, key);
    if (!line) {
        return std::nullopt;
    }
    return std::string(Interpret(m_lines[*line].Content, false).Value);
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                const std::string& fallback) const {
    return Value(section, key).value_or(fallback);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int fallback) const {
    const std::optional<std::string> value = Value(section, key);
    if (!value) {
        return fallback;
    }
    std::string_view digits = *value;
    // from_chars takes '-' but not '+', so '+' is removed here; "+-5" is refused, because
    // from_chars would then accept "-5". "+42" gives 42.
    if (digits.starts_with('+')) {
        digits.remove_prefix(1);
        if (digits.starts_with('-')) {
            return fallback;
        }
    }
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // The whole value must be read: "12abc", "" and values out of the int range give the fallback.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
        return fallback;
    }
    return number;
}

// A CR LF document therefore gets CR LF lines; a document with no line end yet gets "\n".
std::string IniFile::LineEnd() const {
    for (const Line& line : m_lines) {
        if (!line.End.empty()) {
            return line.End;
        }
    }
    return "\n";
}

void IniFile::InsertLine(std::size_t index, std::string content) {
    const std::string end = LineEnd();
    // A last line with no end would otherwise run into the inserted line. The inserted line always
    // gets an end.
    if (index > 0 && m_lines[index - 1].End.empty()) {
        m_lines[index - 1].End = end;
    }
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(index),
                   Line{std::move(content), end});
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    // A line break would split the value into extra lines when the file is read back.
    if (value.find_first_of("\r\n") != std::string_view::npos) {
        return false;
    }
    // The key is written as the caller spells it, so replacing a key whose case differs changes
    // its spelling in the file.
    std::string content = std::string(key) + "=" + std::string(value);
    const std::optional<std::size_t> header = FindSection(section);
    if (!header) {
        InsertLine(m_lines.size(), "[" + std::string(section) + "]");
        InsertLine(m_lines.size(), std::move(content));
        return true;
    }
    if (const std::optional<std::size_t> line = FindKey(*header, key)) {
        m_lines[*line].Content = std::move(content);
        return true;
    }
    // After the section's last non-blank line, so that blank lines before the next section stay
    // where they are.
    std::size_t index = SectionEnd(*header);
    // Example: header at 3, "a=1" at 4, a blank line at 5, "[next]" at 6. SectionEnd gives 6, and
    // the loop stops at 5, so the new key lands before the blank line. The loop never goes past
    // header + 1.
    while (index > *header + 1 && platform::TrimSpacesAndTabs(m_lines[index - 1].Content).empty()) {
        --index;
    }
    InsertLine(index, std::move(content));
    return true;
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    // The decimal text has no line break, so WriteString cannot refuse it.
    WriteString(section, key, std::to_string(value));
}

std::string IniFile::Text() const {
    std::string text;
    for (const Line& line : m_lines) {
        text += line.Content;
        text += line.End;
    }
    return text;
}

bool IniFile::Save(const std::string& path, std::string* error) const {
    std::string reason;
    // Unlike Load, which passes the reason on bare, the message here names the path.
    if (platform::ReplaceWholeFile(path, Text(), &reason)) {
        return true;
    }
    if (error) {
        *error = "Unable to write to " + path + ": " + reason;
    }
    return false;
}

}  // namespace tessavo
