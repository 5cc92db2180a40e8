// Start-up and shutdown of the main window, its controls and menu, the command-line arguments,
// and the about box.

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

#include <fstream>

#include "FormTestSupport.h"
#include "forms/Forms.h"
#include "forms/SourceListModel.h"
#include "platform/StandardPaths.h"
#include "specialdates/EventsFile.h"

namespace tessavo::test {

using Paths = std::vector<std::string>;

// Every case builds its own TempTree and Forms. The cases that show the window first call
// UseStateFilesIn, and the later cases then read and write settings.ini and events.list inside
// that tree.
class StartupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void CommandLineArguments_data();
    void CommandLineArguments();
    void ControlsOfTheMainWindow_data();
    void ControlsOfTheMainWindow();
    void SourceListGrowsWithTheWindow();
    void MenuAndShortcuts();
    void StartUpAndClose();
    void StartAndCloseWithStateFiles();
    void CloseWhenTheSettingsCannotBeWritten();
    void StartsInTheStoredLanguage();
    void ResultDirectoryKeepsItsBytes();
    void AboutBoxOpensTheManual();
};

void StartupTest::CommandLineArguments_data() {
    // clang-format off
    QTest::addColumn<QByteArrayList>("arguments");  // relative to the tree
    // Each row gives command-line arguments relative to the tree, the entries expected in list
    // order, and whether placeholder mode should remain.
    QTest::addColumn<QByteArrayList>("expected");
    QTest::addColumn<bool>("placeholder");

    // The Camera folder's files come by name, with readme.txt refused, then the subfolder 2010.
    // The file whose name is not UTF-8 is listed third, after b.jpg.
    QTest::addRow("folder") << QByteArrayList{"Camera"}
                            << QByteArrayList{"Camera/a.mov", "Camera/b.jpg",
                                              "Camera/\xff\xfe.jpg", "Camera/2010/c.jpg"}
                            << false;
    QTest::addRow("photo and text file") << QByteArrayList{"Camera/b.jpg", "notes.txt"}
                                         << QByteArrayList{"Camera/b.jpg"} << false;
    // A folder is scanned whatever its name: the dot does not make it a file.
    QTest::addRow("dotted folder name") << QByteArrayList{"Holiday.2010"}
                                        << QByteArrayList{"Holiday.2010/d.jpg"} << false;
    // Passed directly, the name that is not UTF-8 must come back byte for byte. Entries compares
    // std::string values, so every byte counts.
    QTest::addRow("name that is not UTF-8") << QByteArrayList{"Camera/\xff\xfe.jpg"}
                                            << QByteArrayList{"Camera/\xff\xfe.jpg"} << false;
    // Of three unusable-looking arguments only missing.jpg is listed. One listed entry is enough
    // to end placeholder mode.
    QTest::addRow("nothing usable") << QByteArrayList{"missing", "notes.txt", "missing.jpg"}
                                    << QByteArrayList{"missing.jpg"} << false;
    QTest::addRow("no arguments") << QByteArrayList{} << QByteArrayList{} << true;
    // clang-format on
}

void StartupTest::CommandLineArguments() {
    QFETCH(QByteArrayList, arguments);
    QFETCH(QByteArrayList, expected);
    QFETCH(bool, placeholder);

    TempTree tree;
    for (const char* file :
         {"Camera/b.jpg", "Camera/a.mov", "Camera/2010/c.jpg", "Camera/\xff\xfe.jpg",
          "Camera/readme.txt", "notes.txt", "Holiday.2010/d.jpg"}) {
        tree.Write(file);
    }
    Paths commandLine;
    for (const QByteArray& argument : arguments) {
        // The arguments go in as std::string built from QByteArray, so bytes that are not valid
        // UTF-8 reach the form unchanged.
        commandLine.push_back(tree.Path(argument.toStdString()));
    }
    // The state files are redirected before show, because show is where the settings are read.
    // StartUpAndClose bears this out: the result directory and translator are set only after show.
    Forms forms(commandLine);
    TMainForm& form = forms.MainForm;
    UseStateFilesIn(form, tree);
    form.show();

    QCOMPARE(form.PlaceholderMode(), placeholder);
    if (placeholder) {
        // With no arguments the list equals the form's own placeholder lines, and the count panel
        // stays empty.
        QCOMPARE(Entries(form), TMainForm::PlaceholderLines());
        QCOMPARE(PanelText(form, "StatusBar", 0), QString());
        return;
    }
    Paths want;
    for (const QByteArray& relative : expected) {
        want.push_back(tree.Path(relative.toStdString()));
    }
    // "missing.jpg" names nothing but is a photo name: the list takes it as given.
    QCOMPARE(Entries(form), want);
    QCOMPARE(PanelText(form, "StatusBar", 0), QString::number(want.size()) + " файлов.");
}

