#pragma once

#include <QLocale>
#include <QMainWindow>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/JobState.h"
#include "engine/MediaKinds.h"
#include "engine/SortHost.h"
#include "forms/JobHost.h"
#include "forms/Session.h"
#include "specialdates/EventList.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QMenu;
class QMimeData;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;
class QTranslator;

namespace tessavo {

class SourceListModel;
class TAboutForm;
class TEventAddForm;
class TSettingsForm;
class Tessavo;
class Translate;

/// The main window: the source list, the result directory, the file-type filter, and the start,
/// stop and progress of a sort job. The job reaches it through its TJobHost, from the job's own
/// thread; the window's timer shows the progress the host stored and carries out the requests
/// the host queued.
class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    /// Builds the window and runs FormCreate. `commandLine` holds the program's arguments (without
    /// the program's own path), as bytes; they are taken into the source list by FormShow.
    /// `session` holds the special dates and the options; it outlives the window.
    explicit TMainForm(Session& session, std::vector<std::string> commandLine = {},
                       QWidget* parent = nullptr);
    /// Asks a running job to stop and waits until its thread has returned.
    ~TMainForm() override;

    /// Connects the dialogs, created after the main window. Must be called before the window is
    /// shown; the dialogs must outlive every job (see StopJobAndWait).
    void AttachForms(TEventAddForm& eventAddForm, TSettingsForm& settingsForm,
                     TAboutForm& aboutForm);

    /// Where settings.ini, events.list and langs.ini are read and written. Set by FormCreate;
    /// may be changed before the window is first shown.
    std::string SettingsPath;
    std::string EventsPath;
    std::string LangsPath;
    /// The address below which the user manual "/tessavo.html" lies: a file:// URL of the folder
    /// of the installed manual. No trailing slash.
    std::string SiteAddress;
    /// The special dates (the session's): loaded at start-up, looked up by a running job, saved
    /// at every change in their list and at close.
    EventList& Events;

    // --- Source list --------------------------------------------------------------------------

    /// The entries of the source list (paths as bytes).
    SourceListModel& SourceList() { return *m_sources; }
    /// True while the list shows its placeholder lines instead of paths.
    bool PlaceholderMode() const { return m_placeholderMode; }
    /// The thirteen placeholder lines shown until the first files arrive.
    static std::vector<std::string> PlaceholderLines();
    /// 0 all media, 1 photos, 2 videos (see FileTypeFilter in MediaKinds.h).
    int FileTypeFilter() const { return m_fileTypeFilter; }
    /// The extension tables the options choose now (ExtendedFormats); the extended ones before
    /// the settings dialog exists.
    MediaTables CurrentMediaTables() const;

    /// Leaves placeholder mode for good: removes the placeholder lines and switches to the list's
    /// normal font. Does nothing in normal mode.
    void EndPlaceholderMode();
    /// Appends `path` when its kind passes the file-type filter; returns whether it did.
    bool AddIfAccepted(const std::string& path);
    /// Adds every accepted file below `folder`, at any depth (files before subfolders).
    void AddFolderContents(const std::string& folder);
    /// Shows the number of entries in the status bar; nothing in placeholder mode.
    void UpdateFileCount();
    /// Takes dropped paths: each path offered itself, then the contents of each as a folder.
    void UserFilesDropFiles(const std::vector<std::string>& paths);

    /// Opens the focused entry with the desktop's default program; nothing for a placeholder line.
    void UserFilesDblClick();
    /// Removes the selected entries on Delete; refreshes the count after every key.
    void UserFilesKeyDown(int key);
    void ClearListClick();
    void SourcesFileTypeChange();
    /// Asks for a file and adds the accepted contents of its folder.
    void AddFolderClick();
    /// Asks for files and adds each, whatever its kind.
    void AddFileClick();

    // --- Job control ----------------------------------------------------------------------------

    /// The job state shared with the worker (flags, counters, JobRecords).
    JobState& Job() { return m_state; }
    /// True while a worker thread exists that has not returned from its job.
    bool JobActive() const;
    /// The entries the last started job was given, restored by the stop button.
    const std::vector<std::string>& SavedSourceList() const {
        static const std::vector<std::string> none;
        return m_savedSourceList ? *m_savedSourceList : none;
    }

    /// Starts a sort job over the source list, or says why it cannot.
    void ProcessClick();
    /// Shows what a sort job would do now (a dry run, see TPreviewForm), from where the real
    /// job can be started. Changes nothing: the list stays, no folder is made or opened.
    void PreviewClick();
    /// Stops the job and brings back the list it was started with.
    void StopProcessButtonClick();
    /// Asks a running job to stop; does not wait.
    void RequestStop();
    /// Shows the latest progress of the job and carries out its pending requests. Runs every
    /// 50 ms on the interface thread.
    void ShowSortTimerTimer();
    /// Ends closing: stops a running job and waits until its thread has returned. From here on
    /// the job's requests to the interface are dropped instead of waited for.
    void StopJobAndWait();

