#pragma once

// Conversions between UTF-8, the encoding of every text this program handles, and
// Windows-1251, the 8-bit code page of files written by the program on Russian Windows systems.

#include <optional>
#include <string>
#include <string_view>

namespace tessavo::platform {

/// True when `text` is well-formed UTF-8 (ASCII included).
bool IsValidUtf8(std::string_view text);

/// `text` (UTF-8) in Windows-1251, or nothing when it is not valid UTF-8 or holds a character
/// that Windows-1251 lacks.
std::optional<std::string> Utf8ToWindows1251(std::string_view text);

/// `text` (Windows-1251) in UTF-8. The one byte that Windows-1251 leaves undefined (0x98)
/// becomes U+FFFD. Never fails.
std::string Windows1251ToUtf8(std::string_view text);

}  // namespace tessavo::platform
