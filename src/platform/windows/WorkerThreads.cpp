#include "platform/WorkerThreads.h"

#include <pthread.h>

#include <string>
#include <system_error>

#include "platform/windows/WinFiles.h"

namespace tessavo::platform {
namespace {

// The same length as on other systems, so that a thread has one name everywhere.
constexpr std::size_t MaxNameLength = 15;

using SetThreadDescriptionCall = HRESULT(WINAPI*)(HANDLE, PCWSTR);

/// SetThreadDescription, which older systems lack: looked up once, null when missing.
SetThreadDescriptionCall SetDescription() {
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
    std::wstring wide(shortened.size(), L'\0');
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, shortened.data(), static_cast<int>(shortened.size()),
                              wide.data(), static_cast<int>(wide.size()));
    wide.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    describe(thread, wide.c_str());
}

}  // namespace

WorkerThreads& WorkerThreads::operator=(WorkerThreads&& other) noexcept {
    if (this != &other) {
        Join();
        m_threads = std::move(other.m_threads);
        other.m_threads.clear();
    }
    return *this;
}

std::size_t WorkerThreads::Start(std::string_view name, std::size_t count,
                                 const std::function<void()>& work) {
    std::size_t started = 0;
    for (; started < count; ++started) {
        try {
            m_threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
        Name(static_cast<HANDLE>(::pthread_gethandle(m_threads.back().native_handle())), name);
    }
    return started;
}

void WorkerThreads::Join() {
    for (std::thread& thread : m_threads) {
        if (thread.joinable()) {
            thread.join();
        }
    }
    m_threads.clear();
}

void NameThisThread(std::string_view name) {
    Name(::GetCurrentThread(), name);
}

}  // namespace tessavo::platform
