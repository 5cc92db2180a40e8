// The main window's source list: what is dropped or chosen, the filter, the list's keys.

#include "forms/Main.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListView>

#include "engine/MediaKinds.h"
#include "engine/SourceList.h"
#include "forms/EvenAdd.h"
#include "forms/SettingsUnit.h"
#include "forms/SourceListModel.h"
#include "platform/FileSystem.h"
#include "platform/TextRules.h"

namespace tessavo {

// --- Source list -------------------------------------------------------------------------------

std::vector<std::string> TMainForm::PlaceholderLines() {
    // Nine empty lines come first and the text is appended after them, so the list has 13 lines:
    // text on the tenth, a blank eleventh, then the twelfth and thirteenth. The leading blanks set
    // where each line sits; TranslatePlaceholderLines trims them off before looking a line up.
    std::vector<std::string> lines(9);
    lines.push_back(std::string(49, ' ') + "Перетащите файлы фотографий и видео в это окно");
    lines.emplace_back();
    lines.push_back(std::string(52, ' ') + "Можно перетаскивать несколько папок и файлов ");
    lines.push_back(std::string(82, ' ') + "одновременно");
    return lines;
}

// Works once per placeholder mode: it drops back to an 8-point font and empties the source list.
// The drop, click and command-line paths call it before they append, so the clearing never removes
// real entries.
void TMainForm::EndPlaceholderMode() {
    if (!m_placeholderMode) {
        return;
    }
    m_placeholderMode = false;
    QFont font = UserFiles->font();
    font.setPointSize(8);
    UserFiles->setFont(font);
    m_sources->Clear();
}

// With no settings form, the formats come from a default-constructed SettingsValues.
MediaTables TMainForm::CurrentMediaTables() const {
    if (m_settingsForm == nullptr) {
        return MediaTablesFor(SettingsValues().ExtendedFormats);
    }
    return MediaTablesFor(m_settingsForm->Values().Snapshot()->ExtendedFormats);
}

// When the free function turns the path down, false is returned and the list is left as it was.
bool TMainForm::AddIfAccepted(const std::string& path) {
    std::vector<std::string> added;
    if (!tessavo::AddIfAccepted(added, path, m_fileTypeFilter, CurrentMediaTables())) {
        return false;
    }
    m_sources->Append(std::move(added));
    return true;
}

void TMainForm::AddFolderContents(const std::string& folder) {
    std::vector<std::string> added;
    std::vector<platform::ScanFailure> failures;
    tessavo::AddFolderContents(added, folder, m_fileTypeFilter, CurrentMediaTables(), &failures);
    m_sources->Append(std::move(added));
    // New scan failures are added to the ones already kept, never put in their place.
    KeepScanFailures(std::move(failures));
}

// An empty batch returns before the lock is taken. The same mutex guards ScanFailures, which the
// job calls from its own thread.
void TMainForm::KeepScanFailures(std::vector<platform::ScanFailure> failures) {
    if (failures.empty()) {
        return;
    }
    std::lock_guard lock(m_scanFailuresMutex);
    m_scanFailures.insert(m_scanFailures.end(), std::make_move_iterator(failures.begin()),
                          std::make_move_iterator(failures.end()));
}

void TMainForm::ForgetScanFailures() {
    std::lock_guard lock(m_scanFailuresMutex);
    m_scanFailures.clear();
}

void TMainForm::UpdateFileCount() {
    // While the placeholder is shown, the count panel is left alone.
    if (m_placeholderMode) {
        return;
    }
    StatusPanels[0]->setText(QString::number(m_sources->Count()) + ' ' + Message("файлов."));
}

void TMainForm::UserFilesDropFiles(const std::vector<std::string>& paths) {
    EndPlaceholderMode();
    // Every dropped path is offered itself first (a folder named like a photo is listed too),
    // then each is searched as a folder (a file yields nothing). One change of the list.
    std::vector<std::string> added;
    const MediaTables tables = CurrentMediaTables();
    for (const std::string& path : paths) {
        tessavo::AddIfAccepted(added, path, m_fileTypeFilter, tables);
    }
    std::vector<platform::ScanFailure> failures;
    for (const std::string& path : paths) {
        tessavo::AddFolderContents(added, path, m_fileTypeFilter, tables, &failures);
    }
    m_sources->Append(std::move(added));
    KeepScanFailures(std::move(failures));
    UpdateFileCount();
}

void TMainForm::UserFilesDblClick() {
    if (m_placeholderMode) {
        return;
    }
    // Uses the focused row, not the row under the mouse. An index that is not valid opens nothing.
    const QModelIndex focused = UserFiles->currentIndex();
    if (!focused.isValid()) {
        return;
    }
    // An empty optional means the model has no entry at that row, so nothing is opened.
    if (const std::optional<std::string> path =
            m_sources->Item(static_cast<std::size_t>(focused.row()))) {
        QDesktopServices::openUrl(platform::LocalFileUrl(*path));
    }
}

void TMainForm::UserFilesKeyDown(int key) {
    // A running job reads the list by position: entries stay until it has ended.
    if (key == Qt::Key_Delete && !JobActive()) {
        std::vector<int> rows;
        for (const QModelIndex& index : UserFiles->selectionModel()->selectedIndexes()) {
            rows.push_back(index.row());
        }
        m_sources->RemoveRows(std::move(rows));
    }
    // The count is refreshed after every key, including a Delete that a running job blocked.
    UpdateFileCount();
}

void TMainForm::UserFilesMouseMove(const QPoint& position) {
    if (m_placeholderMode) {
        return;
    }
    const QModelIndex index = UserFiles->indexAt(position);
    if (index.isValid()) {
        InfoPanel->setText(index.data().toString());
    }
}

void TMainForm::UserFilesMouseLeave() {
    InfoPanel->clear();
}

// The button is also disabled by ShowJobControls; this check covers a click that arrives anyway.
// Along with the list and its scan failures, the job records kept in the shared state are cleared
// too.
void TMainForm::ClearListClick() {
    if (JobActive()) {
        return;
    }
    m_sources->Clear();
    ForgetScanFailures();
    m_state.ClearJobRecords();
    UpdateFileCount();
}

void TMainForm::SourcesFileTypeChange() {
    const int previous = m_fileTypeFilter;
    const QString text = SourcesFileType->currentText();
    // If several items share the text, the last match wins. If none matches, the filter stays as
    // it was.
    for (int i = 0; i < SourcesFileType->count(); ++i) {
        if (text == SourcesFileType->itemText(i)) {
            m_fileTypeFilter = i;
        }
    }
    // Only narrowing removes entries; switching to all types brings nothing back. For example,
    // going from photos to videos keeps only the listed videos.
    if (m_fileTypeFilter != previous && m_fileTypeFilter != AllMediaTypes) {
        const int filter = m_fileTypeFilter;
        const MediaTables tables = CurrentMediaTables();
        m_sources->KeepIf([filter, tables](const std::string& path) {
            // The filter and tables are copied into the predicate. Any filter other than
            // PhotosOnly keeps videos here.
            return filter == PhotosOnly ? IsPhotoFile(path, tables) : IsVideoFile(path, tables);
        });
    }
    UpdateFileCount();
}

std::vector<std::string> TMainForm::ChooseFiles(const QString& title) {
    QFileDialog dialog(this, title);
    dialog.setObjectName("OpenDialog");
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    std::vector<std::string> files;
    // A cancelled dialog gives an empty vector, and callers take that as "do nothing".
    if (dialog.exec() != QDialog::Accepted) {
        return files;
    }
    for (const QString& file : dialog.selectedFiles()) {
        files.push_back(platform::PathToBytes(file));
    }
    return files;
}

void TMainForm::AddFolderClick() {
    const std::vector<std::string> files = ChooseFiles(AddFolder->text());
    if (files.empty()) {
        return;
    }
    EndPlaceholderMode();
    // Only the folder of the first chosen file is scanned, with the type filter; the other chosen
    // files play no part.
    AddFolderContents(std::string(platform::FolderPart(files.front())));
    UpdateFileCount();
}

void TMainForm::AddFileClick() {
    std::vector<std::string> files = ChooseFiles(AddFile->text());
    if (files.empty()) {
        return;
    }
    EndPlaceholderMode();
    // The chosen files are appended as they are, without going through AddIfAccepted or the type
    // filter.
    m_sources->Append(std::move(files));
    UpdateFileCount();
}

}  // namespace tessavo
