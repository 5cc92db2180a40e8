#include "engine/ResultFolders.h"

#include <algorithm>
#include <cerrno>

#include "platform/FileSystem.h"
#include "platform/SafeCopy.h"

namespace tessavo {

std::optional<KnownFolder> ResultFolders::Ensure(const std::string& resultDirectory,
                                                 const std::vector<std::string>& components,
                                                 std::string& folder, std::string* error,
                                                 bool ahead) {
    // The folder and its parents up to the result directory, the result directory first.
    std::vector<std::string> paths{resultDirectory};
    for (const std::string& component : components) {
        paths.push_back(platform::JoinPath(paths.back(), component));
    }
    folder = paths.back();
    if (m_dryRun) {
        return KnownFolder{};
    }
    const std::lock_guard lock(m_mutex);
    std::size_t next = paths.size();  // the first folder not known to exist
    while (next > 0 && !m_folders.contains(paths[next - 1])) {
        --next;
    }
    auto fail = [&](int code) -> std::optional<KnownFolder> {
        if (error) {
            *error = folder + ": " + platform::ErrorText(code);
        }
        return std::nullopt;
    };
    // Each missing folder is made inside its parent, known to exist by then: one call per
    // folder, and whether it was created here or found is known without looking again.
    for (std::size_t i = next; i < paths.size(); ++i) {
        KnownFolder state;
        const int made = platform::CreateFolder(paths[i]);
        if (made == 0) {
            state.Created = true;
            state.Ahead = ahead;
            if (m_journal != nullptr) {
                m_journal->Add("folder", {paths[i]});
            }
        } else if (made == EEXIST) {
            platform::FileStatus st;
            if (!platform::StatPath(paths[i], st)) {
                return fail(errno);
            }
            if (!st.IsFolder()) {
                return fail(ENOTDIR);
            }
        } else if (made == ENOENT) {
            // Parents of the result directory are missing, or a folder vanished meanwhile.
            if (!platform::CreateDirectories(folder, error)) {
                return std::nullopt;
            }
            // Some of it may have been there: it is treated as found, not created.
            m_folders[folder] = KnownFolder{};
            break;
        } else {
            return fail(made);
        }
        m_folders[paths[i]] = state;
    }
    if (!ahead) {
        // The folders the job places into are its own now, whoever made them.
        for (const std::string& path : paths) {
            if (const auto known = m_folders.find(path); known != m_folders.end()) {
                known->second.Ahead = false;
            }
        }
    }
    KnownFolder& leaf = m_folders.at(folder);
    // Only a folder that was there before can hold temporaries of an interrupted copy.
    if (!leaf.Created && !leaf.Swept) {
        const bool atOnce =
            m_resultLock != nullptr && !platform::OtherJobMayWriteIn(folder, *m_resultLock);
        platform::RemoveStaleTemporaries(folder, atOnce);
        leaf.Swept = true;
    }
    return leaf;
}

void ResultFolders::RemoveUnusedAhead() {
    const std::lock_guard lock(m_mutex);
    std::vector<std::string> unused;
    for (const auto& [path, known] : m_folders) {
        if (known.Ahead) {
            unused.push_back(path);
        }
    }
    std::ranges::sort(
        unused, [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& path : unused) {
        if (platform::RemoveEmptyFolder(path)) {
            m_folders.erase(path);
        }
    }
}

}  // namespace tessavo
