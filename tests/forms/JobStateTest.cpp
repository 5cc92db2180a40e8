// The main window driven as a user without a mouse would, and what it shows of a job: the menu
// and the job from the keyboard, the state after a stop, the list locked while a job reads it,
// the copy count against the failures, the question before deleting the sources, the folder
// picker that creates a folder, and Qt's own texts in the interface language.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include "FormTestSupport.h"
#include "forms/Forms.h"
#include "settings/SettingsFile.h"

namespace tessavo::test {

using Paths = std::vector<std::string>;

class JobStateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void KeyboardOnlyJob();
    void EscapeStopsAndSaysSo();
    void CopyCountLeavesOutTheFailures();
    void AskBeforeDeletingTheSources();
    void FolderPickerCreatesAMissingFolder();
    void QtTextsInTheInterfaceLanguage();
};

namespace {

Paths Photos(TempTree& tree, int count) {
    Paths photos;
    for (int i = 0; i < count; ++i) {
        photos.push_back(tree.Write("Camera/p" + std::to_string(1000 + i) + ".jpg",
                                    "2012:05:04 21:49:19 photo " + std::to_string(i)));
    }
    return photos;
}

/// The main window shown and active, on state files in `tree`.
struct Window {
    explicit Window(TempTree& tree) {
        UseStateFilesIn(forms.MainForm, tree);
        forms.MainForm.show();
        QApplication::setActiveWindow(&forms.MainForm);
    }
    TMainForm& Form() { return forms.MainForm; }
    Forms forms;
};

}  // namespace

void JobStateTest::KeyboardOnlyJob() {
    TempTree tree;
    const Paths photos = Photos(tree, 3);
    Window window(tree);
    TMainForm& form = window.Form();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* menu = form.findChild<QMenu*>("File");

    // The menu opens from the keyboard, both ways, and shows its shortcuts.
    for (const QKeyCombination key : {QKeyCombination(Qt::Key_F10), Qt::ALT | Qt::Key_M}) {
        QTest::keyClick(&form, key.key(), key.keyboardModifiers());
        QTRY_VERIFY(menu->isVisible());
        menu->close();
        QTRY_VERIFY(!menu->isVisible());
    }
    for (const char* action :
         {"SettingsMenu", "SpecialDatesMenu", "UndoLastSort", "AboutProgram", "Exit"}) {
        QVERIFY2(!form.findChild<QAction*>(action)->shortcut().isEmpty(), action);
    }

    // Tab walks the window in reading order (an editable box's own edit counts as the box).
    QStringList walked;
    Control<QLineEdit>(form, "ResultDirectory")->setFocus();
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        walked << (focus->objectName().isEmpty() ? focus->parentWidget() : focus)->objectName();
    }
    QCOMPARE(walked, (QStringList{"UserFiles", "ClearList", "StopProcessButton", "SourcesFileType",
                                  "PreviewButton", "Process"}));

    // The result folder typed, the files chosen with Ctrl+I, the job started with Ctrl+Enter.
    ModalAnswerer user;
    OpenedUrls opened;
    auto* result = Control<QLineEdit>(form, "ResultDirectory");
    result->setFocus();
    result->selectAll();
    QTest::keyClicks(result, QString::fromStdString(tree.Path("Sorted")));
    user.Files = {QString::fromStdString(photos[0]), QString::fromStdString(photos[1])};
    QTest::keyClick(&form, Qt::Key_I, Qt::ControlModifier);
    QTRY_COMPARE(Entries(form).size(), 2u);
    // The offscreen platform gives the window no focus back after a dialog, as a desktop does.
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, Qt::Key_Return, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!user.Messages.isEmpty(), PatienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(!form.JobActive(), PatienceMs);
    QCOMPARE(user.Messages, QStringList{"Обработка завершена, найдено 0 дубликатов."});
    QVERIFY(QFile::exists(QString::fromStdString(tree.Path("Sorted/p1000.jpg"))));
    QCOMPARE(PanelText(form, "StatusBar", 0), QStringLiteral("0 файлов."));
}

void JobStateTest::EscapeStopsAndSaysSo() {
    TempTree tree;
    const Paths photos = Photos(tree, 300);
    Window window(tree);
    TMainForm& form = window.Form();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.SetResultDirectory(tree.Path("Sorted"));
    QVERIFY(DropOnSourceList(form, {tree.Path("Camera")}));
    ModalAnswerer user;
    OpenedUrls opened;
    auto* clear = Control<QPushButton>(form, "ClearList");

    form.ProcessClick();
    // While the job reads the list, the list cannot be emptied.
    QTRY_VERIFY(!clear->isEnabled() || !form.JobActive());
    if (form.JobActive()) {
        clear->click();
        QVERIFY(!Entries(form).empty() || form.Job().JobRecordCount() > 0);
    }
    QTest::keyClick(&form, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!form.JobActive(), PatienceMs);
    QTest::qWait(100);  // a few ticks of the display timer
    if (user.Messages.isEmpty()) {
        // Stopped before its end: the display says so and keeps saying it.
        QCOMPARE(PanelText(form, "InfoBar", 0), QStringLiteral("Остановлено"));
        QCOMPARE(Entries(form).size(), photos.size());
        QCOMPARE(PanelText(form, "StatusBar", 0), QStringLiteral("300 файлов."));
    }
    QTRY_VERIFY(clear->isEnabled());
}

