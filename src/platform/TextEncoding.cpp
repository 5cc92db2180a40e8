#include "platform/TextEncoding.h"

// The UTF-8 check, the same on every system; the code page conversions are each system's.

#include <QStringDecoder>

namespace tessavo::platform {

bool IsValidUtf8(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            // Qt's decoder is strict (no overlong forms, surrogates or code points beyond
            // U+10FFFF), where iconv lets some of these through.
            QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
            const QString decoded = decoder.decode(QByteArrayView(text.data(), text.size()));
            return !decoder.hasError();
        }
    }
    return true;
}

}  // namespace tessavo::platform
