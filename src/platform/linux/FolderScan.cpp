#include "platform/FolderScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <set>
#include <utility>

#include "platform/FileSystem.h"

namespace tessavo::platform {
namespace {

// How many folders a scan keeps open at once. Deeper trees reopen a folder from its nearest open
// ancestor when the scan comes back to it, so depth never runs into the descriptor limit.
constexpr std::size_t MaxOpenFolders = 16;

constexpr const char* ChangedReason = "the folder was replaced while it was being read";

using FolderId = std::pair<dev_t, ino_t>;

struct CloseDir {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, CloseDir>;

/// A folder on the way down from the top: its subfolders still to visit and, while it is among
/// the deepest few, its open handle.
struct Frame {
    std::string Path;
    std::string Name;  // within its parent; empty for the top folder
    FolderId Id{};
    DirHandle Handle;
    std::vector<std::string> Subfolders;
    std::size_t Next = 0;
};

class Scanner {
public:
    Scanner(std::vector<std::string>& found, std::vector<ScanFailure>* failures)
        : m_found(found), m_failures(failures) {}

    void Run(int topFd, const std::string& top) {
        Frame frame{top, {}, {}, {}, {}, 0};
        if (!Enter(topFd, frame)) {
            return;
        }
        m_stack.push_back(std::move(frame));
        while (!m_stack.empty()) {
            Frame& current = m_stack.back();
            if (current.Next == current.Subfolders.size()) {
                Close(current);
                m_stack.pop_back();
                continue;
            }
            const std::string name = current.Subfolders[current.Next++];
            DIR* parent = Reopen(m_stack.size() - 1);
            if (parent == nullptr) {
                continue;
            }
            Frame child{JoinPath(current.Path, name), name, {}, {}, {}, 0};
            const int fd =
                ::openat(::dirfd(parent), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) {
                Fail(child.Path, ErrorText(errno));
                continue;
            }
            if (Enter(fd, child)) {
                m_stack.push_back(std::move(child));
                LimitOpen();
            }
        }
    }

    void Fail(const std::string& path, std::string reason) {
        if (m_failures != nullptr) {
            m_failures->push_back({path, std::move(reason)});
        }
    }

private:
    /// Takes the open folder `fd` (owned) as `frame`: lists it, hands its files to `found` and
    /// keeps its subfolders for later. False when it was already scanned or cannot be listed.
    bool Enter(int fd, Frame& frame) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            Fail(frame.Path, ErrorText(errno));
            ::close(fd);
            return false;
        }
        frame.Id = {st.st_dev, st.st_ino};
        if (!m_visited.insert(frame.Id).second) {
            ::close(fd);
            return false;
        }
        DirHandle dir(::fdopendir(fd));
        if (!dir) {
            Fail(frame.Path, ErrorText(errno));
            ::close(fd);
            return false;
        }
        std::vector<std::pair<std::string, bool>> entries;  // name, is a folder
        for (;;) {
            errno = 0;
            const dirent* e = ::readdir(dir.get());
            if (e == nullptr) {
                if (errno != 0) {
                    // What was listed before the error is still scanned.
                    Fail(frame.Path, ErrorText(errno));
                }
                break;
            }
            const std::string_view name = e->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            bool isFolder = e->d_type == DT_DIR;
            if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
                struct stat target {};
                isFolder = ::fstatat(::dirfd(dir.get()), e->d_name, &target, 0) == 0 &&
                           S_ISDIR(target.st_mode);
            }
            entries.emplace_back(std::string(name), isFolder);
        }
        std::sort(entries.begin(), entries.end());
        for (auto& [name, isFolder] : entries) {
            if (isFolder) {
                frame.Subfolders.push_back(std::move(name));
            } else {
                m_found.push_back(JoinPath(frame.Path, name));
            }
        }
        frame.Handle = std::move(dir);
        ++m_open;
        return true;
    }

    void Close(Frame& frame) {
        if (frame.Handle) {
            frame.Handle.reset();
            --m_open;
        }
    }

