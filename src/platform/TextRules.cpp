/*
 * Byte-text trims built from one template that is given a predicate, Qt-string versions of the
 * same trims, and ASCII-only case rules. The conversions between paths, UTF-8 texts and Qt strings
 * differ by system: on Windows a path is UTF-8 and URLs keep the drive colon, elsewhere paths go
 * through Qt's file name encoding.
 */
#include "platform/TextRules.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <algorithm>

#include "platform/FileSystem.h"

namespace tessavo::platform {
namespace {

// Strips from the front, then from the back; an all-trimmed text ends empty after the first loop.
// Each byte is passed as unsigned char so that UTF-8 bytes stay 128 to 255: as a signed char, 0xC3
// would be -61 and pass the `c <= 0x20` test.
template <typename IsTrimmed>
std::string_view Trim(std::string_view text, IsTrimmed isTrimmed) {
    while (!text.empty() && isTrimmed(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isTrimmed(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

bool IsSpaceOrControl(QChar c) {
    // unicode() is unsigned, so only U+0000 to U+0020 match; non-ASCII spaces are kept.
    return c.unicode() <= 0x20;
}

}  // namespace

std::string_view TrimSpaces(std::string_view text) {
    return Trim(text, [](unsigned char c) { return c == ' '; });
}

std::string_view TrimSpacesAndTabs(std::string_view text) {
    return Trim(text, [](unsigned char c) { return c == ' ' || c == '\t'; });
}

std::string_view TrimSpaceAndControls(std::string_view text) {
    return Trim(text, [](unsigned char c) { return c <= 0x20; });
}

std::string_view TrimSpaceControlsAndDelete(std::string_view text) {
    return Trim(text, [](unsigned char c) { return c <= 0x20 || c == 0x7F; });
}

bool IsOnlySpaces(std::string_view text) {
    // An empty text has no non-space character, so it counts as blank too.
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// Finds the bounds by index and copies once with mid; when every character is blank, begin reaches
// end and the result is empty.
QString TrimSpaceAndControls(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsSpaceOrControl(text[begin])) {
        ++begin;
    }
    while (end > begin && IsSpaceOrControl(text[end - 1])) {
        --end;
    }
    return text.mid(begin, end - begin);
}

bool IsOnlySpaceAndControls(const QString& text) {
    // std::all_of is true for an empty string.
    return std::all_of(text.begin(), text.end(), IsSpaceOrControl);
}

char AsciiLower(char c) {
    // Compares bytes directly, so the result does not depend on the locale, and UTF-8 bytes pass
    // through unchanged.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // The four-iterator form of std::equal returns false when the lengths differ, e.g. "ab"
    // against "ABC".
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

#ifdef _WIN32
// Paths are UTF-8 inside the program on Windows, with '/' between components: the system's
// names are UTF-16, and QFile::encodeName would give the 8-bit code page.

QString PathFromBytes(const std::string& bytes) {
    return QString::fromUtf8(bytes);
}

std::string PathToBytes(const QString& text) {
    return ProgramPath(text.toUtf8().toStdString());
}

QUrl LocalFileUrl(std::string path) {
    // A relative path is first resolved against the current folder, turned into program bytes.
    path = ResolvePath(PathToBytes(QDir::currentPath()), path);
    // "C:/x" is file:///C:/x, a share's "//server/share/x" is file://server/share/x.
    const QByteArray encoded = QByteArray::fromStdString(path).toPercentEncoding("/:");
    return QUrl::fromEncoded((path.starts_with("//") ? "file:" : "file:///") + encoded);
}
#else
QString PathFromBytes(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

std::string PathToBytes(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

QUrl LocalFileUrl(std::string path) {
    path = ResolvePath(PathToBytes(QDir::currentPath()), path);
    return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
}
#endif

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text);
}

std::string ToUtf8(const QString& text) {
    return text.toUtf8().toStdString();
}

}  // namespace tessavo::platform
