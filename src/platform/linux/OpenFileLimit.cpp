#include "platform/OpenFileLimit.h"

#include <sys/resource.h>

#include <algorithm>

namespace tessavo::platform {

std::optional<std::size_t> OpenFileLimit() {
    // The soft limit is raised towards the hard one once, so that a job can keep many files
    // open while it reads them.
    static const std::optional<std::size_t> limit = []() -> std::optional<std::size_t> {
        rlimit files{};
        if (::getrlimit(RLIMIT_NOFILE, &files) != 0) {
            return std::nullopt;
        }
        if (files.rlim_cur < files.rlim_max) {
            rlimit raised = files;
            raised.rlim_cur = std::min<rlim_t>(files.rlim_max, 65536);
            if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) {
                files = raised;
            }
        }
        return static_cast<std::size_t>(files.rlim_cur);
    }();
    return limit;
}

}  // namespace tessavo::platform
