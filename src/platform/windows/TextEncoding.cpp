#include "platform/TextEncoding.h"

#include "platform/windows/WinFiles.h"

namespace tessavo::platform {
namespace {

constexpr UINT Windows1251 = 1251;

// The one byte Windows-1251 leaves undefined; the system maps it to U+0098 all the same.
constexpr unsigned char UndefinedByte = 0x98;
constexpr wchar_t Replacement = 0xFFFD;

}  // namespace

std::optional<std::string> Utf8ToWindows1251(std::string_view text) {
    if (text.empty()) {
        return std::string();
    }
    if (!IsValidUtf8(text)) {
        return std::nullopt;
    }
    const int size = static_cast<int>(text.size());
    const int length =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
    if (wide.find(static_cast<wchar_t>(UndefinedByte)) != std::wstring::npos) {
        return std::nullopt;  // U+0098 has no place in Windows-1251, whatever the system says
    }
    // No best fit: a character the code page lacks fails the text instead of becoming a
    // look-alike ("é" is not "e").
    BOOL lacking = FALSE;
    const int bytes = ::WideCharToMultiByte(Windows1251, WC_NO_BEST_FIT_CHARS, wide.data(), length,
                                            nullptr, 0, nullptr, &lacking);
    if (bytes <= 0 || lacking) {
        return std::nullopt;
    }
    std::string out(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(Windows1251, WC_NO_BEST_FIT_CHARS, wide.data(), length, out.data(), bytes,
                          nullptr, &lacking);
    if (lacking) {
        return std::nullopt;
    }
    return out;
}

std::string Windows1251ToUtf8(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    // One character per byte, so that each byte's character sits at the byte's position.
    std::wstring wide(text.size(), L'\0');
    if (::MultiByteToWideChar(Windows1251, 0, text.data(), size, wide.data(), size) != size) {
        return {};
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) == UndefinedByte) {
            wide[i] = Replacement;
        }
    }
    return windows::Utf8(wide);
}

}  // namespace tessavo::platform