void StartupTest::ControlsOfTheMainWindow_data() {
    // clang-format off
    QTest::addColumn<QString>("name");
    // Each row gives an object name, whether the control starts visible, its caption and its
    // tooltip. The caption is the button text or the combo's current text. UserEvents and
    // EventAddButton exist but start hidden.
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");

    QTest::addRow("ResultDirectory") << "ResultDirectory" << true << ""
                                     << "Директория с результатом работы";
    QTest::addRow("UserFiles") << "UserFiles" << true << "" << "";
    QTest::addRow("UserEvents")
        << "UserEvents" << false << ""
        << "События для выделения особых дат, таких как день рождения, новый год и пр.";
    QTest::addRow("EventAddButton") << "EventAddButton" << false << "Добавить особую дату" << "";
    QTest::addRow("ClearList") << "ClearList" << true << "Очистить список" << "Очистить список";
    QTest::addRow("StopProcessButton") << "StopProcessButton" << true << "Остановить" << "";
    QTest::addRow("SourcesFileType")
        << "SourcesFileType" << true << "Все типы файлов"
        << "Фильтр типов файлов, выберите фото елси видео не нужно. Или наоборот.";
    QTest::addRow("Process") << "Process" << true << "Начать сортировку по дате" << "";
    QTest::addRow("PreviewButton") << "PreviewButton" << true << "Предпросмотр" << "";
    QTest::addRow("InfoBar") << "InfoBar" << true << "" << "";
    QTest::addRow("StatusBar") << "StatusBar" << true << "" << "";
    QTest::addRow("Progress") << "Progress" << true << "" << "";
    // clang-format on
}

void StartupTest::ControlsOfTheMainWindow() {
    QFETCH(QString, name);
    QFETCH(bool, visible);
    QFETCH(QString, caption);
    QFETCH(QString, hint);

    TempTree tree;
    Forms forms;
    TMainForm& form = forms.MainForm;
    UseStateFilesIn(form, tree);
    form.show();
    QCOMPARE(form.windowTitle(), QStringLiteral("Tessavo"));
    // It opens at its first size where the screen and its controls allow, and can be resized
    // and maximized.
    QCOMPARE(form.centralWidget()->size(),
             QSize(614, 464).expandedTo(form.centralWidget()->minimumSizeHint()));
    // A minimum below the maximum in both dimensions keeps the window resizable. The flag check
    // makes sure the maximize button is offered.
    QVERIFY(form.minimumSize().width() < form.maximumSize().width());
    QVERIFY(form.minimumSize().height() < form.maximumSize().height());
    QVERIFY(form.windowFlags() & Qt::WindowMaximizeButtonHint);

    auto* control = form.findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    // isVisibleTo checks visibility relative to the form, so a control hidden inside the shown
    // form reads false.
    QCOMPARE(control->isVisibleTo(&form), visible);
    QCOMPARE(control->toolTip(), hint);
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), caption);
        // Only the Process button is expected in bold.
        QCOMPARE(button->font().bold(), name == "Process");
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        QCOMPARE(combo->currentText(), caption);
        // The caption is the combo's current text although no item is current (index -1). Only
        // items 1 and 2 are checked by text.
        QCOMPARE(combo->currentIndex(), -1);
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(1), QStringLiteral("Фотографии"));
        QCOMPARE(combo->itemText(2), QStringLiteral("Видео"));
    }
}