    /// Closes the shallowest open folders until no more than MaxOpenFolders are open. The
    /// deepest, where the scan works, stays open.
    void LimitOpen() {
        for (std::size_t i = 0; m_open > MaxOpenFolders && i + 1 < m_stack.size(); ++i) {
            Close(m_stack[i]);
        }
    }

    /// The open handle of the frame at `index`, opening it again from its nearest open ancestor
    /// (or from its path, for the top) when it was closed. Each folder opened on the way must
    /// be the one first scanned there; when one is not, or cannot be opened, the failure is
    /// told once and every frame from there down is given up.
    DIR* Reopen(std::size_t index) {
        if (m_stack[index].Handle) {
            return m_stack[index].Handle.get();
        }
        std::size_t open = index;
        while (open > 0 && !m_stack[open].Handle) {
            --open;
        }
        std::size_t from = open;
        if (!m_stack[open].Handle) {  // not even the top is open: start again from its path
            if (!OpenAgain(open, OpenPath(m_stack[0].Path, O_RDONLY | O_DIRECTORY))) {
                return nullptr;
            }
        }
        for (std::size_t i = from + 1; i <= index; ++i) {
            const int fd = ::openat(::dirfd(m_stack[i - 1].Handle.get()), m_stack[i].Name.c_str(),
                                    O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (!OpenAgain(i, fd)) {
                return nullptr;
            }
            LimitOpen();
        }
        return m_stack[index].Handle.get();
    }

    /// Gives the frame at `index` the descriptor `fd` opened again for it. False, with the
    /// failure told and that frame and all below it given up, when `fd` is not that folder.
    bool OpenAgain(std::size_t index, int fd) {
        Frame& frame = m_stack[index];
        struct stat st {};
        std::string reason;
        if (fd < 0) {
            reason = ErrorText(errno);
        } else if (::fstat(fd, &st) != 0) {
            reason = ErrorText(errno);
        } else if (FolderId{st.st_dev, st.st_ino} != frame.Id) {
            reason = ChangedReason;
        } else if (DirHandle dir{::fdopendir(fd)}) {
            frame.Handle = std::move(dir);
            ++m_open;
            return true;
        } else {
            reason = ErrorText(errno);
        }
        if (fd >= 0) {
            ::close(fd);
        }
        Fail(frame.Path, std::move(reason));
        for (std::size_t i = index; i < m_stack.size(); ++i) {
            m_stack[i].Next = m_stack[i].Subfolders.size();
        }
        return false;
    }

    std::vector<std::string>& m_found;
    std::vector<ScanFailure>* m_failures;
    std::vector<Frame> m_stack;
    std::set<FolderId> m_visited;
    std::size_t m_open = 0;
};

}  // namespace

void ScanFolder(const std::string& folder, std::vector<std::string>& found,
                std::vector<ScanFailure>* failures) {
    if (folder.empty()) {
        return;
    }
    Scanner scanner(found, failures);
    const int fd = OpenPath(folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        // A file named where a folder may be is simply not a folder.
        if (errno != ENOTDIR) {
            scanner.Fail(folder, ErrorText(errno));
        }
        return;
    }
    scanner.Run(fd, folder);
}

bool ListFiles(const std::string& folder, const std::function<bool(std::string_view)>& wanted,
               std::vector<std::string>& names) {
    const int fd = OpenPath(folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        return false;
    }
    DirHandle dir(::fdopendir(fd));
    if (!dir) {
        ::close(fd);
        return false;
    }
    while (const dirent* e = ::readdir(dir.get())) {
        const std::string_view name = e->d_name;
        if (!wanted(name)) {
            continue;
        }
        bool regular = e->d_type == DT_REG;
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st {};
            regular = ::fstatat(::dirfd(dir.get()), e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        if (regular) {
            names.emplace_back(name);
        }
    }
    return true;
}

}  // namespace tessavo::platform
