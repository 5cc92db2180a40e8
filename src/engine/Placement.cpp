#include "engine/Placement.h"

#include "engine/FileGroup.h"
#include "engine/TargetPath.h"
#include "platform/FileSystem.h"
#include "platform/SafeMove.h"

namespace tessavo {
namespace {

// Moves carried out together: one commit of their announcements and one handing over to the
// threads that rename for every batch.
constexpr std::size_t MovesPerBatch = 64;

}  // namespace

Placement::Placement(const Settings& settings, const EventList* specialDates, bool dryRun)
    : m_settings(settings),
      m_specialDates(specialDates),
      m_dryRun(dryRun),
      m_folders(dryRun),
      m_groups(dryRun, [this](const std::string& source, const std::string& folder,
                              std::string* error) { return PrepareMain(source, folder, error); }),
      m_ahead([this](const ExifData& record, const std::string& resultDirectory) {
          return PrepareAhead(record, resultDirectory);
      }) {}

Placement::~Placement() {
    StopAhead();
}

bool Placement::WantsAhead() {
    return !m_dryRun && m_ahead.Wants();
}

void Placement::Announce(const ExifData& record, const std::string& resultDirectory) {
    if (!m_dryRun) {
        m_ahead.Announce(record, resultDirectory);
    }
}

AheadCopy Placement::PrepareAhead(const ExifData& announced, const std::string& resultDirectory) {
    // The destination as the placement computes it, from the options and special dates of now;
    // the placement computes it again and drops the copy if it changed meanwhile.
    const std::shared_ptr<const SettingsValues> options = m_settings.Snapshot();
    const auto dates = SpecialDatesNow();
    ExifData record = announced;
    const TargetPath target = BuildDestination(record, *dates, *options);
    AheadCopy made;
    if (DestinationLength(resultDirectory, target) > MaxDestinationLength ||
        !m_folders.Ensure(resultDirectory, target.Folders, made.Folder, nullptr, true)) {
        return {};  // the placement meets the failure again and reports it
    }
    // A source that is to go and shares the folder's file system is moved at placement: a
    // copy made ahead would be thrown away.
    if (options->DeleteOriginalFile && SameFileSystem(record.FileName, made.Folder)) {
        return made;
    }
    made.Copy = platform::PrepareCopy(record.FileName, made.Folder, platform::CopyOptions{});
    return made;
}

bool Placement::SameFileSystem(const std::string& source, const std::string& folder) {
    // Judged by the source's folder, not by the file: a file that is a link to another file
    // system only loses its copy made ahead, as its move fails and it is copied then.
    const auto deviceOf = [this](std::string_view path) {
        std::optional<std::uint64_t>& device = m_folderDevices[std::string(path)];
        if (!device) {
            platform::FileStatus status;
            if (platform::StatPath(path.empty() ? std::string(".") : std::string(path), status)) {
                device = status.Device;
            }
        }
        return device;
    };
    const std::lock_guard lock(m_deviceMutex);
    const std::optional<std::uint64_t> from = deviceOf(platform::FolderPart(source));
    return from && from == deviceOf(folder);
}

bool Placement::StopAhead() {
    const bool held = m_ahead.Stop();
    m_folders.RemoveUnusedAhead();
    return held;
}

std::shared_ptr<const std::vector<Event>> Placement::SpecialDatesNow() const {
    return m_specialDates ? m_specialDates->Snapshot()
                          : std::make_shared<const std::vector<Event>>();
}

PlacementResult Placement::PlaceAndCopy(ExifData record, const std::string& resultDirectory) {
    const ExifData* const one[] = {&record};
    return std::move(PlaceGroup(one, resultDirectory).front());
}

std::vector<PlacementResult> Placement::PlaceGroup(std::span<const ExifData* const> records,
                                                   const std::string& resultDirectory) {
    FlushMoves();
    return ResultsOf(Place(records, resultDirectory, false), records.size());
}

void Placement::PlaceGroupThen(std::span<const ExifData* const> records,
                               const std::string& resultDirectory, const PlacedFunction& placed) {
    Placed group = Place(records, resultDirectory, !m_dryRun);
    if (!group.Outcome.Deferred && m_waiting.empty()) {
        placed(records, ResultsOf(group, records.size()));
        return;
    }
    m_waiting.push_back(
        {std::vector<const ExifData*>(records.begin(), records.end()), std::move(group), placed});
    // A full batch is handed to the workers, and the one they renamed meanwhile is finished.
    if (m_groups.DeferredMoves() >= MovesPerBatch) {
        HandOver(m_groups.CarryOutMoves(false));
    }
}

void Placement::FlushMoves() {
    HandOver(m_groups.CarryOutMoves(true));
}

void Placement::HandOver(std::vector<GroupOutcome> outcomes) {
    // The outcomes are those of the first groups still waiting for their moves.
    auto next = outcomes.begin();
    for (Waiting& group : m_waiting) {
        if (next == outcomes.end()) {
            break;
        }
        if (group.Group.Outcome.Deferred) {
            group.Group.Outcome = std::move(*next++);
        }
    }
    while (!m_waiting.empty() && !m_waiting.front().Group.Outcome.Deferred) {
        Waiting group = std::move(m_waiting.front());
        m_waiting.pop_front();
        group.Then(group.Records, ResultsOf(group.Group, group.Records.size()));
    }
}

Placement::Placed Placement::Place(std::span<const ExifData* const> records,
                                   const std::string& resultDirectory, bool defer) {
    const std::shared_ptr<const SettingsValues> options = m_settings.Snapshot();
    Placed placed;
    placed.Group = FileGroup::Of(records, options->Sidecars);
    if (m_shared != nullptr) {
        m_shared->Begin(placed.Group);
    }
    const auto dates = SpecialDatesNow();
    // The copy made ahead for the main record, if any; the destination is computed again all
    // the same, as options may have changed since.
    std::optional<AheadCopy> ahead = m_ahead.Take(records.front()->FileName);
    ExifData main = *records.front();
    const TargetPath target = BuildDestination(main, *dates, *options);

    auto failAll = [&](const std::string& destination, const std::string& error) {
        std::vector<PlacementResult> results(records.size());
        for (PlacementResult& result : results) {
            result.Kind = PlacementKind::Failed;
            result.Destination = destination;
            result.Error = error;
        }
        placed.Early = std::move(results);
        return std::move(placed);
    };
    if (resultDirectory.empty()) {
        return failAll(target.Relative(), "no result directory");
    }
    if (DestinationLength(resultDirectory, target) > MaxDestinationLength) {
        return failAll(platform::JoinPath(resultDirectory, target.Relative()),
                       "the destination path is longer than " +
                           std::to_string(MaxDestinationLength) + " bytes");
    }
    std::string folder;
    std::string error;
    const std::optional<KnownFolder> known =
        m_folders.Ensure(resultDirectory, target.Folders, folder, &error);
    if (!known) {
        return failAll(platform::JoinPath(folder, target.FileName), error);
    }
    platform::PreparedCopy prepared;
    if (ahead && ahead->Folder == folder && ahead->Copy.IsReady()) {
        prepared = std::move(ahead->Copy);
    }
    ahead.reset();  // a copy made for another folder vanishes here

    const bool deleting = options->DeleteOriginalFile && !m_dryRun;
    placed.Outcome = m_groups.Place(placed.Group, {folder, target.FileName, known->Created},
                                    std::move(prepared), deleting ? &m_deletions : nullptr, defer);
    return placed;
}

std::vector<PlacementResult> Placement::ResultsOf(const Placed& placed, std::size_t records) {
    if (placed.Early) {
        return *placed.Early;
    }
    std::vector<PlacementResult> results(records);
    const GroupOutcome& outcome = placed.Outcome;
    for (std::size_t i = 0; i < placed.Group.Size(); ++i) {
        const GroupFile& file = placed.Group.Files()[i];
        const PlacedFile& where = outcome.Files[i];
        if (file.Role == GroupRole::Main || file.Role == GroupRole::Paired) {
            PlacementResult& result = results[file.Record];
            result.Kind = where.Kind;
            result.Destination = where.Destination;
            result.Error = outcome.Error;
        } else if (!outcome.Failed) {
            results[placed.Group.Files()[file.Owner].Record].Companions.push_back(
                {file.Source, where.Destination});
        }
    }
    return results;
}

platform::PreparedCopy Placement::PrepareMain(const std::string& source, const std::string& folder,
                                              std::string* error) {
    platform::PreparedCopy prepared =
        platform::PrepareCopy(source, folder, platform::CopyOptions{}, error);
    // Copies made ahead may be what fills the disk: they are given up, and the look-ahead
    // with them, before the copy is tried once more, so that a file fails only where it
    // would without them.
    if (!prepared.IsReady() && prepared.OutOfSpace() && StopAhead()) {
        if (error) {
            error->clear();
        }
        prepared = platform::PrepareCopy(source, folder, platform::CopyOptions{}, error);
    }
    return prepared;
}

std::vector<DeletionFailure> Placement::FinishDeletions() {
    m_deletions.Finish();
    return m_deletions.TakeFailures();
}

std::vector<DeletionFailure> Placement::DeletionFailures() {
    return m_deletions.HasFailures() ? m_deletions.TakeFailures() : std::vector<DeletionFailure>{};
}

}  // namespace tessavo
