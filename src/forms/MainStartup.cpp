// The main window's start-up and shutdown: the state files, the command line, the special dates
// and the translation of the forms.

#include "forms/Main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include "engine/SourceList.h"
#include "engine/Tessavo.h"
#include "forms/About.h"
#include "forms/DatesList.h"
#include "forms/EvenAdd.h"
#include "forms/SettingsUnit.h"
#include "forms/SourceListModel.h"
#include "forms/Translation.h"
#include "language/Translate.h"
#include "platform/FileSystem.h"
#include "platform/StandardPaths.h"
#include "settings/SettingsFile.h"
#include "specialdates/EventsFile.h"

namespace tessavo {

// --- Start-up and shutdown ---------------------------------------------------------------------

void TMainForm::FormCreate() {
    // The source list takes drops through the event filter set up with the controls.
    SettingsPath = platform::StateFilePath("settings.ini");
    EventsPath = platform::StateFilePath("events.list");
    LangsPath = platform::LangsFilePath();
    // The window is sized and centred on its screen as it is first shown (showEvent).
}

void TMainForm::FormShow() {
    LoadSettings();
    LoadEvents();
    TakeCommandLine();
    RefreshEventList();
    LoadTranslation();
    ApplyLanguage();
}

void TMainForm::LoadSettings() {
    SettingsValues values;
    std::string resultDirectory;
    tessavo::LoadSettings(SettingsPath, values, resultDirectory);
    if (m_settingsForm != nullptr) {
        m_settingsForm->SettingsPath = SettingsPath;
        m_settingsForm->Values().Assign(std::move(values));
        m_settingsForm->ShowValues();
    }
    SetResultDirectory(resultDirectory);
}

void TMainForm::LoadEvents() {
    std::string error;
    Events.Assign(tessavo::LoadEvents(EventsPath, &error));
    m_eventsUnreadable = !error.empty();
}

void TMainForm::TakeCommandLine() {
    if (m_commandLine.empty()) {
        return;
    }
    EndPlaceholderMode();
    std::vector<std::string> added;
    std::vector<platform::ScanFailure> failures;
    const MediaTables tables = CurrentMediaTables();
    for (const std::string& argument : m_commandLine) {
        AddArgument(added, argument, m_fileTypeFilter, tables, &failures);
    }
    m_sources->Append(std::move(added));
    KeepScanFailures(std::move(failures));
    UpdateFileCount();
}

void TMainForm::RefreshEventList() {
    UserEvents->clear();
    for (const Event& event : *Events.Snapshot()) {
        UserEvents->addItem(SpecialDateLine(event));
    }
}

void TMainForm::EventAddButtonClick() {
    if (m_eventAddForm == nullptr) {
        return;
    }
    Event added;
    QString error;
    if (!m_eventAddForm->AskForEvent(Message("Добавление события"), added, error)) {
        if (!error.isEmpty()) {
            ShowMessageBox(error, MessageKind::Error);
        }
        return;
    }
    // A running job reads the dates through snapshots; this edit makes a new one.
    Events.Append(std::move(added));
    RefreshEventList();
}

void TMainForm::UserEventsDblClick() {
    const int row = UserEvents->currentRow();
    if (m_eventAddForm == nullptr || row < 0 || UserEvents->selectedItems().isEmpty()) {
        return;
    }
    const auto events = Events.Snapshot();
    if (static_cast<std::size_t>(row) >= events->size()) {
        return;
    }
    m_eventAddForm->ShowEvent((*events)[static_cast<std::size_t>(row)]);
    Event changed;
    QString error;
    if (!m_eventAddForm->AskForEvent(Message("Корректировка события"), changed, error)) {
        if (!error.isEmpty()) {
            ShowMessageBox(error, MessageKind::Error);
        }
        return;
    }
    Events.Replace(static_cast<std::size_t>(row), std::move(changed));
    RefreshEventList();
}

void TMainForm::UserEventsKeyDown(int key) {
    const int row = UserEvents->currentRow();
    if (key != Qt::Key_Delete || row < 0 || UserEvents->selectedItems().isEmpty()) {
        return;
    }
    Events.Remove(static_cast<std::size_t>(row));
    RefreshEventList();
}

void TMainForm::LoadTranslation() {
    auto table = std::make_shared<Translate>();
    table->Load(LangsPath);
    // The interface language is the one the language box shows, as the settings file set it.
    int language = Translate::RU;
    if (m_settingsForm != nullptr) {
        const std::vector<std::string>& items = LanguageItems();
        const int stored = m_settingsForm->Values().Snapshot()->LangBox;
        if (stored >= 0 && stored < static_cast<int>(items.size())) {
            language = ComboIndexOf(items[static_cast<std::size_t>(stored)], items);
        }
    }
    table->CurrentLang = Translate::LangFromIndex(language);
    LoadQtTranslation(table->CurrentLang);
    m_translator = std::move(table);
}

void TMainForm::LoadQtTranslation(int language) {
    // Qt's own texts (the buttons of message boxes, the file dialogs) follow the interface
    // language, from the translations Qt ships; English needs none. Indexes as Translate::LANG.
    static const char* const Codes[] = {"ru", "en", "fr", "es", "de"};
    const char* code = language >= 0 && language < 5 ? Codes[language] : "ru";
    m_qtTranslator.reset();
    if (std::string_view(code) == "en") {
        return;
    }
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(QStringLiteral("qtbase_") + QLatin1String(code),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator.get());
        m_qtTranslator = std::move(translator);
    }
}