void JobStateTest::CopyCountLeavesOutTheFailures() {
    TempTree tree;
    tree.Write("settings.ini", "[SETTINGS]\nLevels=\"$YYYY\"\n");
    Photos(tree, 3);
    tree.Write("Other/late.jpg", "2013:01:01 10:00:00 later");
    // A file where the 2012 folder would go: the three photos of 2012 cannot be copied.
    tree.Write("Sorted/2012", "in the way");
    Window window(tree);
    TMainForm& form = window.Form();
    form.SetResultDirectory(tree.Path("Sorted"));
    QVERIFY(DropOnSourceList(form, {tree.Path("Camera"), tree.Path("Other")}));
    ModalAnswerer user;
    OpenedUrls opened;
    form.ProcessClick();
    QTRY_VERIFY_WITH_TIMEOUT(!user.Messages.isEmpty(), PatienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(!form.JobActive(), PatienceMs);
    QVERIFY2(user.Messages[0].contains(QStringLiteral("Не удалось скопировать файлов: 3")),
             qPrintable(user.Messages[0]));
    QCOMPARE(user.Details[0].count('\n'), 3);
    QCOMPARE(PanelText(form, "StatusBar", 1), QStringLiteral("скопировано 1 файлов."));
}

void JobStateTest::AskBeforeDeletingTheSources() {
    TempTree tree;
    tree.Write("settings.ini", "[SETTINGS]\nDeleteOriginalFile=1\n");
    const Paths photos = Photos(tree, 2);
    Window window(tree);
    TMainForm& form = window.Form();
    form.SetResultDirectory(tree.Path("Sorted"));
    QVERIFY(DropOnSourceList(form, photos));
    OpenedUrls opened;
    const QString question = QStringLiteral(
        "Оригинальные файлы будут удалены после проверенного копирования. Начать сортировку?");

    {
        // "No": nothing starts.
        ModalAnswerer user;
        user.Answer = QMessageBox::No;
        form.ProcessClick();
        QCOMPARE(user.Messages, QStringList{question});
        QVERIFY(!form.JobActive());
        QCOMPARE(Entries(form), photos);
    }
    {
        // "Yes" with "Больше не спрашивать": the job runs and the answer is kept.
        ModalAnswerer user;
        user.Answer = QMessageBox::Yes;
        user.TickCheckBox = true;
        form.ProcessClick();
        QTRY_COMPARE_WITH_TIMEOUT(user.Messages.size(), 2, PatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(!form.JobActive(), PatienceMs);
        QCOMPARE(user.Messages[0], question);
        QVERIFY(!QFile::exists(QString::fromStdString(photos[0])));
        SettingsValues stored;
        std::string resultDirectory;
        LoadSettings(tree.Path("settings.ini"), stored, resultDirectory);
        QVERIFY(!stored.AskBeforeDeleting);
    }
    {
        ModalAnswerer user;
        user.Answer = QMessageBox::No;
        const Paths more = Photos(tree, 1);
        QVERIFY(DropOnSourceList(form, more));
        form.ProcessClick();
        QTRY_COMPARE_WITH_TIMEOUT(user.Messages.size(), 1, PatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(!form.JobActive(), PatienceMs);
        QVERIFY(!user.Messages[0].contains(question));
    }
}

void JobStateTest::FolderPickerCreatesAMissingFolder() {
    TempTree tree;
    Window window(tree);
    TMainForm& form = window.Form();
    const QString missing = QString::fromStdString(tree.Path("Sorted/2024"));
    // The name is typed into the picker, and its question answered with Yes.
    ModalAnswerer user;
    user.Typed = missing;
    user.Answer = QMessageBox::Yes;
    form.findChild<QAction*>("ResultDirectoryBrowse")->trigger();
    QCOMPARE(user.Messages, QStringList{QStringLiteral("Папки нет. Создать её?\n") + missing});
    QVERIFY(QFileInfo(missing).isDir());
    QCOMPARE(Control<QLineEdit>(form, "ResultDirectory")->text(), missing);
}

void JobStateTest::QtTextsInTheInterfaceLanguage() {
    TempTree tree;
    tree.Write("settings.ini", "[SETTINGS]\nLangBox=4\n");
    tree.Write("langs.ini", FileContent(TESSAVO_LANGS_INI));
    {
        Window window(tree);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"),
                 QStringLiteral("Abbrechen"));
    }
    // The translation goes with the window.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

}  // namespace tessavo::test

QTEST_MAIN(tessavo::test::JobStateTest)
#include "JobStateTest.moc"
