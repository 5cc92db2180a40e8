#include "platform/WholeFile.h"

// Reading, the same on every system (through ReadOnlyFile); each system replaces in its own way.

#include <cerrno>

#include "platform/FileSystem.h"

namespace tessavo::platform {

ReadResult ReadWholeFile(const std::string& path, std::string& content, std::string* error,
                         std::uint64_t sizeLimit) {
    content.clear();
    auto result = [&](ReadResult what, int code) {
        if (error) {
            *error = ErrorText(code);
        }
        return what;
    };
    FileStatus st;
    if (!StatPath(path, st)) {
        const int code = path.empty() ? ENOENT : errno;
        // A path below a regular file names nothing, like a missing one.
        return result(code == ENOENT || code == ENOTDIR ? ReadResult::Missing : ReadResult::Failed,
                      code);
    }
    if (st.IsFolder()) {
        return result(ReadResult::Failed, EISDIR);
    }
    ReadOnlyFile file;
    if (!file.Open(path)) {
        return result(ReadResult::Failed, st.IsRegular() ? errno : EINVAL);
    }
    // Read to the end rather than trust the size, which may change under us.
    constexpr std::size_t Chunk = 64 * 1024;
    for (;;) {
        const std::size_t had = content.size();
        if (had > sizeLimit) {
            content.clear();
            return result(ReadResult::Failed, EFBIG);
        }
        content.resize(had + Chunk);
        const std::int64_t n = file.ReadAt(content.data() + had, Chunk, had);
        if (n < 0) {
            const int code = errno;
            content.clear();
            return result(ReadResult::Failed, code);
        }
        content.resize(had + static_cast<std::size_t>(n));
        if (static_cast<std::size_t>(n) < Chunk) {
            break;
        }
    }
    if (content.size() > sizeLimit) {
        content.clear();
        return result(ReadResult::Failed, EFBIG);
    }
    return ReadResult::Read;
}

}  // namespace tessavo::platform
