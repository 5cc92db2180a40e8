#include "engine/Tessavo.h"

#include <cmath>
#include <deque>
#include <exception>
#include <numeric>
#include <unordered_set>

#include "engine/CaptureDate.h"
#include "engine/Collector.h"
#include "engine/ContentOrder.h"
#include "engine/FileCompare.h"
#include "engine/FlatKeySet.h"
#include "engine/PairedFiles.h"
#include "engine/Placement.h"
#include "engine/SharedCompanions.h"
#include "language/Translate.h"
#include "platform/FileSystem.h"
#include "platform/Memory.h"
#include "platform/TextRules.h"
#include "platform/WorkerThreads.h"
#include "settings/Settings.h"

namespace tessavo {
namespace {

/// The folder that holds `path` (trailing separators ignored), or empty.
std::string ParentFolder(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    std::string_view parent = platform::FolderPart(path);
    while (parent.size() > 1 && parent.back() == '/') {
        parent.remove_suffix(1);
    }
    return std::string(parent);
}

}  // namespace

bool LessExifData(const ExifData& a, const ExifData& b) {
    if (a.FileSize != b.FileSize) {
        return a.FileSize < b.FileSize;
    }
    return CompareFileContents(a.FileName, b.FileName) < 0;
}

int ComparisonEstimateFor(std::size_t n) {
    if (n <= 1) {
        return 0;
    }
    const float count = static_cast<float>(n);
    return static_cast<int>(2.0f * count * std::log(count));
}

Tessavo::Tessavo(JobState& state, SortHost& host, const Settings& settings,
                 std::shared_ptr<const Translate> translator)
    : m_state(state), m_host(host), m_settings(settings), m_translator(std::move(translator)) {
    // The front end's view of the stop request starts afresh with each job.
    m_state.StopRequested = false;
}

void Tessavo::RequestStop() {
    m_stop.request_stop();
    m_state.StopRequested = true;
}

Tessavo::~Tessavo() {
    Wait();
}

void Tessavo::Start() {
    m_thread = std::thread([this] {
        platform::NameThisThread("tessavo-sort");
        Execute();
    });
}

void Tessavo::Wait() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

std::string Tessavo::Message(std::string_view russian) const {
    return TranslateMessage(m_translator.get(), russian);
}

bool Tessavo::StopNow() {
    if (!m_stop.stop_requested()) {
        return false;
    }
    Journal("stopped", {JournalTime()});
    m_state.JobRunning = false;
    m_outcome = Outcome::Stopped;
    return true;
}

std::string Tessavo::JournalWritten() const {
    const std::lock_guard lock(m_journalMutex);
    return m_journal ? m_journal->Path() : std::string();
}

void Tessavo::StartJournal(const std::string& resultDirectory,
                           const std::vector<std::string>& created) {
    std::string error;
    std::unique_ptr<JobJournal> journal = JobJournal::Create(m_journalPath, "job", &error);
    if (!journal) {
        // The job goes on: its journal is a way back, not a condition of the sort.
        m_host.ShowMessage(Message("Журнал сортировки не записан:") + " " + error,
                           MessageKind::Notice);
        return;
    }
    const auto options = m_settings.Snapshot();
    journal->Add("started", {JournalTime()});
    journal->Add("working", {platform::WorkingFolder()});
    journal->Add("settings", {m_settingsPath});
    journal->Add("result", {resultDirectory});
    journal->Add("deletion", {options->DeleteOriginalFile ? "1" : "0"});
    for (const std::string& folder : created) {
        journal->Add("folder", {folder});
    }
    journal->Commit();
    const std::lock_guard lock(m_journalMutex);
    m_journal = std::move(journal);
}

void Tessavo::Journal(std::string_view kind, std::initializer_list<std::string_view> fields) {
    if (m_journal) {
        m_journal->Add(kind, fields);
    }
}

void Tessavo::Execute() {
    try {
        Run();
    } catch (const std::exception& error) {
        m_state.JobRunning = false;
        m_outcome = Outcome::Failed;
        m_host.ShowMessage(Message("Сортировка прервана из-за ошибки:") + " " + error.what(),
                           MessageKind::Error);
    } catch (...) {
        m_state.JobRunning = false;
        m_outcome = Outcome::Failed;
        m_host.ShowMessage(Message("Сортировка прервана из-за ошибки:"), MessageKind::Error);
    }
    m_finished = true;
}

void Tessavo::Run() {
    m_state.DuplicatesAtTarget = 0;
    const std::optional<std::string> resultDirectory = CheckStart();
    if (!resultDirectory) {
        return;
    }
    // Two jobs in one result folder could each store the same file under its own name: one
    // waits for the other. A dry run writes nothing and needs no lock.
    platform::ResultFolderLock lock;
    if (!PrepareResult(*resultDirectory, lock)) {
        return;
    }
    std::optional<std::vector<ExifData>> collected = Collect();
    if (!collected) {
        return;
    }
    // The job reads the records it shares with the front end: held once, not copied.
    const std::shared_ptr<const std::vector<ExifData>> shared =
        m_state.ShareJobRecords(std::move(*collected));
    const std::vector<ExifData>& records = *shared;
    std::optional<Distinct> distinct = DropDuplicates(records);
    if (!distinct) {
        return;
    }
    m_host.ClearSourceList();
    platform::ReleaseFreedMemory();
    if (!PlaceAll(records, distinct->Order, lock)) {
        return;
    }
    Finish(distinct->Order.size(), distinct->Duplicates);
}

std::optional<std::string> Tessavo::CheckStart() {
    if (m_host.SourceCount() == 0) {
        m_outcome = Outcome::NotStarted;
        m_host.ShowMessage(Message("Необходимо добавить файлы для обработки"),
                           MessageKind::StartCheck);
        return std::nullopt;
    }
    m_state.JobRunning = true;

    std::string resultDirectory = std::string(platform::TrimSpaces(m_host.ResultDirectory()));
    if (resultDirectory.empty()) {
        m_state.JobRunning = false;
        m_outcome = Outcome::NotStarted;
        m_host.ShowMessage(
            Message("Выберите директорию, в которой будет расположена структура фотографий."),
            MessageKind::StartCheck);
        return std::nullopt;
    }
    return resultDirectory;
}

bool Tessavo::PrepareResult(const std::string& resultDirectory, platform::ResultFolderLock& lock) {
    // The folders made for the result, outermost first, for the journal.
    std::vector<std::string> created;
    if (!m_dryRun && !platform::Exists(resultDirectory)) {
        for (std::string missing = resultDirectory;
             !missing.empty() && !platform::IsRootPath(missing) && !platform::Exists(missing);
             missing = ParentFolder(missing)) {
            created.insert(created.begin(), missing);
        }
        platform::CreateDirectories(resultDirectory);  // a failure shows in the copies
    }
    if (!m_dryRun && !TakeResultFolder(lock, resultDirectory)) {
        return false;
    }
    m_state.ClearJobRecords();
    if (!m_dryRun && !m_journalPath.empty()) {
        StartJournal(resultDirectory, created);
    }
    // Folders that could not be listed when the list was filled count as files not read.
    for (const platform::ScanFailure& failure : m_host.SourceFailures()) {
        ReportUnreadable(failure.Path, failure.Reason);
    }
    return true;
}

std::optional<std::vector<ExifData>> Tessavo::Collect() {
    // Collection. The list is read item by item, as it stands at each step; files are dated on
    // worker threads a little ahead of the item being reported, and taken back in list order.
    constexpr std::size_t LookAhead = 256;
    std::vector<ExifData> collected;
    // The paths seen so far, by two independent 64-bit hashes of their bytes rather than by
    // the bytes themselves: a large list is not held a second time, and two different paths
    // that agree on both hashes (about one chance in 2^128) are all that could be taken for
    // one.
    FlatKeySet<2> seen;
    std::deque<std::string> pending;
    Collector collector(m_settings, Collector::DefaultThreads());
    const std::string processed = Message("обработано");
    const auto listed = static_cast<int>(m_host.SourceCount());
    // The records are sized once for the list, instead of grown in steps.
    collected.reserve(m_host.SourceCount());
    // What filling the list freed (its growing vectors, the folders walked) goes back to the
    // system before the records grow beside it, and so do the items the job takes from the
    // list as it goes: a heap that only kept its freed memory for reuse made a million-file
    // job's peak about 85 MiB higher.
    constexpr std::size_t ReleaseEvery = 65536;
    platform::ReleaseFreedMemory();
    for (std::size_t i = 0;; ++i) {
        for (std::size_t fetched = i + pending.size();
             pending.size() < LookAhead && fetched < m_host.SourceCount(); ++fetched) {
            std::optional<std::string> item = m_host.SourceItem(fetched);
            if (!item) {
                break;
            }
            // A path listed again is collected once.
            collector.Submit(*item, seen.Insert(TextKey(*item)));
            pending.push_back(std::move(*item));
        }
        if (pending.empty()) {
            break;
        }
        if (StopNow()) {
            m_state.SetJobRecords(std::move(collected));
            return std::nullopt;
        }
        std::string unreadable;
        if (std::optional<ExifData> record = collector.Next(&unreadable)) {
            Journal("source", {record->FileName});
            collected.push_back(std::move(*record));
        } else if (!unreadable.empty()) {
            ReportUnreadable(pending.front(), unreadable);
        }
        m_host.ShowProgress(listed, static_cast<int>(i + 1), pending.front(), 0, processed);
        pending.pop_front();
        if ((i + 1) % ReleaseEvery == 0) {
            platform::ReleaseFreedMemory();
        }
    }
    seen = {};  // the paths are in the records now
    platform::ReleaseFreedMemory();
    return collected;
}

std::optional<Tessavo::Distinct> Tessavo::DropDuplicates(const std::vector<ExifData>& records) {
    // Duplicate search: the first of each group of identical files, in list order, stays.
    const int estimate = ComparisonEstimateFor(m_host.SourceCount());
    m_state.ComparisonEstimate = estimate;
    m_state.ComparisonCount = 0;
    // Groups of equal-size files are read on other threads too, ahead of the comparisons that
    // need them; the order and the survivors are those of one thread.
    ContentOrder contents(
        records, m_stop.get_token(),
        [&] { m_host.ShowProgress(estimate, m_state.ComparisonCount.load(), {}, 0, {}); },
        Collector::DefaultThreads() - 1);
    auto less = [&](std::size_t a, std::size_t b) {
        const int count = ++m_state.ComparisonCount;
        if (count % 11 == 0) {
            m_host.ShowProgress(estimate, count, {}, 0, {});
        }
        if (records[a].FileSize != records[b].FileSize) {
            return records[a].FileSize < records[b].FileSize;
        }
        return contents.Compare(a, b) < 0;
    };
    // Sorted stably, identical records keep their list order: the first of each run of
    // identical files is the one kept. A sorted list of indexes costs a fraction of a tree's
    // nodes for a large list.
    std::vector<std::size_t> order(records.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), less);
    std::vector<std::pair<std::size_t, std::size_t>> duplicates;  // (dropped, kept)
    std::size_t distinct = 0;  // order[0, distinct) holds the records kept
    for (const std::size_t index : order) {
        if (distinct > 0 && !less(order[distinct - 1], index)) {
            duplicates.emplace_back(index, order[distinct - 1]);
        } else {
            order[distinct++] = index;
        }
    }
    order.resize(distinct);
    std::sort(duplicates.begin(), duplicates.end());  // told in list order
    if (StopNow()) {
        return std::nullopt;
    }
    m_state.ComparisonEstimate = 0;
    m_state.ComparisonCount = 0;
    for (const auto& [dropped, kept] : duplicates) {
        Journal("duplicate", {records[dropped].FileName, records[kept].FileName});
        m_host.ReportPlacement(records[dropped], PlacementKind::Duplicate, records[kept].FileName,
                               {});
    }
    return Distinct{std::move(order), duplicates.size()};
}

