#pragma once

// The small text rules the program applies in many places, each named for what it does: which
// characters a trim takes away, what makes a text blank, how a path or a stored text becomes a
// Qt string and back. Byte texts are UTF-8 unless a name says they are paths.

#include <QString>
#include <QUrl>

#include <string>
#include <string_view>

namespace tessavo::platform {

// --- Trimming and blanks (byte texts; each returns a view into its argument) -----------------

/// `text` without the spaces (' ' only) at its start and end.
std::string_view TrimSpaces(std::string_view text);
/// `text` without the spaces and tabs at its start and end.
std::string_view TrimSpacesAndTabs(std::string_view text);
/// `text` without the bytes 0x00 to 0x20 (controls and space) at its start and end.
std::string_view TrimSpaceAndControls(std::string_view text);
/// `text` without the bytes 0x00 to 0x20 and 0x7F (every ASCII control, and space) at its start
/// and end.
std::string_view TrimSpaceControlsAndDelete(std::string_view text);
/// True when `text` is empty or holds only spaces (' ').
bool IsOnlySpaces(std::string_view text);

/// The same trims and test for Qt strings: characters U+0000 to U+0020.
QString TrimSpaceAndControls(const QString& text);
bool IsOnlySpaceAndControls(const QString& text);

// --- ASCII case ------------------------------------------------------------------------------

/// `c` in lower (upper) case when it is an ASCII letter; any other byte as it is.
char AsciiLower(char c);
char AsciiUpper(char c);
/// True when `a` and `b` are equal but for the case of ASCII letters.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

// --- Between byte texts and Qt strings --------------------------------------------------------

/// `bytes`, a path in the file system's encoding, as a Qt string, and back: no byte of a name
/// is lost, whatever its encoding.
QString PathFromBytes(const std::string& bytes);
std::string PathToBytes(const QString& text);
/// A file:// URL for a local path given as bytes; every byte survives, whatever its encoding.
/// A relative path is taken from the working folder.
QUrl LocalFileUrl(std::string path);

/// A stored or shown text (UTF-8) as a Qt string, and back.
QString FromUtf8(const std::string& text);
std::string ToUtf8(const QString& text);

}  // namespace tessavo::platform