    /// A size in bytes as text with two decimals at most and the unit (512 Bytes, 1,5 Kb,
    /// 3.34 Mb in `locale`'s decimal separator); empty for 0.
    static QString FormatFileSize(std::uint64_t bytes, const QLocale& locale = QLocale());

    // --- Start-up and shutdown -------------------------------------------------------------------

    /// The state files' paths and the drop target; run by the constructor.
    void FormCreate();
    /// The start-up sequence, run when the window is first shown: LoadSettings, LoadEvents, the
    /// command-line arguments, RefreshEventList, LoadTranslation, ApplyLanguage.
    void FormShow();
    /// The shutdown sequence, run when the window closes: releases the translation table and the
    /// lists, SaveEvents, SaveResultDirectory, RequestStop.
    void FormClose();
    void ExitClick();

    /// Loads settings.ini: the options into the settings dialog and the result directory.
    void LoadSettings();
    /// Loads the special dates from events.list (none when it is missing or unreadable).
    void LoadEvents();
    /// Takes the command-line arguments into the source list.
    void TakeCommandLine();
    /// Fills the special-date list from the special dates.
    void RefreshEventList();
    /// Asks for a special date in the special-date dialog and appends it. A number field that
    /// does not hold an integer is reported and changes nothing.
    void EventAddButtonClick();
    /// Changes the selected special date in the special-date dialog, in place; nothing when no
    /// entry is selected. A number field that does not hold an integer is reported and changes
    /// nothing.
    void UserEventsDblClick();
    /// Removes the selected special date on Delete, without asking.
    void UserEventsKeyDown(int key);
    /// Creates the translation table, loads langs.ini and chooses the interface language.
    void LoadTranslation();
    /// Puts Qt's own texts into `language` (a Translate::LANG).
    void LoadQtTranslation(int language);
    /// Translates the captions, hints and items of the forms into the interface language.
    void ApplyLanguage();
    /// Writes the special dates to events.list, silently; never over a file that existed but
    /// could not be read at start-up, whose records were never loaded.
    void SaveEvents();
    /// Writes the result directory to settings.ini; false with the reason in `error` when the
    /// file could not be written.
    bool SaveResultDirectory(std::string* error);

    /// `text` (an interface text) in the interface language.
    QString TranslateText(const QString& text) const;
    /// Translates the items and the shown text of `box`; its item order does not change.
    void TranslateComboBox(QComboBox* box) const;
    /// A message the program composes (its Russian text) in the interface language.
    QString Message(std::string_view russian) const;
    /// The translation table, null before LoadTranslation and after closing.
    std::shared_ptr<const Translate> Translator() const { return m_translator; }

    /// The result directory as bytes (what the edit shows, or the exact bytes it was loaded
    /// with while the text is unchanged). Any thread.
    std::string ResultDirectory();
    /// Puts `directory` (bytes) into the result-directory edit.
    void SetResultDirectory(const std::string& directory);

    // --- What the job asks of the window, on the interface thread ---------------------------

    /// The job's side of the window (its SortHost).
    TJobHost& Host() { return m_host; }
    /// The folders that could not be listed since the list was last emptied. Any thread.
    std::vector<platform::ScanFailure> ScanFailures();
    /// The job has read the whole list: it is emptied, unless Stop has just brought it back.
    void JobEmptiedList();
    /// Shows a note of the job that awaits no answer.
    void ShowNotice(const QString& text);
    /// Carries out the job's pending requests (TJobHost::RunCalls). The job's thread posts it
    /// by name, so that nothing this program allocates passes between the threads inside Qt's
    /// event queue, whose locks the thread sanitizer cannot see.
    Q_INVOKABLE void RunJobCalls();
    /// Shows the progress the job reported since it was last shown.
    void ShowLatestProgress();

    /// Shows `text` in a modal message box titled "Tessavo" and returns when it is answered.
    /// `details`, when given, is behind a button that shows it (as text that can be copied).
    void ShowMessageBox(const QString& text, MessageKind kind = MessageKind::StartCheck,
                        const QString& details = {});

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// The phase of the job whose progress is shown, for its time left.
    struct ProgressPhase {
        std::string Label;
        int Maximum = -1;
        int Position = 0;
        int StartPosition = 0;
        std::chrono::steady_clock::time_point Start;
    };