bool Tessavo::PlaceAll(const std::vector<ExifData>& records, const std::vector<std::size_t>& order,
                       platform::ResultFolderLock& lock) {
    // Copy phase, in the sorted order: ascending size, equal sizes in content order.
    // Files that belong together (a Live Photo's video, a raw file's JPEG) are placed with the
    // first photo of their name, at its turn.
    const bool sidecars = m_settings.Snapshot()->Sidecars;
    const PairedFiles pairs =
        sidecars ? PairedFiles::Find(records, order,
                                     [](const std::string& path) { return VideoDuration(path); })
                 : PairedFiles();
    // A companion that two groups take along (IMG_1.xmp beside IMG_1.JPG and IMG_1.HEIC, not
    // placed together) must still be at its source for the second.
    SharedCompanions shared = SharedCompanions::Count(records, order, pairs, sidecars);
    const std::string copied = Message("скопировано");
    Placement placement(m_settings, m_specialDates, m_dryRun);
    if (lock.Held()) {
        placement.SetResultLock(&lock);
    }
    placement.SetSharedCompanions(&shared);
    if (m_journal) {
        placement.SetJournal(m_journal.get());
    }
    const auto total = static_cast<int>(order.size());
    int k = 0;
    // Made once: a lambda handed to PlaceGroupThen would be wrapped anew for every file.
    const Placement::PlacedFunction reportPlaced = [&](std::span<const ExifData* const> placed,
                                                       std::vector<PlacementResult> results) {
        ReportPlaced(placed, results);
        for (const ExifData* record : placed) {
            m_host.ShowProgress(total, ++k, record->FileName, record->FileSize, copied);
        }
    };
    // The next records are announced, so that their copies are made ahead on other threads
    // while this one publishes them in order.
    std::size_t ahead = 0;
    std::vector<const ExifData*> group;
    for (const std::size_t index : order) {
        if (StopNow()) {
            placement.FlushMoves();
            ReportDeletions(placement.FinishDeletions());
            return false;
        }
        if (pairs.Follows(index)) {
            continue;  // placed with its group
        }
        if (ahead < order.size() && placement.WantsAhead()) {
            const std::string resultDirectory =
                std::string(platform::TrimSpaces(m_host.ResultDirectory()));
            do {
                if (!pairs.Follows(order[ahead])) {
                    placement.Announce(records[order[ahead]], resultDirectory);
                }
                ++ahead;
            } while (ahead < order.size() && placement.WantsAhead());
        }
        pairs.GroupOf(records, index, group);
        // The result directory is read for every file, as the user may change it meanwhile.
        placement.PlaceGroupThen(group, std::string(platform::TrimSpaces(m_host.ResultDirectory())),
                                 reportPlaced);
        ReportDeletions(placement.DeletionFailures());
    }
    placement.FlushMoves();
    ReportDeletions(placement.FinishDeletions());
    return true;
}

