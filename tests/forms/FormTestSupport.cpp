/*
 * Helpers for the form tests. TempTree builds a temporary folder of real files and deletes it
 * itself. ModalAnswerer polls every 5 ms for the active modal widget and answers message boxes and
 * file dialogs. OpenedUrls records the file URLs the desktop is asked to open. The free functions
 * drive or read the main form through its children's object names. The answerer and the URL
 * catcher act only while they exist, so a test creates them before the action that opens a dialog
 * or a URL.
 */
#include "FormTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

#include <filesystem>
#include <fstream>

#include "forms/Main.h"
#include "forms/SourceListModel.h"

namespace tessavo::test {

TempTree::TempTree() {
    if (!m_dir.isValid()) {
        qFatal("cannot create a temporary folder");
    }
    // The destructor removes the tree instead, through std::filesystem on the encoded bytes of the
    // path.
    m_dir.setAutoRemove(false);
}

TempTree::~TempTree() {
    std::error_code ignored;
    // Errors are swallowed so that the destructor never throws; a tree that cannot be fully
    // removed is left behind.
    std::filesystem::remove_all(QFile::encodeName(m_dir.path()).toStdString(), ignored);
}

std::string TempTree::Path(const std::string& relative) const {
    return QFile::encodeName(m_dir.path()).toStdString() + "/" + relative;
}

std::string TempTree::Write(const std::string& relative, const std::string& content) {
    const std::string path = Path(relative);
    // Creates the folders of everything before the last slash. Path always inserts a slash, so for
    // "Camera/a.jpg" this creates "<tree>/Camera".
    QDir().mkpath(QFile::decodeName(QByteArray::fromStdString(path.substr(0, path.rfind('/')))));
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

std::string TempTree::MakeFolder(const std::string& relative) {
    const std::string path = Path(relative);
    QDir().mkpath(QFile::decodeName(QByteArray::fromStdString(path)));
    return path;
}

ModalAnswerer::ModalAnswerer() {
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::Poll);
    m_timer.start(5);
}

void ModalAnswerer::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    // A modal widget that is not yet visible is left for a later tick of the timer.
    if (modal == nullptr || !modal->isVisible()) {
        return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        Messages << box->text();
        Details << box->detailedText();
        if (TickCheckBox && box->checkBox() != nullptr) {
            box->checkBox()->setChecked(true);
        }
        // For example, Answer set to Yes on a box with only OK makes button() return null, and the
        // fallback below clicks OK.
        QAbstractButton* chosen = Answer != QMessageBox::NoButton ? box->button(Answer) : nullptr;
        if (chosen == nullptr) {
            const bool hasOk = box->button(QMessageBox::Ok) != nullptr;
            chosen = box->button(hasOk ? QMessageBox::Ok : QMessageBox::Yes);
        }
        chosen->click();
    } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        ++FileDialogs;
        if (!Typed.isEmpty()) {
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(Typed);
            // Queued: the dialog may ask a question of its own, which this poll answers.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            return;
        }
        if (Files.isEmpty()) {
            dialog->reject();
            return;
        }
        // Every chosen file is taken to lie in the first file's folder; only file names are
        // selected.
        dialog->setDirectory(QFileInfo(Files.front()).absolutePath());
        QStringList names;
        for (const QString& file : Files) {
            // Each name is quoted and the names are joined by spaces, e.g. "a.jpg" "b.jpg", so
            // several files are selected at once.
            names << '"' + QFileInfo(file).fileName() + '"';
        }
        dialog->selectFile(names.join(' '));
        QMetaObject::invokeMethod(dialog, "accept");
    }
}

OpenedUrls::OpenedUrls() {
    // Qt calls Open by its name, so it has to stay a slot with this signature.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open");
}

OpenedUrls::~OpenedUrls() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void OpenedUrls::Open(const QUrl& url) {
    Urls << url;
}

bool DropOnSourceList(TMainForm& form, const std::vector<std::string>& paths) {
    auto* list = form.findChild<QListView*>("UserFiles");
    QMimeData mime;
    QList<QUrl> urls;
    for (const std::string& path : paths) {
        urls << QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path)));
    }
    mime.setUrls(urls);
    // Uses the centre of the viewport so that the drag and the drop land inside the list.
    const QPoint where = list->viewport()->rect().center();
    QDragEnterEvent enter(where, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &enter);
    // As in a real drag, the drop is sent only when the enter event was accepted.
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(QPointF(where), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &drop);
    return drop.isAccepted();
}

QString PanelText(TMainForm& form, const char* bar, int index) {
    auto* statusBar = form.findChild<QStatusBar*>(bar);
    // Each panel is found by its object name, "Panel" followed by the index, e.g. "Panel1".
    auto* panel = statusBar->findChild<QLabel*>(QStringLiteral("Panel%1").arg(index));
    return panel->text();
}

std::vector<std::string> Entries(TMainForm& form) {
    return form.SourceList().Items();
}

void UseStateFilesIn(TMainForm& form, const TempTree& tree) {
    // All three state files are read and written inside the tree, so they disappear with it.
    form.SettingsPath = tree.Path("settings.ini");
    form.EventsPath = tree.Path("events.list");
    form.LangsPath = tree.Path("langs.ini");
}

}  // namespace tessavo::test
