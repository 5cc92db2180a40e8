// The source list of the main window: placeholder lines, drops under each file-type filter, the
// filter's thinning, Delete, clearing, the count, the hovered path, opening an entry, and the two
// menu commands with their file dialog.

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

#include "FormTestSupport.h"
#include "forms/Forms.h"
#include "forms/SourceListModel.h"

namespace tessavo::test {

using Paths = std::vector<std::string>;

// Qt Test runs each private slot as a test case, feeding a slot whose name ends in _data as the
// row source of the slot with the same name. Each case builds its own TempTree and Forms, so no
// list, filter or panel text carries over from one case to the next.
class SourceListTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void PlaceholderLinesUntilTheFirstFiles();
    void DropUnderEachFilter_data();
    void DropUnderEachFilter();
    void FilterThinsTheListAndNeverBringsEntriesBack();
    void DeleteRemovesTheSelectedEntries();
    void ClearEmptiesTheListAndTheJobRecords();
    void SnapshotsKeepTheirEntriesWhileTheListChanges();
    void HoverShowsThePathAndDoubleClickOpensIt();
    void MenuCommandsAddFilesAndFolders();
};

namespace {

// Finds the source list view by its object name. The callers dereference the result without a null
// check, so renaming the view in the form breaks every case that uses it.
QListView* List(TMainForm& form) {
    return form.findChild<QListView*>("UserFiles");
}

// Sets the file-type combo by index, which emits its index-change signals as a user's choice
// would. The cases use 0 for all types, 1 for photos and 2 for videos, as the data rows and counts
// below bear out.
void ChooseFilter(TMainForm& form, int index) {
    form.findChild<QComboBox*>("SourcesFileType")->setCurrentIndex(index);
}

// Builds a synthetic mouse move at the centre of the row's visual rect, in viewport coordinates
// and mapped to global ones, and sends it straight to the viewport, so hover handling runs without
// a real cursor.
void MoveMouseOver(TMainForm& form, int row) {
    QListView* list = List(form);
    const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
    QMouseEvent move(QEvent::MouseMove, at, list->viewport()->mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
}

// Turns a path held as raw bytes into the QString the form shows, through Qt's file-name decoding.
// Comparisons with panel texts and opened URLs then use the same conversion the form applies.
QString Decoded(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace

void SourceListTest::PlaceholderLinesUntilTheFirstFiles() {
    TempTree tree;
    const std::string photo = tree.Write("IMG_0001.JPG");
    Forms forms;
    TMainForm& form = forms.MainForm;
    OpenedUrls opened;

    // Before any files arrive the list holds 13 fixed lines: blanks at rows 0, 8 and 10, and three
    // message lines at rows 9, 11 and 12 padded with 49, 52 and 82 leading spaces. Rows 1 to 7 are
    // not checked.
    const Paths lines = Entries(form);
    QCOMPARE(lines.size(), 13u);
    for (int i : {0, 8, 10}) {
        QCOMPARE(lines[i], std::string());
    }
    QCOMPARE(lines[9], std::string(49, ' ') + "Перетащите файлы фотографий и видео в это окно");
    QCOMPARE(lines[11], std::string(52, ' ') + "Можно перетаскивать несколько папок и файлов ");
    QCOMPARE(lines[12], std::string(82, ' ') + "одновременно");
    QVERIFY(form.PlaceholderMode());

    // Neither the hovered line nor a double-click does anything with a placeholder line.
    List(form)->setCurrentIndex(List(form)->model()->index(9, 0));
    // Row 9 holds message text, so neither the hover nor the double-click may treat it as a path.
    // The empty InfoBar panel and the empty OpenedUrls list show that nothing was shown or opened.
    MoveMouseOver(form, 9);
    form.UserFilesDblClick();
    QCOMPARE(PanelText(form, "InfoBar", 0), QString());
    QVERIFY(opened.Urls.isEmpty());

    // Clearing removes the lines but stays in placeholder mode: no count is shown.
    form.ClearListClick();
    // ClearListClick empties the model, yet PlaceholderMode stays true. That is why the status
    // panel stays empty here, where ClearEmptiesTheListAndTheJobRecords sees a count of 0.
    QVERIFY(Entries(form).empty());
    QVERIFY(form.PlaceholderMode());
    QCOMPARE(PanelText(form, "StatusBar", 0), QString());

    // The first real drop ends placeholder mode and leaves only the dropped path, with no message
    // lines kept. The count then appears in the status panel.
    QVERIFY(DropOnSourceList(form, {photo}));
    QVERIFY(!form.PlaceholderMode());
    QCOMPARE(Entries(form), Paths{photo});
    QCOMPARE(PanelText(form, "StatusBar", 0), QStringLiteral("1 файлов."));
    // The font size is checked only once real entries are shown. The case expects 8 points at that
    // point.
    QCOMPARE(List(form)->font().pointSize(), 8);
}

void SourceListTest::DropUnderEachFilter_data() {
    // clang-format off
    QTest::addColumn<int>("filter");
    // With filter 0, the dropped paths that pass by name come first: x.gif and Trip.JPG, the
    // folder path itself, matched by its extension. Camera, which has no extension, is not listed.
    // Next come Camera's files sorted by name, .hidden.png then a.MOV then b.jpg, then
    // Camera/2010, and last Trip.JPG's e.jpeg. notes.txt and noext never appear.
    QTest::addColumn<QStringList>("expected");  // relative paths, in list order

    // Dropped: a loose photo, the folder Camera and a folder named like a photo. The dropped
    // paths come first, then each folder's files (by name), then its subfolders.
    QTest::addRow("all types") << 0
                               << QStringList{"x.gif",
                                              "Trip.JPG",
                                              "Camera/.hidden.png",
                                              "Camera/a.MOV",
                                              "Camera/b.jpg",
                                              "Camera/2010/c.JPG",
                                              "Camera/2010/d.mp4",
                                              "Trip.JPG/e.jpeg"};
    // The photos filter still keeps the hidden .hidden.png and the gif. Extensions match in any
    // letter case, as JPG, jpg and jpeg all pass.
    QTest::addRow("photos") << 1
                            << QStringList{"x.gif", "Trip.JPG", "Camera/.hidden.png",
                                           "Camera/b.jpg", "Camera/2010/c.JPG",
                                           "Trip.JPG/e.jpeg"};
    // Under videos the folder path Trip.JPG is no longer listed, but its contents are still
    // scanned. e.jpeg is then refused by the filter.
    QTest::addRow("videos") << 2 << QStringList{"Camera/a.MOV", "Camera/2010/d.mp4"};
    // clang-format on
}

void SourceListTest::DropUnderEachFilter() {
    QFETCH(int, filter);
    QFETCH(QStringList, expected);

    TempTree tree;
    const std::string loose = tree.Write("x.gif");
    for (const char* file :
         {"Camera/b.jpg", "Camera/a.MOV", "Camera/notes.txt", "Camera/noext", "Camera/.hidden.png",
          "Camera/2010/c.JPG", "Camera/2010/d.mp4", "Trip.JPG/e.jpeg"}) {
        tree.Write(file);
    }
    Forms forms;
    TMainForm& form = forms.MainForm;
    // The filter is chosen before the drop, so it decides what the drop admits. FileTypeFilter
    // must report the same index that was set on the combo.
    ChooseFilter(form, filter);
    QCOMPARE(form.FileTypeFilter(), filter);

    // The drop order is loose file, Camera, then Trip.JPG. The expected lists show Trip.JPG's own
    // path listed before Camera's contents.
    const Paths dropped = {loose, tree.Path("Camera"), tree.Path("Trip.JPG")};
    QVERIFY(DropOnSourceList(form, dropped));
    Paths want;
    for (const QString& relative : expected) {
        want.push_back(tree.Path(relative.toStdString()));
    }
    QCOMPARE(Entries(form), want);
    // The count text is the number followed by a fixed word, for example 8 for the all-types row.
    QCOMPARE(PanelText(form, "StatusBar", 0), QString::number(want.size()) + " файлов.");

    // The same drop again lists everything a second time: the list keeps repeats.
    QVERIFY(DropOnSourceList(form, dropped));
    // A repeated drop appends rather than merging. The all-types row therefore ends with 16
    // entries, the 8 in the same order twice.
    Paths twice = want;
    twice.insert(twice.end(), want.begin(), want.end());
    QCOMPARE(Entries(form), twice);
    QCOMPARE(PanelText(form, "StatusBar", 0), QString::number(twice.size()) + " файлов.");
}

void SourceListTest::FilterThinsTheListAndNeverBringsEntriesBack() {
    TempTree tree;
    const std::string photo = tree.Write("a.jpg");
    const std::string video = tree.Write("b.avi");
    const std::string other = tree.Write("c.txt");
    Forms forms;
    TMainForm& form = forms.MainForm;
    // c.txt is refused at drop time even under all types, so only the photo and the video enter.
    QVERIFY(DropOnSourceList(form, {photo, video, other}));
    QCOMPARE(Entries(form), (Paths{photo, video}));

    // Switching to videos removes a.jpg from the model itself, not just from view. The next case
    // shows that switching back does not restore it.
    ChooseFilter(form, 2);
    QCOMPARE(Entries(form), Paths{video});
    QCOMPARE(PanelText(form, "StatusBar", 0), QStringLiteral("1 файлов."));

    // Back to all types: nothing returns, but both kinds are admitted again.
    ChooseFilter(form, 0);
    QCOMPARE(Entries(form), Paths{video});
    QVERIFY(DropOnSourceList(form, {photo}));
    // The re-dropped photo lands after the video: entries are appended in arrival order and never
    // re-sorted.
    QCOMPARE(Entries(form), (Paths{video, photo}));

    // A typed text that is no item changes nothing but the count shown.
    QVERIFY(DropOnSourceList(form, {video}));
    // Panel 0 is emptied first, so finding the count there afterwards proves the edit-text change
    // rewrote it.
    form.findChild<QStatusBar*>("StatusBar")->findChild<QLabel*>("Panel0")->clear();
    // setEditText changes only the editable text and leaves currentIndex alone. FileTypeFilter
    // therefore still reads 0, and all three entries stay.
    form.findChild<QComboBox*>("SourcesFileType")->setEditText(QStringLiteral("Фото и видео"));
    QCOMPARE(form.FileTypeFilter(), 0);
    QCOMPARE(Entries(form), (Paths{video, photo, video}));
    QCOMPARE(PanelText(form, "StatusBar", 0), QStringLiteral("3 файлов."));

    // Choosing photos now thins video, photo, video down to the single photo.
    ChooseFilter(form, 1);
    QCOMPARE(Entries(form), Paths{photo});
}

void SourceListTest::DeleteRemovesTheSelectedEntries() {
    TempTree tree;
    Paths photos;
    for (int i = 0; i < 5; ++i) {
        photos.push_back(tree.Write("p" + std::to_string(i) + ".jpg"));
    }
    Forms forms;
    TMainForm& form = forms.MainForm;
    QVERIFY(DropOnSourceList(form, photos));

    QListView* list = List(form);
    for (int row : {0, 2, 4}) {
        // Select adds each index to the current selection instead of replacing it. Rows 0, 2 and 4
        // end up selected together, and Delete leaves only p1 and p3.
        list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::Select);
    }
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(Entries(form), (Paths{photos[1], photos[3]}));
    QCOMPARE(PanelText(form, "StatusBar", 0), QStringLiteral("2 файлов."));

    // Any other key refreshes the count too.
    form.findChild<QStatusBar*>("StatusBar")->findChild<QLabel*>("Panel0")->clear();
    // Down deletes nothing. Because the panel was emptied just before, the count reappearing shows
    // that the key handler refreshed it.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(PanelText(form, "StatusBar", 0), QStringLiteral("2 файлов."));
}

void SourceListTest::ClearEmptiesTheListAndTheJobRecords() {
    TempTree tree;
    Forms forms;
    TMainForm& form = forms.MainForm;
    QVERIFY(DropOnSourceList(form, {tree.Write("a.jpg"), tree.Write("b.jpg")}));
    // One empty record is stored so the clear can be seen to reset the job's record count as well
    // as the list.
    form.Job().SetJobRecords({ExifData{}});

    // Outside placeholder mode a clear shows an explicit 0 count, unlike the clear done while the
    // message lines were showing.
    QTest::mouseClick(form.findChild<QPushButton*>("ClearList"), Qt::LeftButton);
    QVERIFY(Entries(form).empty());
    QCOMPARE(form.Job().JobRecordCount(), 0u);
    QCOMPARE(PanelText(form, "StatusBar", 0), QStringLiteral("0 файлов."));
}

void SourceListTest::SnapshotsKeepTheirEntriesWhileTheListChanges() {
    // What a job was started with is a snapshot of the list: every later change of the list,
    // and of a list brought back from a snapshot, must leave the snapshot as it was.
    SourceListModel model;
    model.Append({"a", "b", "c", "d"});
    // Snapshot returns a handle that is dereferenced to reach the items. Every later change to the
    // model must leave what it points at unchanged.
    const SourceListModel::Entries started = model.Snapshot();
    const Paths original = *started;

    model.Append({"e"});
    const SourceListModel::Entries appended = model.Snapshot();
    // RemoveRows takes indices into the current list. Removing 0 and 2 from a b c d e drops a and
    // c, leaving b d e.
    model.RemoveRows({0, 2});
    const SourceListModel::Entries removed = model.Snapshot();
    // KeepIf keeps the items for which the predicate is true, here everything but e.
    model.KeepIf([](const std::string& item) { return item != "e"; });
    QCOMPARE(model.Items(), (Paths{"b", "d"}));
    QCOMPARE(*started, original);
    QCOMPARE(*appended, (Paths{"a", "b", "c", "d", "e"}));
    QCOMPARE(*removed, (Paths{"b", "d", "e"}));

    // Assign loads the list from a snapshot. Appending f gives a b c d f, and removing row 1 gives
    // a c d f, while started still reads a b c d.
    model.Assign(started);
    QCOMPARE(model.Items(), original);
    model.Append({"f"});
    model.RemoveRows({1});
    QCOMPARE(model.Items(), (Paths{"a", "c", "d", "f"}));
    QCOMPARE(*started, original);
    model.Clear();
    QCOMPARE(model.Count(), 0u);
    QCOMPARE(*started, original);
}

void SourceListTest::HoverShowsThePathAndDoubleClickOpensIt() {
    TempTree tree;
    // The names contain spaces, a Cyrillic folder, a hash sign and a percent sign. The opened URL
    // must still convert back to exactly this local file.
    const std::string first = tree.Write("Отпуск 2010/first photo.jpg");
    const std::string second = tree.Write("Отпуск 2010/#2 50%.jpg");
    Forms forms;
    TMainForm& form = forms.MainForm;
    // The window is shown so the list lays out its rows. visualRect then yields real positions for
    // the mouse events.
    forms.MainForm.show();
    QVERIFY(DropOnSourceList(form, {first, second}));
    OpenedUrls opened;

    MoveMouseOver(form, 1);
    // Hovering row 1 puts its decoded full path into InfoBar panel 0. The Leave event sent to the
    // viewport empties that panel again.
    QCOMPARE(PanelText(form, "InfoBar", 0), Decoded(second));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(List(form)->viewport(), &leave);
    QCOMPARE(PanelText(form, "InfoBar", 0), QString());

    QListView* list = List(form);
    const QPoint at = list->visualRect(list->model()->index(1, 0)).center();
    // The single click selects row 1 before the double click. Exactly one open request is
    // expected, for the file URL of the second path.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(opened.Urls.size(), 1);
    QCOMPARE(opened.Urls[0].toLocalFile(), Decoded(second));
}

void SourceListTest::MenuCommandsAddFilesAndFolders() {
    TempTree tree;
    const std::string notes = tree.Write("Photos/notes.txt");
    const std::string photo = tree.Write("Photos/b.jpg");
    const std::string nested = tree.Write("Photos/2010/c.jpg");
    const std::string video = tree.Write("Photos/a.mov");
    Forms forms;
    TMainForm& form = forms.MainForm;
    form.show();
    // Keyboard shortcuts reach the window only while it is active. Activation is awaited before
    // each key press, and restored after each dialog.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // ModalAnswerer answers file dialogs with its Files list and counts them in FileDialogs.
    // Clearing Files is used below as a cancelled dialog.
    ModalAnswerer answerer;

    // Ctrl+I lists the chosen files whatever their kind.
    answerer.Files = {Decoded(notes), Decoded(photo)};
    // Add-file lists the chosen notes.txt although it is neither photo nor video. The filter is
    // not applied to this command.
    QTest::keyClick(&form, Qt::Key_I, Qt::ControlModifier);
    QCOMPARE(answerer.FileDialogs, 1);
    QCOMPARE(Entries(form), (Paths{notes, photo}));
    QCOMPARE(PanelText(form, "StatusBar", 0), QStringLiteral("2 файлов."));

    // Ctrl+O takes the folder of the chosen file, with its subfolders, through the filter.
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    answerer.Files = {Decoded(notes)};
    // Add-folder scans the chosen file's folder Photos: its files by name, a.mov then b.jpg, with
    // notes.txt refused, then 2010/c.jpg. These are appended after the two earlier entries, so
    // b.jpg appears twice and the count is 5.
    QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(answerer.FileDialogs, 2);
    QCOMPARE(Entries(form), (Paths{notes, photo, video, photo, nested}));
    QCOMPARE(PanelText(form, "StatusBar", 0), QStringLiteral("5 файлов."));

    // A cancelled dialog changes nothing.
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    answerer.Files.clear();
    QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(answerer.FileDialogs, 3);
    // The cancelled dialog still counts as a dialog shown, but the list keeps its 5 entries.
    QCOMPARE(Entries(form).size(), 5u);
}

}  // namespace tessavo::test

// QTEST_MAIN supplies main, creating the application object and running the slots in order. The
// moc include is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(tessavo::test::SourceListTest)
#include "SourceListTest.moc"
