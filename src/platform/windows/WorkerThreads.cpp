/*
 * Gives threads a name that debuggers and profilers show, through SetThreadDescription, which is
 * looked up in kernel32 at run time, so on a system without it naming silently does nothing. Both
 * public calls go through Name, which cuts the UTF-8 name to 15 bytes and converts it to UTF-16.
 */
#include "platform/WorkerThreads.h"

#include <pthread.h>

#include <string>

#include "platform/windows/WinFiles.h"

namespace tessavo::platform {
namespace {

// The same length as on other systems, so that a thread has one name everywhere.
constexpr std::size_t MaxNameLength = 15;

using SetThreadDescriptionCall = HRESULT(WINAPI*)(HANDLE, PCWSTR);

/// SetThreadDescription, which older systems lack: looked up once, null when missing.
SetThreadDescriptionCall SetDescription() {
    // A function-local static, so the lookup runs once, even when several threads name themselves
    // at the same time.
    static const auto call = [] {
        const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
        return kernel == nullptr
                   ? nullptr
                   : reinterpret_cast<SetThreadDescriptionCall>(reinterpret_cast<void (*)()>(
                         ::GetProcAddress(kernel, "SetThreadDescription")));
    }();
    return call;
}

void Name(HANDLE thread, std::string_view name) {
    const SetThreadDescriptionCall describe = SetDescription();
    if (describe == nullptr || thread == nullptr) {
        return;
    }
    const std::string shortened(name.substr(0, MaxNameLength));
    // Each UTF-8 byte yields at most one UTF-16 unit, so a buffer of one unit per byte is always
    // big enough.
    std::wstring wide(shortened.size(), L'\0');
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, shortened.data(), static_cast<int>(shortened.size()),
                              wide.data(), static_cast<int>(wide.size()));
    // A failed conversion returns 0 and leaves an empty name rather than a buffer of zeros.
    wide.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    describe(thread, wide.c_str());
}

}  // namespace

void NameThisThread(std::string_view name) {
    // GetCurrentThread gives a pseudo-handle that needs no closing.
    Name(::GetCurrentThread(), name);
}

void NameThread(std::thread& thread, std::string_view name) {
    // The std::thread's native handle is a pthread handle, which pthread_gethandle turns into the
    // Win32 HANDLE that SetThreadDescription needs.
    Name(static_cast<HANDLE>(::pthread_gethandle(thread.native_handle())), name);
}

}  // namespace tessavo::platform
