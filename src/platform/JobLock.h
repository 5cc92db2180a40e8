#pragma once

// One job at a time in a result folder: an advisory lock on a file in it, held for the job.

#include <cstdint>
#include <functional>
#include <string>

namespace tessavo::platform {

/// The name of the lock file a job keeps in its result folder while it runs. The job removes it
/// before it lets go; one left by a killed job is taken over by the next.
inline constexpr const char* LockFileName = ".tessavo.lock";

/// The exclusive lock (flock, or LockFileEx on Windows) of a result folder, held from Take until
/// Release or destruction.
class ResultFolderLock {
public:
    enum class State {
        /// This job holds the folder.
        Held,
        /// Another job holds it.
        Busy,
        /// No lock can be had here (the folder cannot be written, the file system has no locks):
        /// the job goes on without one.
        Unavailable,
    };

    ResultFolderLock() = default;
    ResultFolderLock(const ResultFolderLock&) = delete;
    ResultFolderLock& operator=(const ResultFolderLock&) = delete;
    ~ResultFolderLock() { Release(); }

    /// Takes the lock of `folder` if no other job holds it. `error` (when given) says why for
    /// Unavailable.
    State TryTake(const std::string& folder, std::string* error = nullptr);
    /// Takes the lock of `folder`, waiting for the job that holds it for as long as
    /// `keepWaiting` (asked a few times a second) says so; Busy when it gave up.
    State Take(const std::string& folder, const std::function<bool()>& keepWaiting,
               std::string* error = nullptr);
    bool Held() const { return m_fd >= 0; }
    void Release();

    /// The lock file held (device and inode), to tell it from another job's.
    std::uint64_t Device() const { return m_device; }
    std::uint64_t Inode() const { return m_inode; }

private:
    int m_fd = -1;
    std::string m_path;
    std::uint64_t m_device = 0;
    std::uint64_t m_inode = 0;
};

/// Whether a job other than the one holding `own` may be writing into `folder`: true when a
/// lock file in `folder` or in a folder above it is held by someone else, and whenever `own`
/// is not held (without a lock of its own a job cannot know).
bool OtherJobMayWriteIn(const std::string& folder, const ResultFolderLock& own);

}  // namespace tessavo::platform
