/*
 * A folder picker on Qt's own file dialog that accepts a path that does not exist yet. accept()
 * asks AskToCreate, creates the folder together with its parents, reports a failure through
 * CreateFailed and keeps the dialog open, and only after a success finishes the usual acceptance.
 */
#include "forms/FolderDialog.h"

#include <QDir>
#include <QFileInfo>

#include "platform/FileSystem.h"
#include "platform/TextRules.h"

namespace tessavo {

FolderDialog::FolderDialog(QWidget* parent, const QString& caption, const QString& start)
    : QFileDialog(parent, caption, start) {
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly);
    setOption(QFileDialog::DontUseNativeDialog);
}

void FolderDialog::accept() {
    const QStringList chosen = selectedFiles();
    // An existing folder, or more than one selection, goes straight to the usual acceptance.
    if (chosen.size() == 1 && !QFileInfo::exists(chosen.front())) {
        const QString folder = QDir::cleanPath(chosen.front());
        // With AskToCreate unset, or when it answers no, the dialog stays open.
        if (!AskToCreate || !AskToCreate(folder)) {
            return;
        }
        std::string error;
        if (!platform::CreateDirectories(platform::PathToBytes(folder), &error)) {
            if (CreateFailed) {
                CreateFailed(folder, QString::fromUtf8(error));
            }
            return;
        }
        // The dialog now finds the folder it was asked for.
        selectFile(folder);
    }
    QFileDialog::accept();
}

}  // namespace tessavo