void Tessavo::Finish(std::size_t distinct, std::size_t duplicates) {
    Journal("ended", {JournalTime(), "distinct=" + std::to_string(distinct) +
                                         " duplicates=" + std::to_string(duplicates) +
                                         " not-copied=" + std::to_string(m_failedCopies.load()) +
                                         " unreadable=" + std::to_string(m_failedReads.load()) +
                                         " kept=" + std::to_string(m_failedDeletions.load())});
    m_state.JobRunning = false;
    m_outcome = Outcome::Completed;

    const int found = static_cast<int>(duplicates) + m_state.DuplicatesAtTarget.load();
    std::string summary = Message("Обработка завершена, найдено") + " " + std::to_string(found) +
                          " " + Message("дубликатов.");
    // Nothing that failed goes unsaid: each kind of failure has its line.
    const std::pair<int, std::string_view> failures[] = {
        {m_failedCopies.load(), "Не удалось скопировать файлов:"},
        {m_failedReads.load(), "Не удалось прочитать:"},
        {m_failedDeletions.load(), "Не удалось удалить исходных файлов:"},
    };
    for (const auto& [count, text] : failures) {
        if (count > 0) {
            summary += "\n" + Message(text) + " " + std::to_string(count);
        }
    }
    m_host.ShowMessage(summary, MessageKind::Summary);
    m_host.OpenResultDirectory(m_host.ResultDirectory());
}

