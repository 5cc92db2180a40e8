#include "engine/Placement.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "engine/CaptureDate.h"
#include "engine/FileCompare.h"
#include "platform/FileSystem.h"
#include "platform/Processors.h"

namespace tessavo {
namespace {

// Candidates tried for one file before giving up on it.
constexpr int MaxCandidates = 100000;

}  // namespace

Placement::Placement(const Settings& settings, const EventList* specialDates, bool dryRun)
    : m_settings(settings), m_specialDates(specialDates), m_dryRun(dryRun) {}

Placement::~Placement() {
    StopAhead();
}

namespace {

// Records announced and not yet placed, at most.
constexpr std::size_t AheadDepth = 16;
// Threads copying ahead, one for each core but one: the job's thread, which publishes the
// copies, also prepares them whenever it would otherwise wait.
int AheadThreads() {
    // At least one, also on a single processor: the copies then overlap the disk's waits.
    return static_cast<int>(std::clamp(platform::UsableProcessors(), 2u, 4u)) - 1;
}

}  // namespace

struct Placement::AheadCopy {
    enum class Stage { Waiting, Working, Done };

    ExifData Record;
    std::string ResultDirectory;
    Stage State = Stage::Waiting;
    /// The folder the copy was prepared in.
    std::string Folder;
    platform::PreparedCopy Copy;
};

bool Placement::WantsAhead() {
    const std::lock_guard lock(m_aheadMutex);
    if (m_dryRun || m_aheadStopped) {
        return false;
    }
    // Refilled in runs: once half of the records are taken, up to the full depth again, so that
    // idle workers are woken once for a run, not once for each record.
    if (m_ahead.size() <= AheadDepth / 2) {
        m_aheadRefilling = true;
    } else if (m_ahead.size() >= AheadDepth) {
        m_aheadRefilling = false;
    }
    return m_aheadRefilling;
}

void Placement::Announce(const ExifData& record, const std::string& resultDirectory) {
    bool wake = false;
    {
        const std::lock_guard lock(m_aheadMutex);
        if (m_dryRun || m_aheadStopped) {
            return;
        }
        auto ahead = std::make_shared<AheadCopy>();
        ahead->Record = record;
        ahead->ResultDirectory = resultDirectory;
        m_ahead.push_back(std::move(ahead));
        if (m_aheadWorkers.empty()) {
            for (int i = 0, threads = AheadThreads(); i < threads; ++i) {
                try {
                    m_aheadWorkers.emplace_back([this] { RunAhead(); });
                } catch (const std::system_error&) {
                    break;  // fewer workers do the same work
                }
            }
            if (m_aheadWorkers.empty()) {
                // No thread to copy ahead: the records announced are copied at placement.
                m_aheadStopped = true;
            }
        }
        wake = m_idleWorkers > 0;
    }
    // Only a worker that waits is woken, after the lock is released so that it can take it.
    if (wake) {
        m_aheadWork.notify_one();
    }
}

std::shared_ptr<Placement::AheadCopy> Placement::FirstWaiting() const {
    for (const std::shared_ptr<AheadCopy>& ahead : m_ahead) {
        if (ahead->State == AheadCopy::Stage::Waiting) {
            return ahead;
        }
    }
    return nullptr;
}

void Placement::PrepareClaimed(std::unique_lock<std::mutex>& lock, AheadCopy& ahead) {
    ahead.State = AheadCopy::Stage::Working;
    lock.unlock();
    PrepareAhead(ahead);
    lock.lock();
    ahead.State = AheadCopy::Stage::Done;
}

void Placement::RunAhead() {
    std::unique_lock lock(m_aheadMutex);
    for (;;) {
        std::shared_ptr<AheadCopy> next;
        while (!m_aheadStopped && !(next = FirstWaiting())) {
            ++m_idleWorkers;
            m_aheadWork.wait(lock);
            --m_idleWorkers;
        }
        if (m_aheadStopped) {
            return;
        }
        PrepareClaimed(lock, *next);
        if (m_takerWaiting) {
            lock.unlock();
            m_aheadDone.notify_one();
            lock.lock();
        }
    }
}

void Placement::PrepareAhead(AheadCopy& ahead) {
    if (ahead.ResultDirectory.empty()) {
        return;
    }
    // The destination as PlaceAndCopy computes it, from the options and special dates of now;
    // PlaceAndCopy computes it again and drops the copy if it changed meanwhile.
    const std::shared_ptr<const SettingsValues> options = m_settings.Snapshot();
    const auto dates = SpecialDatesNow();
    ExifData record = ahead.Record;
    const TargetPath target = BuildDestination(record, *dates, *options);
    if (DestinationLength(ahead.ResultDirectory, target) > MaxDestinationLength) {
        return;
    }
    std::string folder;
    if (!EnsureFolder(ahead.ResultDirectory, target.Folders, folder, nullptr, true)) {
        return;  // PlaceAndCopy meets the failure again and reports it
    }
    ahead.Copy = platform::PrepareCopy(record.FileName, folder, platform::CopyOptions{});
    ahead.Folder = std::move(folder);
}

std::shared_ptr<Placement::AheadCopy> Placement::TakeAhead(const std::string& source) {
    std::unique_lock lock(m_aheadMutex);
    if (m_ahead.empty() || m_ahead.front()->Record.FileName != source) {
        return nullptr;
    }
    std::shared_ptr<AheadCopy> ahead = std::move(m_ahead.front());
    m_ahead.pop_front();
    if (ahead->State == AheadCopy::Stage::Waiting) {
        return nullptr;  // no worker will see it now: copied here, as usual
    }
    while (ahead->State != AheadCopy::Stage::Done) {
        // Rather than sleep while a worker finishes this copy, this thread prepares the next
        // one no worker has taken up; it sleeps only when there is none.
        if (const std::shared_ptr<AheadCopy> next = FirstWaiting()) {
            PrepareClaimed(lock, *next);
            continue;
        }
        m_takerWaiting = true;
        m_aheadDone.wait(lock);
        m_takerWaiting = false;
    }
    return ahead;
}

bool Placement::StopAhead() {
    std::vector<std::thread> workers;
    std::deque<std::shared_ptr<AheadCopy>> dropped;
    {
        const std::lock_guard lock(m_aheadMutex);
        m_aheadStopped = true;
        workers.swap(m_aheadWorkers);
        dropped.swap(m_ahead);
    }
    m_aheadWork.notify_all();
    m_aheadDone.notify_all();
    for (std::thread& worker : workers) {
        worker.join();
    }
    const bool held = !dropped.empty();
    // Dropping the records drops their copies: unnamed files vanish, named ones are removed.
    dropped.clear();
    // Folders made ahead for records that went elsewhere (an option changed) or were never
    // placed (the job stopped) are removed when empty, deepest first, as a job without the
    // look-ahead would not have made them.
    const std::lock_guard lock(m_foldersMutex);
    std::vector<std::string> unused;
    for (const auto& [path, known] : m_folders) {
        if (known.Ahead) {
            unused.push_back(path);
        }
    }
    std::sort(unused.begin(), unused.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& path : unused) {
        if (platform::RemoveEmptyFolder(path)) {
            m_folders.erase(path);
        }
    }
    return held;
}

std::shared_ptr<const std::vector<Event>> Placement::SpecialDatesNow() const {
    return m_specialDates ? m_specialDates->Snapshot()
                          : std::make_shared<const std::vector<Event>>();
}

PlacementResult Placement::PlaceAndCopy(ExifData record, const std::string& resultDirectory) {
    const std::shared_ptr<const SettingsValues> options = m_settings.Snapshot();
    const auto dates = SpecialDatesNow();
    // The copy made ahead for this record, if any; the destination is computed again all the
    // same, as options may have changed since.
    std::shared_ptr<AheadCopy> ahead = TakeAhead(record.FileName);
    const TargetPath target = BuildDestination(record, *dates, *options);
    PlacementResult result;
    if (resultDirectory.empty()) {
        result.Destination = target.Relative();
        result.Error = "no result directory";
        return result;
    }
    if (DestinationLength(resultDirectory, target) > MaxDestinationLength) {
        result.Destination = platform::JoinPath(resultDirectory, target.Relative());
        result.Error = "the destination path is longer than " +
                       std::to_string(MaxDestinationLength) + " bytes";
        return result;
    }
    std::string folder;
    const std::optional<KnownFolder> known =
        EnsureFolder(resultDirectory, target.Folders, folder, &result.Error);
    if (!known) {
        result.Destination = platform::JoinPath(folder, target.FileName);
        return result;
    }
    platform::PreparedCopy prepared;
    if (ahead && ahead->Folder == folder && ahead->Copy.IsReady()) {
        prepared = std::move(ahead->Copy);
    }
    ahead.reset();  // a copy made for another folder vanishes here
    return CopyWithCollisions(record, *options, *known, folder,
                              platform::JoinPath(folder, target.FileName), std::move(prepared));
}

std::optional<Placement::KnownFolder> Placement::EnsureFolder(
    const std::string& resultDirectory, const std::vector<std::string>& components,
    std::string& folder, std::string* error, bool ahead) {
    // The folder and its parents up to the result directory, the result directory first.
    std::vector<std::string> paths{resultDirectory};
    for (const std::string& component : components) {
        paths.push_back(platform::JoinPath(paths.back(), component));
    }
    folder = paths.back();
    if (m_dryRun) {
        return KnownFolder{};
    }
    // The look-ahead makes folders too: the set of known folders, and the making of missing
    // ones, belong to one thread at a time, so that whoever creates a folder knows it did.
    const std::lock_guard lock(m_foldersMutex);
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
        } else if (made == EEXIST) {
            struct stat st {};
            if (!platform::StatPath(paths[i], st)) {
                return fail(errno);
            }
            if (!S_ISDIR(st.st_mode)) {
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

bool Placement::NameInUse(const std::string& path) const {
    return platform::Exists(path) || (m_dryRun && m_planned.contains(path));
}

PlacementResult Placement::CopyWithCollisions(const ExifData& record, const SettingsValues& options,
                                              const KnownFolder& folder,
                                              const std::string& folderPath, std::string target,
                                              platform::PreparedCopy prepared) {
    const bool hasCompanion = !record.ThumbFileName.empty();
    // The identities of the source and its companion are looked up only when a taken name
    // needs them; a copy reports the identity it read.
    std::optional<std::optional<platform::FileIdentity>> sourceSeen;
    auto source = [&]() -> const std::optional<platform::FileIdentity>& {
        if (!sourceSeen) {
            sourceSeen = platform::IdentityOf(record.FileName);
        }
        return *sourceSeen;
    };
    std::optional<std::optional<platform::FileIdentity>> companionSeen;
    auto companion = [&]() -> const std::optional<platform::FileIdentity>& {
        if (!companionSeen) {
            companionSeen =
                hasCompanion ? platform::IdentityOf(record.ThumbFileName) : std::nullopt;
        }
        return *companionSeen;
    };
    // Copies that precede a deletion are flushed together before the deletions
    // (FinishDeletions), not one by one.
    const platform::CopyOptions copyOptions{};
    auto plannedOnly = [&](const std::string& path) {
        return m_dryRun && m_planned.contains(path);
    };

    auto companionOf = [&](const std::string& candidate) {
        std::string name = ChangeExtension(candidate, CompanionExtension);
        return name.empty() ? candidate + std::string(CompanionExtension) : name;
    };
    // What a taken name holds: the source itself, an identical file (a duplicate), or a
    // different file (nothing).
    auto taken = [&](const std::string& candidate) -> std::optional<PlacementKind> {
        const std::optional<platform::FileIdentity> there = platform::IdentityOf(candidate);
        if (there && source() && there->SameFileAs(*source())) {
            return PlacementKind::OwnDestination;
        }
        // A file of another size is different without reading it.
        if (!there || plannedOnly(candidate) || (source() && there->Size != source()->Size) ||
            CompareFileContents(record.FileName, candidate) != 0) {
            return std::nullopt;
        }
        return PlacementKind::AlreadyThere;
    };
    auto found = [&](const std::string& candidate, PlacementKind kind) {
        PlacementResult result;
        result.Kind = kind;
        result.Destination = candidate;
        if (kind != PlacementKind::AlreadyThere) {
            return result;
        }
        // The file is in place; its companion must be there too (copied now when it is not)
        // before either source may go.
        if (companion() && !m_dryRun) {
            const std::string companionTarget = companionOf(candidate);
            if (!NameInUse(companionTarget)) {
                std::string error;
                platform::FileIdentity copied;
                if (platform::CopyNoReplace(record.ThumbFileName, companionTarget, copyOptions,
                                            &error, &copied) != platform::CopyStatus::Copied) {
                    result.Kind = PlacementKind::Failed;
                    result.Error =
                        "its companion " + record.ThumbFileName + " was not copied: " + error;
                    return result;
                }
                DeleteOriginal(record.ThumbFileName, companionTarget, copied, options,
                               DeletionQueue::Origin::Copied);
            } else if (CompareFileContents(record.ThumbFileName, companionTarget) == 0) {
                DeleteOriginal(record.ThumbFileName, companionTarget, *companion(), options,
                               DeletionQueue::Origin::FoundInPlace);
            } else {
                result.Kind = PlacementKind::Failed;
                result.Error = "its companion " + record.ThumbFileName +
                               " was not copied: " + companionTarget + " is a different file";
                return result;
            }
        }
        if (source()) {
            DeleteOriginal(record.FileName, candidate, *source(), options,
                           DeletionQueue::Origin::FoundInPlace);
        }
        return result;
    };

    // The names of this chain already known to be taken, with the sizes of their files: only
    // those of the same size are looked at again, so a folder where many files share a name
    // costs one look per file, not one per earlier file of that name.
    auto size = [&] { return source() ? source()->Size : record.FileSize; };
    std::vector<TakenName>& chain = m_chains[target];
    // In a folder this job created, a first choice not met before is almost always free, so it
    // is not looked at before the copy: should this job have numbered another file to it, or
    // another program have taken it meanwhile, the no-replace link finds it taken all the same,
    // and it is then looked at as any taken name.
    const bool unseenName = !m_dryRun && folder.Created && chain.empty();
    for (const TakenName& known : chain) {
        if (known.Size == size()) {
            if (const std::optional<PlacementKind> kind = taken(known.Path)) {
                return found(known.Path, *kind);
            }
        }
    }
    if (!chain.empty()) {
        target = NextFreeName(chain.back().Path);
    }

    PlacementResult result;
    for (int attempt = 0; attempt < MaxCandidates; ++attempt) {
        const std::string companionTarget = hasCompanion ? companionOf(target) : std::string();
        result = PlacementResult{};
        result.Destination = target;

        if (!(unseenName && attempt == 0) && NameInUse(target)) {
            if (const std::optional<PlacementKind> kind = taken(target)) {
                chain.push_back({target, size()});
                return found(target, *kind);
            }
            const std::optional<platform::FileIdentity> there = platform::IdentityOf(target);
            chain.push_back({target, there ? there->Size : UnknownFileSize});
            target = NextFreeName(target);  // a different file holds this name
            continue;
        }

        // The name is free. Its companion's name must be free as well, or hold the same bytes:
        // a different file there is never overwritten, the pair moves on to the next name.
        bool companionInPlace = false;
        if (hasCompanion && NameInUse(companionTarget)) {
            companionInPlace = platform::IdentityOf(companionTarget) &&
                               !plannedOnly(companionTarget) &&
                               CompareFileContents(record.ThumbFileName, companionTarget) == 0;
            if (!companionInPlace) {
                target = NextFreeName(target);
                continue;
            }
        }

        if (m_dryRun) {
            chain.push_back({target, size()});
            m_planned.insert(target);
            if (hasCompanion) {
                m_planned.insert(companionTarget);
            }
            result.Kind = PlacementKind::Copied;
            return result;
        }

        // The copy is made once; a name found taken when it is published costs another name,
        // not another copy.
        if (!prepared.IsReady()) {
            prepared = PrepareMain(record.FileName, folderPath, &result.Error);
            if (!prepared.IsReady()) {
                result.Kind = PlacementKind::Failed;
                return result;
            }
        }
        platform::FileIdentity copied;
        const platform::CopyStatus status =
            platform::Publish(prepared, std::string(platform::FileNamePart(target)), copyOptions,
                              &result.Error, &copied);
        if (status == platform::CopyStatus::NameTaken) {
            continue;  // something took the name meanwhile: look at it again
        }
        if (status == platform::CopyStatus::Failed) {
            result.Kind = PlacementKind::Failed;
            return result;
        }
        chain.push_back({target, copied.Size});
        result.Kind = PlacementKind::Copied;
        // A video's source goes only once its companion is in place too: the pair stays
        // together at the source otherwise.
        if (hasCompanion && !companionInPlace) {
            std::string companionError;
            platform::FileIdentity companionCopied;
            const platform::CopyStatus companionStatus =
                platform::CopyNoReplace(record.ThumbFileName, companionTarget, copyOptions,
                                        &companionError, &companionCopied);
            if (companionStatus != platform::CopyStatus::Copied) {
                // The file is in place without its companion; both sources are kept.
                result.Kind = PlacementKind::Failed;
                result.Error = "its companion " + record.ThumbFileName + " was not copied: " +
                               (companionStatus == platform::CopyStatus::NameTaken
                                    ? companionTarget + ": the name was taken meanwhile"
                                    : companionError);
                return result;
            }
            DeleteOriginal(record.ThumbFileName, companionTarget, companionCopied, options,
                           DeletionQueue::Origin::Copied);
        } else if (companionInPlace && companion()) {
            DeleteOriginal(record.ThumbFileName, companionTarget, *companion(), options,
                           DeletionQueue::Origin::FoundInPlace);
        }
        DeleteOriginal(record.FileName, target, copied, options, DeletionQueue::Origin::Copied);
        return result;
    }
    result.Kind = PlacementKind::Failed;
    result.Error = target + ": no free name";
    return result;
}

platform::PreparedCopy Placement::PrepareMain(const std::string& source, const std::string& folder,
                                              std::string* error) {
    platform::PreparedCopy prepared =
        platform::PrepareCopy(source, folder, platform::CopyOptions{}, error);
    // Copies made ahead may be what fills the disk: they are given up, and the look-ahead
    // with them, before the copy is tried once more, so that a file fails only where it
    // would without them.
    if (!prepared.IsReady() && (prepared.ErrorCode() == ENOSPC || prepared.ErrorCode() == EDQUOT) &&
        StopAhead()) {
        if (error) {
            error->clear();
        }
        prepared = platform::PrepareCopy(source, folder, platform::CopyOptions{}, error);
    }
    return prepared;
}

void Placement::DeleteOriginal(const std::string& source, const std::string& written,
                               const platform::FileIdentity& seen, const SettingsValues& options,
                               DeletionQueue::Origin origin) {
    if (!options.DeleteOriginalFile || m_dryRun) {
        return;
    }
    m_deletions.Add(source, written, seen, origin);
}

std::vector<DeletionFailure> Placement::FinishDeletions() {
    m_deletions.Finish();
    return m_deletions.TakeFailures();
}

std::vector<DeletionFailure> Placement::DeletionFailures() {
    return m_deletions.HasFailures() ? m_deletions.TakeFailures() : std::vector<DeletionFailure>{};
}

}  // namespace tessavo
