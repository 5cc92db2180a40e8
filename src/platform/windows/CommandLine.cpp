#include "platform/CommandLine.h"

#include "platform/windows/WinFiles.h"

#include <shellapi.h>

namespace tessavo::platform {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    if (argc < 1 || argv == nullptr) {
        return arguments;
    }
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide != nullptr && count == argc) {
        for (int i = 1; i < count; ++i) {
            arguments.push_back(windows::Utf8(wide[i]));
        }
    } else {
        // argv was changed (a library took its own options out of it): what is left of it, from
        // the 8-bit code page.
        for (int i = 1; i < argc; ++i) {
            const int length = ::MultiByteToWideChar(CP_ACP, 0, argv[i], -1, nullptr, 0);
            std::wstring text(length > 0 ? static_cast<std::size_t>(length) : 0, L'\0');
            ::MultiByteToWideChar(CP_ACP, 0, argv[i], -1, text.data(), length);
            if (!text.empty()) {
                text.pop_back();  // the terminating zero
            }
            arguments.push_back(windows::Utf8(text));
        }
    }
    ::LocalFree(wide);
    return arguments;
}

}  // namespace tessavo::platform