bool Tessavo::TakeResultFolder(platform::ResultFolderLock& lock, const std::string& folder) {
    using State = platform::ResultFolderLock::State;
    State state = lock.TryTake(folder);
    if (state == State::Busy && m_waitForResultFolder) {
        m_host.ShowMessage(Message("Ожидание другой сортировки в папке") + " " + folder,
                           MessageKind::Notice);
        state = lock.Take(folder, [this] { return !m_stop.stop_requested(); });
        if (state == State::Busy) {
            m_state.JobRunning = false;
            m_outcome = Outcome::Stopped;
            return false;
        }
    }
    if (state == State::Busy) {
        m_state.JobRunning = false;
        m_outcome = Outcome::NotStarted;
        m_host.ShowMessage(Message("Папка результата занята другой сортировкой:") + " " + folder,
                           MessageKind::StartCheck);
        return false;
    }
    // Held, or no lock can be had here (a folder that cannot be written fails in the copies).
    return true;
}

void Tessavo::ReportPlaced(std::span<const ExifData* const> group,
                           const std::vector<PlacementResult>& results) {
    for (std::size_t i = 0; i < group.size(); ++i) {
        const PlacementResult& result = results[i];
        if (result.Kind == PlacementKind::AlreadyThere) {
            ++m_state.DuplicatesAtTarget;
            Journal("present", {group[i]->FileName, result.Destination});
        } else if (result.Kind == PlacementKind::OwnDestination) {
            Journal("own", {group[i]->FileName});
        } else if (result.Kind == PlacementKind::Failed) {
            ++m_failedCopies;
            Journal("failed", {group[i]->FileName, result.Error});
        }
        m_host.ReportPlacement(*group[i], result.Kind, result.Destination, result.Error);
        for (const CompanionPlacement& companion : result.Companions) {
            m_host.ReportCompanion(*group[i], companion.Source, companion.Destination);
        }
    }
}

void Tessavo::ReportUnreadable(const std::string& path, const std::string& reason) {
    ++m_failedReads;
    Journal("unreadable", {path, reason});
    m_host.ReportFailure(FailureKind::Read, path, reason);
}

void Tessavo::ReportDeletions(const std::vector<DeletionFailure>& failures) {
    for (const DeletionFailure& failure : failures) {
        ++m_failedDeletions;
        m_host.ReportFailure(FailureKind::Delete, failure.Source, failure.Reason);
    }
}

}  // namespace tessavo
