/*
 * Converts text between UTF-8 and Windows-1251 through iconv, with both directions sharing one
 * helper that converts into a growing buffer. Encoding to Windows-1251 is strict and gives no
 * value when any character cannot be converted. Decoding puts U+FFFD in place of each byte that
 * cannot be converted, and gives an empty string only when iconv cannot be opened or fails in
 * another way.
 */
#include "platform/TextEncoding.h"

#include <iconv.h>

#include <cerrno>

namespace tessavo::platform {
namespace {

constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";

/// `text` converted from the encoding `from` to `to` by iconv. When `lenient`, every byte that
/// cannot be converted becomes U+FFFD (meant for decoding to UTF-8); otherwise such a byte
/// fails the whole conversion.
std::optional<std::string> Recode(const char* to, const char* from, std::string_view text,
                                  bool lenient) {
    const iconv_t converter = ::iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    // The buffer starts at three bytes per input byte plus 16, so 10 input bytes start with 46.
    // E2BIG doubles it, and the loop resumes from `used`.
    std::string out(text.size() * 3 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    std::size_t used = 0;
    bool failed = false;
    while (inLeft > 0 && !failed) {
        char* next = out.data() + used;
        std::size_t outLeft = out.size() - used;
        const std::size_t result = ::iconv(converter, &in, &inLeft, &next, &outLeft);
        // `next` is recomputed on each pass because a resize may move the buffer.
        used = out.size() - outLeft;
        if (result != static_cast<std::size_t>(-1)) {
            continue;
        }
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
        } else if (lenient && (errno == EILSEQ || errno == EINVAL)) {
            out.replace(used, ReplacementCharacter.size(), ReplacementCharacter);
            used += ReplacementCharacter.size();
            if (out.size() - used < 16) {
                out.resize(out.size() * 2);
            }
            // The loop skips exactly one input byte and retries from the byte after it.
            ++in;
            --inLeft;
        } else {
            failed = true;
        }
    }
    ::iconv_close(converter);
    if (failed) {
        return std::nullopt;
    }
    out.resize(used);
    return out;
}

}  // namespace

std::optional<std::string> Utf8ToWindows1251(std::string_view text) {
    return Recode("CP1251", "UTF-8", text, false);
}

std::string Windows1251ToUtf8(std::string_view text) {
    return Recode("UTF-8", "CP1251", text, true).value_or(std::string());
}

}  // namespace tessavo::platform
