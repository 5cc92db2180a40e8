#include "engine/FileCompare.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/FileSystem.h"

namespace tessavo {
namespace {

constexpr std::size_t CompareBlockSize = 256 * 1024;

int Sign(int value) {
    return (value > 0) - (value < 0);
}

}  // namespace

std::uint64_t FileSizeOf(const std::string& path) {
    platform::ReadOnlyFile file(path);
    if (!file.IsOpen()) {
        return 0;
    }
    return file.Size().value_or(UnknownFileSize);
}

int CompareFileContents(const std::string& pathA, const std::string& pathB) {
    platform::ReadOnlyFile a(pathA);
    platform::ReadOnlyFile b(pathB);
    bool failedA = !a.IsOpen();
    bool failedB = !b.IsOpen();

    if (!failedA && !failedB) {
        // One pair of buffers per thread for all its comparisons: a fresh pair per call would
        // be mapped and cleared for every file compared.
        thread_local const std::unique_ptr<char[]> buffers(new char[2 * CompareBlockSize]);
        char* const bufferA = buffers.get();
        char* const bufferB = buffers.get() + CompareBlockSize;
        for (std::uint64_t offset = 0;; offset += CompareBlockSize) {
            const std::int64_t gotA = a.ReadAt(bufferA, CompareBlockSize, offset);
            const std::int64_t gotB = b.ReadAt(bufferB, CompareBlockSize, offset);
            failedA = gotA < 0;
            failedB = gotB < 0;
            if (failedA || failedB) {
                break;
            }
            const auto common = static_cast<std::size_t>(std::min(gotA, gotB));
            if (const int c = std::memcmp(bufferA, bufferB, common); c != 0) {
                return Sign(c);
            }
            if (gotA != gotB) {
                return gotA < gotB ? -1 : 1;  // the shorter one is a proper prefix
            }
            if (static_cast<std::size_t>(gotA) < CompareBlockSize) {
                return 0;  // both ended together
            }
        }
    }
    if (failedA != failedB) {
        return failedA ? 1 : -1;
    }
    return Sign(pathA.compare(pathB));
}

}  // namespace tessavo