void StartupTest::SourceListGrowsWithTheWindow() {
    TempTree tree;
    Forms forms;
    TMainForm& form = forms.MainForm;
    UseStateFilesIn(form, tree);
    form.show();
    // Geometry is read only after the window is exposed, so it reflects the real layout.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QWidget* client = form.centralWidget();
    // Maps each control's origin into client coordinates, so controls inside nested layouts are
    // compared in one frame.
    auto place = [client](const char* name) {
        QWidget* control = client->findChild<QWidget*>(name);
        return QRect(control->mapTo(client, QPoint()), control->size());
    };
    const QRect list = place("UserFiles");
    const QRect start = place("Process");
    const QRect clear = place("ClearList");
    const QRect status = place("StatusBar");

    // What the window gains goes to the list; the buttons and the bars keep to the bottom, the
    // start button to the right, the clear button to the left.
    const QSize gain(200, 120);
    // QTRY_COMPARE retries while the event loop processes the resize and layout; the exact checks
    // after it run once the list has its new size. With a gain of 200x120 the list grows by
    // 200x120 and Process moves by (200,120). ClearList moves down by 120 only, and the status bar
    // widens by 200.
    form.resize(form.size() + gain);
    QTRY_COMPARE(place("UserFiles").size(), list.size() + gain);
    QCOMPARE(place("UserFiles").topLeft(), list.topLeft());
    QCOMPARE(place("Process"), start.translated(gain.width(), gain.height()));
    QCOMPARE(place("ClearList"), clear.translated(0, gain.height()));
    QCOMPARE(place("StatusBar").width(), status.width() + gain.width());
    // QRect::bottom is top + height - 1. A bar flush with the client's lower edge therefore has
    // bottom equal to client->height() - 1.
    QCOMPARE(place("StatusBar").bottom(), client->height() - 1);
}

