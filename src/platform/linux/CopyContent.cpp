#include "platform/linux/CopyContent.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/FileSystem.h"

namespace tessavo::platform {
namespace {

constexpr std::uint64_t CopyChunk = 64 * 1024 * 1024;
constexpr std::size_t FallbackBuffer = 1024 * 1024;

bool Fail(std::string* error, const char* what, int code) {
    if (error) {
        *error = std::string(what) + ": " + ErrorText(code);
    }
    return false;
}

/// The file systems found unable to share blocks (reflink) in this process, so that the attempt
/// is made once per file system rather than once per file.
class NoReflinkDevices {
public:
    bool Contains(std::uint64_t device) const {
        const std::lock_guard lock(m_mutex);
        return std::find(m_devices.begin(), m_devices.end(), device) != m_devices.end();
    }
    void Add(std::uint64_t device) {
        const std::lock_guard lock(m_mutex);
        if (m_devices.size() < MaxDevices &&
            std::find(m_devices.begin(), m_devices.end(), device) == m_devices.end()) {
            m_devices.push_back(device);
        }
    }

private:
    static constexpr std::size_t MaxDevices = 64;
    mutable std::mutex m_mutex;
    std::vector<std::uint64_t> m_devices;
};

NoReflinkDevices& NoReflink() {
    static NoReflinkDevices devices;
    return devices;
}

enum class RangeCopy { Done, Failed, Unsupported };

/// Copies bytes [`from`, `to`) of `in` to the same offsets of `out` with copy_file_range;
/// `to` 0 means up to where the kernel says the file ends. Unsupported when the kernel cannot
/// copy between these files and nothing was copied yet.
RangeCopy KernelCopy(int in, int out, std::uint64_t from, std::uint64_t to, std::string* error) {
    auto inOffset = static_cast<off_t>(from);
    auto outOffset = static_cast<off_t>(from);
    for (;;) {
        const auto at = static_cast<std::uint64_t>(inOffset);
        if (to > 0 && at >= to) {
            return RangeCopy::Done;
        }
        const std::uint64_t chunk = to > 0 ? std::min(CopyChunk, to - at) : CopyChunk;
        const ssize_t n =
            ::copy_file_range(in, &inOffset, out, &outOffset, static_cast<std::size_t>(chunk), 0);
        if (n == 0) {
            return RangeCopy::Done;
        }
        if (n > 0 || errno == EINTR) {
            continue;
        }
        if (at == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                        errno == EOPNOTSUPP || errno == EBADF)) {
            return RangeCopy::Unsupported;
        }
        Fail(error, "copy", errno);
        return RangeCopy::Failed;
    }
}

/// Copies bytes [`from`, `to`) of `in` to the same offsets of `out` with reads and writes; `to`
/// 0 means up to the end of the file.
bool BufferCopy(int in, int out, std::uint64_t from, std::uint64_t to, std::string* error) {
    std::vector<char> buffer(FallbackBuffer);
    auto offset = static_cast<off_t>(from);
    for (;;) {
        std::size_t want = buffer.size();
        if (to > 0) {
            const auto at = static_cast<std::uint64_t>(offset);
            if (at >= to) {
                return true;
            }
            want = static_cast<std::size_t>(std::min<std::uint64_t>(want, to - at));
        }
        const ssize_t got = ::pread(in, buffer.data(), want, offset);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail(error, "read", errno);
        }
        if (got == 0) {
            return true;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::pwrite(out, buffer.data() + done,
                                         static_cast<std::size_t>(got - done), offset + done);
            if (put < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return Fail(error, "write", errno);
            }
            done += put;
        }
        offset += got;
    }
}

/// Copies bytes [`from`, `to`) by the kernel where it can, else by reads and writes.
bool CopyRange(int in, int out, std::uint64_t from, std::uint64_t to, bool& kernel,
               std::string* error) {
    if (kernel) {
        switch (KernelCopy(in, out, from, to, error)) {
            case RangeCopy::Done:
                return true;
            case RangeCopy::Failed:
                return false;
            case RangeCopy::Unsupported:
                kernel = false;
                break;
        }
    }
    return BufferCopy(in, out, from, to, error);
}

/// Copies only the data regions of `in` below `size` and sets the size of `out` to `size`, so
/// that the holes stay holes. False with `unsupported` set when the file system cannot tell
/// where its data lies (nothing is written then).
bool CopyData(int in, int out, std::uint64_t size, bool& unsupported, std::string* error) {
    bool kernel = true;
    std::uint64_t offset = 0;
    while (offset < size) {
        const off_t data = ::lseek(in, static_cast<off_t>(offset), SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) {
                break;  // only a hole up to the end
            }
            unsupported = offset == 0 && errno == EINVAL;
            return Fail(error, "read", errno);
        }
        if (static_cast<std::uint64_t>(data) >= size) {
            break;
        }
        off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0) {
            return Fail(error, "read", errno);
        }
        const std::uint64_t end = std::min<std::uint64_t>(static_cast<std::uint64_t>(hole), size);
        if (!CopyRange(in, out, static_cast<std::uint64_t>(data), end, kernel, error)) {
            return false;
        }
        offset = end;
    }
    if (::ftruncate(out, static_cast<off_t>(size)) != 0) {
        return Fail(error, "write", errno);
    }
    return true;
}

}  // namespace

bool CopyContent(int in, int out, const FileStatus& source, std::string* error) {
    if (!NoReflink().Contains(source.Device)) {
        if (::ioctl(out, FICLONE, in) == 0) {
            return true;
        }
        // The source's file system cannot share blocks at all: two different file systems
        // would have given EXDEV before these.
        if (errno == EOPNOTSUPP || errno == ENOTTY || errno == ENOSYS) {
            NoReflink().Add(source.Device);
        }
    }
    const std::uint64_t size = source.Size;
    // Fewer blocks than the size needs: the file has holes worth keeping.
    if (size > 0 && source.AllocatedBytes < size) {
        bool unsupported = false;
        if (CopyData(in, out, size, unsupported, error)) {
            return true;
        }
        if (!unsupported) {
            return false;
        }
    }
    // A file reported empty (as some virtual files are) is read until the kernel says it ends.
    bool kernel = true;
    return CopyRange(in, out, 0, size, kernel, error);
}

}  // namespace tessavo::platform