    void CreateControls();
    /// The source list, and the special dates' list and button, which stay hidden.
    void CreateSourceList(QWidget* client);
    void CreateStatusBars(QWidget* client);
    void CreateMenu();
    /// Puts the placeholder `lines` into the list, in a font that lets them fit its first width.
    void ShowPlaceholderLines(std::vector<std::string> lines);
    /// Shows the placeholder lines in the interface language.
    void TranslatePlaceholderLines();
    /// The window's size as it first opens, where the screen allows.
    QSize DefaultSize() const;
    void DisplayProgress(const ProgressReport& report);
    /// Puts the bar and the status line back as they are between jobs.
    void ClearProgress();
    /// "N из M, P%", with ", осталось ~T" once the pace of the phase is known.
    QString ProgressText(const ProgressReport& report);
    /// Asks before a job that deletes the sources, unless the user said not to ask again;
    /// false when the job must not start.
    bool ConfirmDeletion();
    /// Enables the controls that must not act while a job runs.
    void ShowJobControls();
    void UserFilesMouseMove(const QPoint& position);
    void UserFilesMouseLeave();
    void ResultDirectoryBrowseClick();
    void SettingsMenuClick();
    /// Shows the special dates, to add, change and remove them; each change is saved at once.
    void SpecialDatesMenuClick();
    void AboutProgramClick();
    /// Puts back what the last sort did, after the user has seen how many files that is.
    void UndoLastSortClick();
    /// Runs `work` on a thread of its own while the window stays drawn and closed to input;
    /// then clears the progress bar.
    void RunBesideWindow(const std::function<void()>& work);
    void ResultDirectoryChange(const QString& text);
    std::vector<std::string> ChooseFiles(const QString& title);
    /// Remembers folders that could not be listed, for the next job to report.
    void KeepScanFailures(std::vector<platform::ScanFailure> failures);
    void ForgetScanFailures();

    // Controls, named as their object names.
    QLineEdit* ResultDirectoryEdit = nullptr;
    QAction* ResultDirectoryBrowse = nullptr;
    QListView* UserFiles = nullptr;
    QListWidget* UserEvents = nullptr;
    QPushButton* EventAddButton = nullptr;
    QPushButton* ClearList = nullptr;
    QPushButton* StopProcessButton = nullptr;
    QComboBox* SourcesFileType = nullptr;
    QPushButton* Process = nullptr;
    QPushButton* PreviewButton = nullptr;
    QStatusBar* InfoBar = nullptr;
    QLabel* InfoPanel = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* StatusPanels[3] = {};
    QProgressBar* Progress = nullptr;
    QTimer* ShowSortTimer = nullptr;
    QMenu* File = nullptr;
    QAction* AddFolder = nullptr;
    QAction* AddFile = nullptr;
    QAction* SettingsMenu = nullptr;
    QAction* SpecialDatesMenu = nullptr;
    QAction* PreviewMenu = nullptr;
    QAction* AboutProgram = nullptr;
    QAction* UndoLastSort = nullptr;
    QAction* UnderLine = nullptr;
    QAction* Exit = nullptr;

    TEventAddForm* m_eventAddForm = nullptr;
    TSettingsForm* m_settingsForm = nullptr;
    TAboutForm* m_aboutForm = nullptr;

    std::vector<std::string> m_commandLine;
    SourceListModel* m_sources = nullptr;
    bool m_placeholderMode = true;
    int m_fileTypeFilter = 0;
    // Shared with the list itself until either changes: saving it copies nothing.
    std::shared_ptr<const std::vector<std::string>> m_savedSourceList;
    std::shared_ptr<const Translate> m_translator;
    std::unique_ptr<QTranslator> m_qtTranslator;
    bool m_eventsUnreadable = false;
    bool m_shown = false;
    bool m_closed = false;

    // Folders that could not be listed while the list was filled; read by the job.
    std::mutex m_scanFailuresMutex;
    std::vector<platform::ScanFailure> m_scanFailures;
    // Those of the list the last job started with, brought back with it by Stop.
    std::vector<platform::ScanFailure> m_savedScanFailures;

    // The result directory as the job reads it.
    std::mutex m_resultMutex;
    std::string m_resultDirectory;
    // The bytes the edit was last filled with, kept while its text is unchanged.
    std::string m_resultDirectoryLoaded;

    // The job. The host outlives the worker, which the window joins before it goes.
    JobState m_state;
    TJobHost m_host{*this};
    std::unique_ptr<Tessavo> m_worker;
    // A job has been started and not yet forgotten by Stop or by the next start.
    bool m_jobKnown = false;
    // The phase whose progress is shown, for its time left.
    ProgressPhase m_phase;
    // Stop was pressed: the display says so and the stopped job's last reports are dropped.
    bool m_stopShown = false;
};

}  // namespace tessavo
