#include "platform/WorkerThreads.h"

#include <pthread.h>

#include <string>

namespace tessavo::platform {
namespace {

// The longest thread name the system keeps, without its terminating zero.
constexpr std::size_t MaxNameLength = 15;

void Name(pthread_t thread, std::string_view name) {
    const std::string shortened(name.substr(0, MaxNameLength));
    ::pthread_setname_np(thread, shortened.c_str());
}

}  // namespace

void NameThisThread(std::string_view name) {
    Name(::pthread_self(), name);
}

void NameThread(std::thread& thread, std::string_view name) {
    Name(thread.native_handle(), name);
}

}  // namespace tessavo::platform