void StartupTest::MenuAndShortcuts() {
    TempTree tree;
    Forms forms;
    TMainForm& form = forms.MainForm;
    UseStateFilesIn(form, tree);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    auto* menu = form.findChild<QMenu*>("File");
    QCOMPARE(menu->title(), QStringLiteral("Меню"));
    QStringList shown;
    for (const QAction* action : menu->actions()) {
        // Separators are recorded as "-", so the menu order, including the divider before the exit
        // item, is checked as one list.
        shown << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    QCOMPARE(shown, (QStringList{"Настройки", "Предпросмотр", "Особые даты…",
                                 "Отменить последнюю сортировку", "О программе", "-", "Выход"}));
    QCOMPARE(form.findChild<QAction*>("PreviewMenu")->shortcut(), QKeySequence("Ctrl+P"));
    QCOMPARE(form.findChild<QAction*>("AddFolder")->text(), QStringLiteral("Добавить папку"));
    QCOMPARE(form.findChild<QAction*>("AddFile")->text(), QStringLiteral("Добавить файл"));
    QCOMPARE(form.findChild<QAction*>("AddFolder")->shortcut(), QKeySequence("Ctrl+O"));
    QCOMPARE(form.findChild<QAction*>("AddFile")->shortcut(), QKeySequence("Ctrl+I"));

    // Ctrl+E closes the window as its close button does: the shutdown sequence runs.
    QVERIFY(form.Translator() != nullptr);
    QTest::keyClick(&form, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(!form.isVisible());
    // The translator is dropped by the shutdown sequence. A null translator after Ctrl+E therefore
    // shows the full close ran, not just a hide.
    QVERIFY(form.Translator() == nullptr);
}

void StartupTest::StartUpAndClose() {
    TempTree tree;
    Forms forms;
    TMainForm& form = forms.MainForm;
    // The state files live in the program's folder (or the per-user folder) unless moved.
    QCOMPARE(form.SettingsPath, platform::StateFilePath("settings.ini"));
    QCOMPARE(form.EventsPath, platform::StateFilePath("events.list"));
    UseStateFilesIn(form, tree);
    // No translator exists before show; the start-up work runs when the window is shown.
    QVERIFY(form.Translator() == nullptr);

    form.show();
    // With no settings file the result directory is the documents folder; no langs.ini keeps
    // every text Russian.
    QCOMPARE(form.ResultDirectory(), platform::DocumentsFolder());
    QVERIFY(form.Translator() != nullptr);
    QCOMPARE(form.findChild<QPushButton*>("Process")->text(),
             QStringLiteral("Начать сортировку по дате"));

    // Closing clears the translator. StopRequested stays false because no job was started.
    form.close();
    QVERIFY(form.Translator() == nullptr);
    QVERIFY(!form.Job().StopRequested);  // no job ran
}

void StartupTest::StartAndCloseWithStateFiles() {
    TempTree tree;
    const std::vector<Event> stored = {Event("Birthday", 5, 3, 1980, true),
                                       Event("Новый год", 1, 1, 2010, false)};
    // The events are written into the tree first, so start-up reads them from there.
    QVERIFY(SaveEvents(tree.Path("events.list"), stored));
    // The settings text has a comment line, CRLF endings and a second section with its own PATH.
    // After close only the PATH value under SETTINGS may differ, which checks that every other
    // byte survives the rewrite.
    const std::string before =
        "; kept as it is\r\n"
        "[SETTINGS]\r\n"
        "PATH=/old/Фото\r\n"
        "VideoPathEdit=clips\r\n"
        "Levels=( \"$YYYY\" \"$MM\")\r\n"
        "MonthLangBox=1\r\n"
        "[Other]\r\n"
        "PATH=not this one\r\n";
    tree.Write("settings.ini", before);
    Forms forms;
    TMainForm& form = forms.MainForm;
    UseStateFilesIn(form, tree);
    form.show();

    // The options go to the settings dialog's working copy, the folder to the edit.
    QCOMPARE(form.ResultDirectory(), std::string("/old/Фото"));
    // The options are read from the settings dialog's working copy. With MonthLangBox=1, index 2
    // of MonthNames is expected to read march.
    const auto options = forms.SettingsForm.Values().Snapshot();
    QCOMPARE(options->VideoPathEdit, std::string("clips"));
    QCOMPARE(options->Levels, (std::vector<std::string>{"$YYYY", "$MM"}));
    QCOMPARE(forms.SettingsForm.MonthNames()[2], std::string_view("march"));
    auto* list = form.findChild<QListWidget*>("UserEvents");
    QCOMPARE(list->count(), 2);
    // Each event shows as its name followed by its day, month and year, zero-padded and joined by
    // colons.
    QCOMPARE(list->item(0)->text(), QStringLiteral("Birthday 05:03:1980"));
    QCOMPARE(list->item(1)->text(), QStringLiteral("Новый год 01:01:2010"));

    // Close writes the special dates and PATH, as the edit shows it, and nothing else.
    form.Events.Update(
        [](std::vector<Event>& events) { events.emplace_back("Day", 2, 2, 2002, false); });
    // The trailing space is kept: PATH is written exactly as the edit shows it.
    form.findChild<QLineEdit*>("ResultDirectory")->setText(QStringLiteral("/new/Сортировка "));
    form.close();
    std::vector<Event> expected = stored;
    expected.emplace_back("Day", 2, 2, 2002, false);
    QCOMPARE(LoadEvents(tree.Path("events.list")), expected);
    std::string after = before;
    // The expected file is the original text with only the old folder replaced by the new one. The
    // CRLF endings, the comment and the Other section's PATH stay as they were.
    after.replace(after.find("/old/Фото"), std::string("/old/Фото").size(), "/new/Сортировка ");
    QCOMPARE(QString::fromStdString(FileContent(tree.Path("settings.ini"))),
             QString::fromStdString(after));
    // The listing includes hidden entries. No temporary or extra file may be left beside the two
    // state files.
    QCOMPARE(QDir(QString::fromStdString(tree.Path("")))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"events.list", "settings.ini"}));
}