QString TMainForm::TranslateText(const QString& text) const {
    return tessavo::TranslateText(m_translator.get(), text);
}

QString TMainForm::Message(std::string_view russian) const {
    return QString::fromUtf8(TranslateMessage(m_translator.get(), russian));
}

void TMainForm::TranslateComboBox(QComboBox* box) const {
    tessavo::TranslateComboBox(box, [this](const QString& text) { return TranslateText(text); });
}

void TMainForm::ApplyLanguage() {
    setWindowTitle(TranslateText(windowTitle()));
    ClearList->setText(TranslateText(ClearList->text()));
    ClearList->setToolTip(TranslateText(ClearList->toolTip()));
    EventAddButton->setText(TranslateText(EventAddButton->text()));
    AddFolder->setText(TranslateText(AddFolder->text()));
    File->setTitle(TranslateText(File->title()));
    AddFile->setText(TranslateText(AddFile->text()));
    AboutProgram->setText(TranslateText(AboutProgram->text()));
    UndoLastSort->setText(TranslateText(UndoLastSort->text()));
    SettingsMenu->setText(TranslateText(SettingsMenu->text()));
    SpecialDatesMenu->setText(TranslateText(SpecialDatesMenu->text()));
    Exit->setText(TranslateText(Exit->text()));
    Process->setText(TranslateText(Process->text()));
    StopProcessButton->setText(TranslateText(StopProcessButton->text()));
    PreviewButton->setText(TranslateText(PreviewButton->text()));
    PreviewMenu->setText(TranslateText(PreviewMenu->text()));
    for (QWidget* control :
         {static_cast<QWidget*>(ResultDirectoryEdit), static_cast<QWidget*>(SourcesFileType),
          static_cast<QWidget*>(UserEvents), static_cast<QWidget*>(UserFiles)}) {
        control->setToolTip(TranslateText(control->toolTip()));
    }
    TranslateComboBox(SourcesFileType);
    if (m_placeholderMode) {
        TranslatePlaceholderLines();
    }

    // Each dialog puts its own captions into the interface language.
    const TextTranslation translate = [this](const QString& text) { return TranslateText(text); };
    if (m_eventAddForm != nullptr) {
        m_eventAddForm->Retranslate(translate);
    }
    if (m_settingsForm != nullptr) {
        m_settingsForm->Retranslate(translate);
    }
    if (m_aboutForm != nullptr) {
        m_aboutForm->Retranslate(translate);
    }
}

void TMainForm::TranslatePlaceholderLines() {
    // Each line is looked up without the blanks that place it; an untranslated line keeps them.
    std::vector<std::string> lines;
    for (const std::string& line : PlaceholderLines()) {
        const QString caption = QString::fromUtf8(line).trimmed();
        const QString shown = caption.isEmpty() ? caption : TranslateText(caption);
        lines.push_back(shown == caption ? line : shown.toUtf8().toStdString());
    }
    ShowPlaceholderLines(std::move(lines));
}

void TMainForm::FormClose() {
    // The job holds its own reference to the table while it runs.
    m_translator.reset();
    m_savedSourceList.reset();
    SaveEvents();
    std::string error;
    if (!SaveResultDirectory(&error)) {
        QMessageBox::warning(this, QStringLiteral("Tessavo"), QString::fromStdString(error));
    }
    RequestStop();
    // From here on the job's requests to the interface are dropped instead of waited for, so
    // that nothing waits on a window that is going away. A job waiting on one meets the stop
    // request as soon as it goes on.
    m_host.BeginClosing();
}

void TMainForm::SaveEvents() {
    if (!m_eventsUnreadable) {
        tessavo::SaveEvents(EventsPath, *Events.Snapshot());
    }
}

bool TMainForm::SaveResultDirectory(std::string* error) {
    return tessavo::SaveResultDirectory(SettingsPath, ResultDirectory(), error);
}

}  // namespace tessavo
