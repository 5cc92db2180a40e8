#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessavo {

/// An INI file held as its lines, so that writing a key changes that key's line and nothing
/// else: other keys, sections, comments, blank lines, unknown lines, a byte-order mark and the
/// line ends (LF or CR LF) stay byte for byte as they were.
///
/// Reading follows the usual INI rules: a section starts at a line "[name]"; a key line is
/// "key=value"; a line whose first non-blank character is ';' is a comment; lines before the
/// first section belong to none. Section and key names are compared without regard to ASCII
/// letter case, and the first line of a key counts. Values are taken raw, with only the blanks
/// (spaces, tabs) around them removed: quotes and backslashes are part of the value.
class IniFile {
public:
    /// An empty document.
    IniFile() = default;
    /// The document whose bytes are `text`.
    explicit IniFile(std::string_view text);

    /// Reads the file `path`. A missing file gives an empty document and true. A file that
    /// exists but cannot be read (a folder, no permission, unreasonably large) gives an empty
    /// document and false, with the reason in `error` when given.
    bool Load(const std::string& path, std::string* error = nullptr);

    /// The value of `key` in `section`, or nothing when the key is missing.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    /// The value of `key` in `section`, or `fallback` when the key is missing.
    std::string ReadString(std::string_view section, std::string_view key,
                           const std::string& fallback) const;
    /// The value of `key` as a decimal integer (optional sign), or `fallback` when the key is
    /// missing, empty, not an integer or out of range.
    int ReadInteger(std::string_view section, std::string_view key, int fallback) const;

    /// Sets `key` in `section` to `value`, written raw as "key=value". The key's line is
    /// replaced in place; a new key goes after the last line of its section, a new section at
    /// the end of the document. Returns false and changes nothing when `value` holds a line
    /// break, which a one-line value cannot store.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    /// Sets `key` in `section` to `value` in decimal.
    void WriteInteger(std::string_view section, std::string_view key, int value);

    /// The document's bytes.
    std::string Text() const;

    /// Writes the document to `path`, replacing the old file only once the new one is complete
    /// (see platform::ReplaceWholeFile). On failure the old file is untouched and `error` (when
    /// given) reads "Unable to write to <path>: <reason>".
    bool Save(const std::string& path, std::string* error = nullptr) const;

private:
    struct Line {
        std::string Content;  // without its line end
        std::string End;      // "\n", "\r\n", or empty for a last line without one
    };

    /// The index of the header line of `section`, or nothing.
    std::optional<std::size_t> FindSection(std::string_view section) const;
    /// The index of the first line of `key` in the section whose header is at `header`.
    std::optional<std::size_t> FindKey(std::size_t header, std::string_view key) const;
    /// The index just after the section whose header is at `header` (the next header or the
    /// end).
    std::size_t SectionEnd(std::size_t header) const;
    /// The line end that new lines get: the one the document already uses.
    std::string LineEnd() const;
    /// Inserts `content` as a new line at `index`, first ending the line before it if needed.
    void InsertLine(std::size_t index, std::string content);

    std::vector<Line> m_lines;
};

}  // namespace tessavo