void StartupTest::CloseWhenTheSettingsCannotBeWritten() {
    TempTree tree;
    // A folder named settings.ini makes writing the settings file fail.
    tree.MakeFolder("settings.ini");  // a folder where the file should be
    Forms forms;
    TMainForm& form = forms.MainForm;
    UseStateFilesIn(form, tree);
    form.show();
    ModalAnswerer answerer;

    // The failure is shown, and the window closes anyway: the special dates are saved.
    form.close();
    // ModalAnswerer collects shown messages. Exactly one is expected, and the window still hides,
    // with events.list written after the failure.
    QCOMPARE(answerer.Messages.size(), 1);
    QVERIFY(answerer.Messages[0].startsWith("Unable to write to "));
    QVERIFY(!form.isVisible());
    QVERIFY(QFileInfo::exists(QString::fromStdString(tree.Path("events.list"))));
}

void StartupTest::StartsInTheStoredLanguage() {
    TempTree tree;
    // Each langs.ini line gives a source text followed by quoted translations. With LangBox=1 the
    // test expects the second field to be used.
    tree.Write("settings.ini", "[SETTINGS]\nLangBox=1\n");
    tree.Write("langs.ini",
               "\"Tessavo\" \"Tessavo EN\" \"\" \"\" \"\"\n"
               "\"Выход\" \"Exit\" \"\" \"\" \"\"\n"
               "\"Меню\" \"Menu\" \"\" \"\" \"\"\n"
               "\"Начать сортировку по дате\" \"Start sorting by date\" \"\" \"\" \"\"\n"
               "\"Очистить список\" \"Clear list\" \"\" \"\" \"\"\n"
               "\"Все типы файлов\" \"All file types\" \"\" \"\" \"\"\n"
               "\"Фотографии\" \"Photos\" \"\" \"\" \"\"\n"
               "\"Видео\" \"Videos\" \"\" \"\" \"\"\n"
               "\"файлов.\" \"files.\" \"\" \"\" \"\"\n"
               "\"Tessavo 1.0.1\" \"About Tessavo 1.0.1\" \"\" \"\" \"\"\n"
               "\"OK\" \"Close\" \"\" \"\" \"\"\n"
               "\"Остановить\" \"Stop\" \"\" \"\" \"\"\n"
               "\"Руководство пользователя\" \"User guide\" \"\" \"\" \"\"\n");
    const std::string photo = tree.Write("a.jpg");
    const std::string video = tree.Write("b.mov");
    // Two command-line files make the translated count read "2 files." at start-up.
    Forms forms({photo, video});
    TMainForm& form = forms.MainForm;
    UseStateFilesIn(form, tree);
    form.show();

    QCOMPARE(form.windowTitle(), QStringLiteral("Tessavo EN"));
    QCOMPARE(form.findChild<QMenu*>("File")->title(), QStringLiteral("Menu"));
    QCOMPARE(form.findChild<QAction*>("Exit")->text(), QStringLiteral("Exit"));
    QCOMPARE(form.findChild<QPushButton*>("Process")->text(),
             QStringLiteral("Start sorting by date"));
    QCOMPARE(form.findChild<QPushButton*>("ClearList")->toolTip(), QStringLiteral("Clear list"));
    QCOMPARE(form.findChild<QPushButton*>("StopProcessButton")->text(), QStringLiteral("Stop"));
    QCOMPARE(PanelText(form, "StatusBar", 0), QStringLiteral("2 files."));
    // The about box is translated as well, though never shown here. Its link keeps the same anchor
    // and styling around the translated label.
    QCOMPARE(forms.AboutForm.windowTitle(), QStringLiteral("About Tessavo 1.0.1"));
    QCOMPARE(forms.AboutForm.findChild<QPushButton*>("CloseButton")->text(),
             QStringLiteral("Close"));
    QCOMPARE(forms.AboutForm.findChild<QLabel*>("InstructionLink")->text(),
             QStringLiteral("<a href=\"manual\" style=\"color:#0000ff\">User guide</a>"));

    // The filter works on the translated items, by position.
    auto* filter = form.findChild<QComboBox*>("SourcesFileType");
    QCOMPARE(filter->currentText(), QStringLiteral("All file types"));
    // Index 2 still selects videos under the translated item texts, leaving only b.mov.
    filter->setCurrentIndex(2);
    QCOMPARE(form.FileTypeFilter(), 2);
    QCOMPARE(Entries(form), Paths{video});
}

