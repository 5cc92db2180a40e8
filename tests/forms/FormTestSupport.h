#pragma once

// What the form tests share: a temporary folder of real files, a user who answers message boxes
// and file dialogs, drops made of real drag-and-drop events, and the desktop's "open" requests
// caught through Qt's own URL handler hook.

#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <QWidget>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tessavo {
class TMainForm;
}

namespace tessavo::test {

/// The longest a test waits for the job or the interface (not a time limit that is measured).
inline constexpr int PatienceMs = 60000;

/// The bytes of the file `path` (empty when it cannot be read).
inline std::string FileContent(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

/// The child control of `form` named `name`; a missing control ends the test run.
template <typename T>
T* Control(QWidget& form, const char* name) {
    T* control = form.findChild<T*>(name);
    if (control == nullptr) {
        qFatal("no control %s", name);
    }
    return control;
}

/// A fresh temporary folder, removed at the end of the test.
class TempTree {
public:
    TempTree();
    /// Removes the tree byte for byte (names that are not UTF-8 included).
    ~TempTree();
    /// The full path of `relative` inside the tree, as bytes.
    std::string Path(const std::string& relative) const;
    /// Writes `content` to `relative`, creating its folders; returns the full path.
    std::string Write(const std::string& relative, const std::string& content = "x");
    /// Creates the folder `relative` with its parents; returns the full path.
    std::string MakeFolder(const std::string& relative);

private:
    QTemporaryDir m_dir;
};

/// Answers every modal message box that appears (with `Answer`, else its OK or Yes button) and
/// keeps its text; chooses `Files`, or types `Typed`, in a file dialog that appears (or cancels
/// it when there is neither).
class ModalAnswerer : public QObject {
    Q_OBJECT

public:
    ModalAnswerer();
    /// The texts of the message boxes answered so far, in order, and the detailed text of each
    /// (empty when it had none).
    QStringList Messages;
    QStringList Details;
    /// What the next file dialog chooses (full paths); empty: cancel.
    QStringList Files;
    /// A path typed into the next file dialog's name field, as a user types it; chosen instead
    /// of `Files`.
    QString Typed;
    /// How many file dialogs were answered.
    int FileDialogs = 0;
    /// The button a message box is answered with; none: OK, or Yes where there is no OK (a box
    /// without the button is answered so too).
    QMessageBox::StandardButton Answer = QMessageBox::NoButton;
    /// Ticks a message box's check box before answering it.
    bool TickCheckBox = false;

private:
    void Poll();
    QTimer m_timer;
};

/// Catches the desktop's "open" requests for file:// URLs while it exists.
class OpenedUrls : public QObject {
    Q_OBJECT

public:
    OpenedUrls();
    ~OpenedUrls() override;
    QList<QUrl> Urls;

public Q_SLOTS:
    void Open(const QUrl& url);
};

/// Drags `paths` (as file URLs) onto the source list and drops them there with real
/// drag-and-drop events. Returns whether the list accepted the drop.
bool DropOnSourceList(TMainForm& form, const std::vector<std::string>& paths);

/// The text of panel `index` of the status bar `bar` ("StatusBar" or "InfoBar").
QString PanelText(TMainForm& form, const char* bar, int index);

/// The entries of the source list.
std::vector<std::string> Entries(TMainForm& form);

/// Points the state files of `form` into `tree`, so a test never touches the build folder's.
void UseStateFilesIn(TMainForm& form, const TempTree& tree);

}  // namespace tessavo::test
