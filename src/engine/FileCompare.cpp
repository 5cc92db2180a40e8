#include "engine/FileCompare.h"

#include <algorithm>
#include <cstring>
#include <vector>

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
        std::vector<char> bufferA(CompareBlockSize);
        std::vector<char> bufferB(CompareBlockSize);
        for (std::uint64_t offset = 0;; offset += CompareBlockSize) {
            const std::int64_t gotA = a.ReadAt(bufferA.data(), CompareBlockSize, offset);
            const std::int64_t gotB = b.ReadAt(bufferB.data(), CompareBlockSize, offset);
            failedA = gotA < 0;
            failedB = gotB < 0;
            if (failedA || failedB) {
                break;
            }
            const auto common = static_cast<std::size_t>(std::min(gotA, gotB));
            if (const int c = std::memcmp(bufferA.data(), bufferB.data(), common); c != 0) {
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