// No tree and no show are needed here: only SetResultDirectory, ResultDirectory and the edit are
// used.
void StartupTest::ResultDirectoryKeepsItsBytes() {
    Forms forms;
    TMainForm& form = forms.MainForm;
    auto* edit = form.findChild<QLineEdit*>("ResultDirectory");

    // A stored folder whose name is not UTF-8 is used byte for byte while the text stands.
    const std::string stored = "/data/\xc0\xee\xf2\xee";
    form.SetResultDirectory(stored);
    // Compared as std::string, so equality means every stored byte came back.
    QCOMPARE(form.ResultDirectory(), stored);

    // A typed change is used as typed.
    edit->setText(QStringLiteral("/data/Фото"));
    QCOMPARE(form.ResultDirectory(), std::string("/data/Фото"));

    // Typing stops at 255 characters; a longer stored path is kept whole.
    const std::string longPath = "/" + std::string(300, 'a');
    // The stored path is 301 characters, longer than the edit's limit, yet ResultDirectory returns
    // it whole. The limit is read after a short path has replaced the long one.
    form.SetResultDirectory(longPath);
    QCOMPARE(form.ResultDirectory(), longPath);
    form.SetResultDirectory("/short");
    QCOMPARE(edit->maxLength(), 255);
}

void StartupTest::AboutBoxOpensTheManual() {
    TempTree tree;
    Forms forms;
    TMainForm& form = forms.MainForm;
    UseStateFilesIn(form, tree);
    form.show();
    // OpenedUrls records the URLs the form asks the desktop to open.
    OpenedUrls opened;

    TAboutForm& about = forms.AboutForm;
    QCOMPARE(about.windowTitle(), QStringLiteral("Tessavo 1.0.1"));
    QCOMPARE(about.parentWidget(), &form);
    // SiteAddress is a file URL without a trailing slash. Appending "/tessavo.html" below
    // therefore yields exactly one separator.
    QVERIFY(QString::fromStdString(form.SiteAddress).startsWith("file:///"));
    QVERIFY(!QString::fromStdString(form.SiteAddress).endsWith('/'));
    auto* link = about.findChild<QLabel*>("InstructionLink");
    QVERIFY(link->text().contains(QStringLiteral("Руководство пользователя")));
    QCOMPARE(about.findChild<QPushButton*>("CloseButton")->text(), QStringLiteral("OK"));

    // The menu item shows the box modally; the link asks the desktop to open the manual each
    // time and leaves the box open; OK closes it.
    bool checked = false;
    // trigger() blocks while the modal box runs, so the checks run from a zero-delay timer that
    // fires inside the modal event loop. The checked flag proves the timer ran.
    QTimer::singleShot(0, &about, [&] {
        QCOMPARE(QApplication::activeModalWidget(), &about);
        // The link is activated twice, and two identical open requests are expected, with the box
        // still visible between them.
        Q_EMIT link->linkActivated(QStringLiteral("manual"));
        Q_EMIT link->linkActivated(QStringLiteral("manual"));
        QVERIFY(about.isVisible());
        QTest::mouseClick(about.findChild<QPushButton*>("CloseButton"), Qt::LeftButton);
        checked = true;
    });
    form.findChild<QAction*>("AboutProgram")->trigger();
    QVERIFY(checked);
    // After the Close button, trigger returns and the box is hidden.
    QVERIFY(!about.isVisible());
    const QUrl manual(QString::fromStdString(form.SiteAddress) + "/tessavo.html");
    QCOMPARE(opened.Urls, (QList<QUrl>{manual, manual}));
}

}  // namespace tessavo::test

// QTEST_MAIN supplies main and runs the slots in order. The moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(tessavo::test::StartupTest)
#include "StartupTest.moc"
