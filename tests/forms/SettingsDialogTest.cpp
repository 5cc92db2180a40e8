// The settings dialog: the level editor and its example path, the rename example, the month
// language, the checks before saving and closing, saving, and the translated dialog.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <fstream>

#include "FormTestSupport.h"
#include "forms/Forms.h"
#include "settings/SettingsFile.h"

namespace tessavo::test {

namespace {

// Drives the settings dialog through its widgets and checks three views of each change: what the
// widgets show, what `Values().Snapshot()` holds for a job, and what settings.ini holds after
// Save. Each test builds a fresh `TempTree`; when a test needs stored options it writes
// settings.ini there before constructing `Program`, and the dialog then shows them. The helpers
// type with `QTest::keyClicks` and select with real mouse clicks, so the dialog's own signal
// handlers run rather than direct setters. The example path and rename example are checked against
// fixed strings that use one sample photo, DSC52993.jpg, taken on 17 March 2010.
QString ExamplePath(TSettingsForm& dialog) {
    return Control<QLineEdit>(dialog, "ExamplePathEdit")->text();
}

// Reads the rows of LevelBox as displayed, one string per level in list order, for comparison with
// `StoredLevels`.
QStringList LevelItems(TSettingsForm& dialog) {
    QStringList items;
    auto* box = Control<QListWidget>(dialog, "LevelBox");
    for (int i = 0; i < box->count(); ++i) {
        items << box->item(i)->text();
    }
    return items;
}

// Reads the levels from the options snapshot a job would use, not from the widget, so tests can
// tell whether a list change reached the stored options.
std::vector<std::string> StoredLevels(TSettingsForm& dialog) {
    return dialog.Values().Snapshot()->Levels;
}

// Clears LevelEdit first so typed keys replace the previous text instead of appending to it;
// leading and trailing spaces are typed as given.
void TypeLevel(TSettingsForm& dialog, const QString& text) {
    auto* edit = Control<QLineEdit>(dialog, "LevelEdit");
    edit->clear();
    QTest::keyClicks(edit, text);
}

/// The options as settings.ini in `tree` gives them back.
SettingsValues SavedOptions(const TempTree& tree) {
    // The result folder that `LoadSettings` also fills is discarded; only the option values are
    // compared.
    SettingsValues values;
    std::string resultDirectory;
    LoadSettings(tree.Path("settings.ini"), values, resultDirectory);
    return values;
}

// Clicks the centre of the row's rectangle on the viewport, which is where the list takes mouse
// input, so selection goes through the same path as a user's click and the dialog copies the level
// into LevelEdit.
void SelectLevel(TSettingsForm& dialog, int row) {
    auto* box = Control<QListWidget>(dialog, "LevelBox");
    const QRect rect = box->visualRect(box->model()->index(row, 0));
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, rect.center());
}

// The program's forms, started on state files in a temporary folder, with the settings dialog
// shown (not modally, so that the test can go on while it is open).
struct Program {
    // `forms` is fully constructed before this body runs, so the main form is pointed at the
    // tree's state files before either window is shown.
    explicit Program(TempTree& tree) {
        UseStateFilesIn(forms.MainForm, tree);
        forms.MainForm.show();
        Dialog().show();
    }
    TSettingsForm& Dialog() { return forms.SettingsForm; }

    Forms forms;
};

}  // namespace

class SettingsDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void FreshInstallation();
    void ShowsTheLoadedOptions();
    void AddReplaceAndDeleteLevels();
    void BlankOrUnselectedLevelChangesNothing_data();
    void BlankOrUnselectedLevelChangesNothing();
    void RenameExample_data();
    void RenameExample();
    void MonthLanguageShowsAtOnce();
    void LevelsAreShownAndKeptAsTheJobUsesThem_data();
    void LevelsAreShownAndKeptAsTheJobUsesThem();
    void RenameExpressionsThatCannotBeKept_data();
    void RenameExpressionsThatCannotBeKept();
    void InvalidFolderNamesBlockSaveAndClose_data();
    void InvalidFolderNamesBlockSaveAndClose();
    void SaveKeepsTheOtherKeys();
    void SaveThatCannotWriteStaysOpen();
    void TranslatedIntoEnglish();
    void WideEnoughForTheCaptionsOfEveryLanguage();
};

// With no settings.ini the list is empty and the example path is just "/"; "$NAME" leaves the
// sample name unchanged.
void SettingsDialogTest::FreshInstallation() {
    TempTree tree;
    Program program(tree);
    TSettingsForm& dialog = program.Dialog();

    QCOMPARE(LevelItems(dialog), QStringList());
    QCOMPARE(ExamplePath(dialog), QStringLiteral("/"));
    QCOMPARE(Control<QLineEdit>(dialog, "RenameExpression")->text(), QStringLiteral("$NAME"));
    QCOMPARE(Control<QLineEdit>(dialog, "RenameSimpleResult")->text(),
             QStringLiteral("DSC52993.jpg"));
    QVERIFY(!Control<QComboBox>(dialog, "LangBox")->isEnabled());
    QCOMPARE(Control<QComboBox>(dialog, "LangBox")->currentText(), QStringLiteral("Русский"));
    QCOMPARE(Control<QComboBox>(dialog, "MonthLangBox")->currentText(), QStringLiteral("Русский"));
    // The video option sits right under the dating option.
    auto* layout = Control<QCheckBox>(dialog, "UndefFileBox")->parentWidget()->layout();
    QCOMPARE(layout->indexOf(Control<QCheckBox>(dialog, "VideoHeaderDate")),
             layout->indexOf(Control<QCheckBox>(dialog, "UndefFileBox")) + 1);
    for (const char* name :
         {"VideoHeaderDate", "MetadataDate", "ExtendedFormats", "NameDate", "Sidecars"}) {
        QVERIFY2(Control<QCheckBox>(dialog, name)->isChecked(), name);
    }
    QVERIFY(dialog.IsSettingsValid());
}

// Every flag is stored as 0 except the video-with-photo, delete and rename options, so each
// checkbox state below can be traced back to one key.
void SettingsDialogTest::ShowsTheLoadedOptions() {
    TempTree tree;
    tree.Write("settings.ini",
               "[SETTINGS]\nMonthLangBox=1\nVideoWithPhotoCheckBox=1\nVideoPathEdit=clips\n"
               "UndefFileBox=0\nUndefFileEdit=nodate\nVideoHeaderDate=0\nDeleteOriginalFile=1\n"
               "RenameOriginalFile=1\nRenameExpression=$YY-$NAME\nMetadataDate=0\n"
               "ExtendedFormats=0\nNameDate=0\nSidecars=0\n"
               "Levels=\"$YYYY\" \"$Month\"\n");
    Program program(tree);
    TSettingsForm& dialog = program.Dialog();

    QCOMPARE(LevelItems(dialog), (QStringList{"$YYYY", "$Month"}));
    // The levels "$YYYY" "$Month" with MonthLangBox=1 give "/2010/March/".
    QCOMPARE(ExamplePath(dialog), QStringLiteral("/2010/March/"));
    QCOMPARE(Control<QComboBox>(dialog, "MonthLangBox")->currentIndex(), 1);
    QVERIFY(Control<QCheckBox>(dialog, "VideoWithPhotoCheckBox")->isChecked());
    // VideoPathEdit is enabled because the video option is checked; UndefFileEdit is enabled
    // because smart sorting is off.
    QVERIFY(Control<QLineEdit>(dialog, "VideoPathEdit")->isEnabled());
    QCOMPARE(Control<QLineEdit>(dialog, "VideoPathEdit")->text(), QStringLiteral("clips"));
    QVERIFY(!Control<QCheckBox>(dialog, "UndefFileBox")->isChecked());
    QVERIFY(Control<QLineEdit>(dialog, "UndefFileEdit")->isEnabled());
    QCOMPARE(Control<QLineEdit>(dialog, "UndefFileEdit")->text(), QStringLiteral("nodate"));
    // The plain boxes, each named after the key it edits.
    const std::pair<const char*, bool SettingsValues::*> flags[] = {
        {"VideoHeaderDate", &SettingsValues::VideoHeaderDate},
        {"MetadataDate", &SettingsValues::MetadataDate},
        {"ExtendedFormats", &SettingsValues::ExtendedFormats},
        {"NameDate", &SettingsValues::NameDate},
        {"Sidecars", &SettingsValues::Sidecars},
    };
    for (const auto& [name, flag] : flags) {
        QVERIFY2(!Control<QCheckBox>(dialog, name)->isChecked(), name);
    }
    QVERIFY(Control<QCheckBox>(dialog, "DeleteOriginalFile")->isChecked());
    QVERIFY(Control<QCheckBox>(dialog, "RenameOriginalFile")->isChecked());
    // "$YY-$NAME" turns the sample into "10-" followed by "DSC52993.jpg".
    QCOMPARE(Control<QLineEdit>(dialog, "RenameSimpleResult")->text(),
             QStringLiteral("10-DSC52993.jpg"));

    // Unchecking the boxes by hand reaches the options a job reads, and their edits follow.
    Control<QCheckBox>(dialog, "VideoWithPhotoCheckBox")->click();
    Control<QCheckBox>(dialog, "UndefFileBox")->click();
    // Each click turns a stored 0 into 1; the snapshot is read right after each click to prove the
    // change lands at once, not only when Save is pressed.
    for (const auto& [name, flag] : flags) {
        Control<QCheckBox>(dialog, name)->click();
        QVERIFY2(dialog.Values().Snapshot().get()->*flag, name);
    }
    const auto values = dialog.Values().Snapshot();
    QVERIFY(!values->VideoWithPhotoCheckBox);
    QVERIFY(values->UndefFileBox);
    for (const auto& [name, flag] : flags) {
        QVERIFY2(values.get()->*flag, name);
    }
    // Both edits now follow their boxes the other way round: video unchecked disables its folder,
    // and smart sorting checked disables the undated folder.
    QVERIFY(!Control<QLineEdit>(dialog, "VideoPathEdit")->isEnabled());
    QVERIFY(!Control<QLineEdit>(dialog, "UndefFileEdit")->isEnabled());
}

// "  $MM " is stored trimmed as "$MM", and "$YYYY" "$MM" render as "/2010/03/" for the sample
// date.
void SettingsDialogTest::AddReplaceAndDeleteLevels() {
    TempTree tree;
    Program program(tree);
    TSettingsForm& dialog = program.Dialog();
    auto* add = Control<QPushButton>(dialog, "AddLevelButton");
    auto* replace = Control<QPushButton>(dialog, "UpdateLevelButton");

    TypeLevel(dialog, "$YYYY");
    add->click();
    TypeLevel(dialog, "  $MM ");
    add->click();
    QCOMPARE(LevelItems(dialog), (QStringList{"$YYYY", "$MM"}));
    QCOMPARE(ExamplePath(dialog), QStringLiteral("/2010/03/"));
    QCOMPARE(StoredLevels(dialog), (std::vector<std::string>{"$YYYY", "$MM"}));
    // The edit keeps its text after "+".
    QCOMPARE(Control<QLineEdit>(dialog, "LevelEdit")->text(), QStringLiteral("  $MM "));

    // Selecting row 0 copies its text into LevelEdit; row 1 is then selected so the replace button
    // "@" overwrites that row.
    SelectLevel(dialog, 0);
    QCOMPARE(Control<QLineEdit>(dialog, "LevelEdit")->text(), QStringLiteral("$YYYY"));
    SelectLevel(dialog, 1);
    TypeLevel(dialog, "$MM-$Month");
    replace->click();
    QCOMPARE(LevelItems(dialog), (QStringList{"$YYYY", "$MM-$Month"}));
    // "$MM-$Month" renders as "03-Март" because the default month language is index 0.
    QCOMPARE(ExamplePath(dialog), QStringLiteral("/2010/03-Март/"));

    // The same level may be added twice.
    add->click();
    QCOMPARE(LevelItems(dialog), (QStringList{"$YYYY", "$MM-$Month", "$MM-$Month"}));

    // Row 0 is selected, so the Delete key removes "$YYYY"; the letter A in between must leave the
    // list unchanged.
    SelectLevel(dialog, 0);
    auto* box = Control<QListWidget>(dialog, "LevelBox");
    QTest::keyClick(box, Qt::Key_A);
    QCOMPARE(LevelItems(dialog).size(), 3);
    QTest::keyClick(box, Qt::Key_Delete);
    QCOMPARE(LevelItems(dialog), (QStringList{"$MM-$Month", "$MM-$Month"}));
    QCOMPARE(StoredLevels(dialog), (std::vector<std::string>{"$MM-$Month", "$MM-$Month"}));
    // With two equal levels left, the example repeats the folder: "/03-Март/03-Март/".
    QCOMPARE(ExamplePath(dialog), QStringLiteral("/03-Март/03-Март/"));
}

// Rows that must leave the single stored level "$YYYY" unchanged: whitespace or control-only text
// for either button, and "@" with valid text but no selected row.
void SettingsDialogTest::BlankOrUnselectedLevelChangesNothing_data() {
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("selected");

    QTest::addRow("+ with spaces") << "   " << "AddLevelButton" << true;
    QTest::addRow("+ with a tab and a control character") << "\t\x01" << "AddLevelButton" << false;
    QTest::addRow("+ empty") << "" << "AddLevelButton" << false;
    QTest::addRow("@ with spaces") << "   " << "UpdateLevelButton" << true;
    QTest::addRow("@ with nothing selected") << "$DD" << "UpdateLevelButton" << false;
    // clang-format on
}

void SettingsDialogTest::BlankOrUnselectedLevelChangesNothing() {
    QFETCH(QString, text);
    QFETCH(QString, button);
    QFETCH(bool, selected);

    TempTree tree;
    tree.Write("settings.ini", "[SETTINGS]\nLevels=\"$YYYY\"\n");
    Program program(tree);
    TSettingsForm& dialog = program.Dialog();
    // Row 0 is selected only in some rows, so blank text fails even when a selection exists, and
    // "@" fails with valid text when none exists.
    if (selected) {
        SelectLevel(dialog, 0);
    }
    // `setText` rather than key clicks, so the tab and control character reach the edit unfiltered
    // by key handling.
    Control<QLineEdit>(dialog, "LevelEdit")->setText(text);
    Control<QPushButton>(dialog, button.toUtf8().constData())->click();

    QCOMPARE(LevelItems(dialog), QStringList{"$YYYY"});
    QCOMPARE(StoredLevels(dialog), std::vector<std::string>{"$YYYY"});
    QCOMPARE(ExamplePath(dialog), QStringLiteral("/2010/"));
}

// Expected rename results for the sample: an empty expression leaves only the extension, a "/" is
// kept as a folder, and a leading "../" is dropped.
void SettingsDialogTest::RenameExample_data() {
    // clang-format off
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("example");

    QTest::addRow("year and name") << "$YYYY_$NAME" << "2010_DSC52993.jpg";
    QTest::addRow("date only") << "$DD.$MM.$YY" << "17.03.10.jpg";
    QTest::addRow("month name") << "$MONTH $NAME" << "МАРТ DSC52993.jpg";
    QTest::addRow("empty") << "" << ".jpg";
    QTest::addRow("separator makes a folder") << "$YYYY/$NAME" << "2010/DSC52993.jpg";
    QTest::addRow("no climbing") << "../$NAME" << "DSC52993.jpg";
    // clang-format on
}

void SettingsDialogTest::RenameExample() {
    QFETCH(QString, expression);
    QFETCH(QString, example);

    TempTree tree;
    Program program(tree);
    TSettingsForm& dialog = program.Dialog();
    auto* edit = Control<QLineEdit>(dialog, "RenameExpression");
    edit->clear();
    // Typed key by key, so the example updates through the edit's change signal rather than only
    // on Save.
    QTest::keyClicks(edit, expression);

    QCOMPARE(Control<QLineEdit>(dialog, "RenameSimpleResult")->text(), example);
    // The snapshot keeps the expression exactly as typed, including "../" that the example drops.
    QCOMPARE(QString::fromStdString(dialog.Values().Snapshot()->RenameExpression), expression);
}

void SettingsDialogTest::MonthLanguageShowsAtOnce() {
    TempTree tree;
    tree.Write("settings.ini", "[SETTINGS]\nLevels=\"$YYYY\" \"$Month\"\n");
    Program program(tree);
    TSettingsForm& dialog = program.Dialog();
    QCOMPARE(ExamplePath(dialog), QStringLiteral("/2010/Март/"));

    // LevelEdit is cleared after the click so the final check can only pass if changing the month
    // language copies the selected level back.
    SelectLevel(dialog, 1);
    Control<QLineEdit>(dialog, "LevelEdit")->clear();
    // Index 1 switches month names to the ones shown as "March", so "/2010/Март/" becomes
    // "/2010/March/".
    Control<QComboBox>(dialog, "MonthLangBox")->setCurrentIndex(1);
    QCOMPARE(ExamplePath(dialog), QStringLiteral("/2010/March/"));
    QCOMPARE(dialog.Values().Snapshot()->MonthLangBox, 1);
    // Index 2 is the third month, zero-based.
    QCOMPARE(dialog.MonthNames()[2], std::string_view("march"));
    // The change also copies the selected level into the edit, as a click on it does.
    QCOMPARE(Control<QLineEdit>(dialog, "LevelEdit")->text(), QStringLiteral("$Month"));
}

// Rejected levels show one message, add nothing and leave the example at "/"; accepted ones drop
// ".." parts from the example and treat "\\" and "/" alike, so "$YYYY\\$MM/$DD" gives
// "/2010/03/17/".
void SettingsDialogTest::LevelsAreShownAndKeptAsTheJobUsesThem_data() {
    // clang-format off
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("example");

    QTest::addRow("double quotes") << "$YYYY \"q\"" << false << "/";
    QTest::addRow("final backslash") << "$YYYY\\" << false << "/";
    QTest::addRow("climbing") << "../../$YYYY" << true << "/2010/";
    QTest::addRow("climbing back") << "$YYYY/.." << true << "/2010/";
    QTest::addRow("either separator") << "$YYYY\\$MM/$DD" << true << "/2010/03/17/";
    // clang-format on
}

void SettingsDialogTest::LevelsAreShownAndKeptAsTheJobUsesThem() {
    QFETCH(QString, level);
    QFETCH(bool, accepted);
    QFETCH(QString, example);

    TempTree tree;
    Program program(tree);
    TSettingsForm& dialog = program.Dialog();
    ModalAnswerer user;
    // Enter in the level edit adds the level, as "+" does.
    TypeLevel(dialog, level);
    // Return in LevelEdit triggers the add, so the same checks as "+" apply to a keyboard entry.
    QTest::keyClick(Control<QLineEdit>(dialog, "LevelEdit"), Qt::Key_Return);

    QCOMPARE(user.Messages.size(), accepted ? 0 : 1);
    QCOMPARE(LevelItems(dialog), accepted ? QStringList{level} : QStringList{});
    QCOMPARE(ExamplePath(dialog), example);
    // A refused level keeps the dialog open; only the message box appears.
    QVERIFY(dialog.isVisible());

    // What was accepted comes back from settings.ini as it was typed.
    Control<QPushButton>(dialog, "Save")->click();
    // Compared with the snapshot rather than the typed text, so an accepted level with ".." or a
    // backslash must survive the write and read of settings.ini unchanged.
    QCOMPARE(SavedOptions(tree).Levels, StoredLevels(dialog));
}

// An empty or blank expression is refused only while renaming is on; surrounding spaces are
// refused whatever the rename box says; double quotes, unlike in levels, are accepted.
void SettingsDialogTest::RenameExpressionsThatCannotBeKept_data() {
    // clang-format off
    QTest::addColumn<QString>("expression");
    QTest::addColumn<bool>("rename");
    QTest::addColumn<QString>("refusal");

    QTest::addRow("empty while renaming") << "" << true
        << "Укажите выражение для нового имени файла";
    QTest::addRow("blank while renaming") << "  " << true
        << "Укажите выражение для нового имени файла";
    QTest::addRow("empty, renaming off") << "" << false << "";
    QTest::addRow("space at an end") << "$NAME " << false
        << "Этот текст не сохранится в настройках как есть: уберите двойные кавычки, обратную "
           "косую черту в конце уровня и пробелы по краям выражения";
    QTest::addRow("quotes are kept") << "\"$NAME\"" << true << "";
    // clang-format on
}

void SettingsDialogTest::RenameExpressionsThatCannotBeKept() {
    QFETCH(QString, expression);
    QFETCH(bool, rename);
    QFETCH(QString, refusal);

    TempTree tree;
    Program program(tree);
    TSettingsForm& dialog = program.Dialog();
    // Set directly, before the message catcher exists, so only the Save click can produce
    // messages.
    Control<QCheckBox>(dialog, "RenameOriginalFile")->setChecked(rename);
    Control<QLineEdit>(dialog, "RenameExpression")->setText(expression);

    ModalAnswerer user;
    Control<QPushButton>(dialog, "Save")->click();
    QCOMPARE(user.Messages, refusal.isEmpty() ? QStringList() : QStringList{refusal});
    // A refused Save keeps the dialog visible; an accepted one hides it.
    QCOMPARE(dialog.isVisible(), !refusal.isEmpty());
    if (refusal.isEmpty()) {
        // Checked only when saved: the expression must read back from settings.ini exactly as it
        // was set, quotes included.
        QCOMPARE(QString::fromStdString(SavedOptions(tree).RenameExpression), expression);
    }
}

// A video folder name is required only while the video option is on; an undated folder name only
// while smart sorting is off; whitespace-only names count as empty, while " x " counts as given.
void SettingsDialogTest::InvalidFolderNamesBlockSaveAndClose_data() {
    // clang-format off
    QTest::addColumn<bool>("video");
    QTest::addColumn<QString>("videoName");
    QTest::addColumn<bool>("smart");
    QTest::addColumn<QString>("undatedName");
    QTest::addColumn<bool>("valid");

    QTest::addRow("video folder empty") << true << "" << true << "" << false;
    QTest::addRow("video folder blank") << true << " \t" << true << "" << false;
    QTest::addRow("video folder unused") << false << "" << true << "" << true;
    QTest::addRow("undated folder empty") << false << "video" << false << "" << false;
    QTest::addRow("undated folder blank") << true << "video" << false << "  " << false;
    QTest::addRow("undated folder given") << true << "video" << false << " x " << true;
    QTest::addRow("smart sorting needs none") << true << "video" << true << "" << true;
    // clang-format on
}

void SettingsDialogTest::InvalidFolderNamesBlockSaveAndClose() {
    QFETCH(bool, video);
    QFETCH(QString, videoName);
    QFETCH(bool, smart);
    QFETCH(QString, undatedName);
    QFETCH(bool, valid);

    TempTree tree;
    Program program(tree);
    TSettingsForm& dialog = program.Dialog();
    Control<QCheckBox>(dialog, "VideoWithPhotoCheckBox")->setChecked(video);
    Control<QLineEdit>(dialog, "VideoPathEdit")->setText(videoName);
    Control<QCheckBox>(dialog, "UndefFileBox")->setChecked(smart);
    Control<QLineEdit>(dialog, "UndefFileEdit")->setText(undatedName);
    // The validity check is asked directly first, then through close and Save, which must agree
    // with it.
    QCOMPARE(dialog.IsSettingsValid(), valid);

    ModalAnswerer user;
    const QStringList refused =
        valid ? QStringList() : QStringList{QStringLiteral("Укажите название папки с файлами")};
    // `close()` returns false when the folder names are refused, so the window stays and the
    // message shows once.
    QCOMPARE(dialog.close(), valid);
    QCOMPARE(user.Messages, refused);
    QCOMPARE(dialog.isVisible(), !valid);

    // Shown again and messages cleared so the Save path is judged on its own.
    dialog.show();
    user.Messages.clear();
    Control<QPushButton>(dialog, "Save")->click();
    QCOMPARE(user.Messages, refused);
    QCOMPARE(dialog.isVisible(), !valid);
    // The tree starts without settings.ini, so the file exists afterwards only if Save wrote it.
    QCOMPARE(QFile::exists(QString::fromStdString(tree.Path("settings.ini"))), valid);
    // The options a job reads keep the names as typed, untrimmed.
    QCOMPARE(QString::fromStdString(dialog.Values().Snapshot()->UndefFileEdit), undatedName);
}

// The hand-written file holds a comment, a raw byte in PATH, an unknown key and a second section,
// none of which the dialog edits; Save must rewrite only its own keys.
void SettingsDialogTest::SaveKeepsTheOtherKeys() {
    TempTree tree;
    const std::string settings =
        tree.Write("settings.ini",
                   "; written by hand\n[SETTINGS]\nPATH=/photos/\xff\nLangBox=0\nLevels=\"$YYYY\"\n"
                   "Unknown=kept\n[Window]\nLeft=10\n");
    Program program(tree);
    TSettingsForm& dialog = program.Dialog();
    TypeLevel(dialog, "$MM");
    Control<QPushButton>(dialog, "AddLevelButton")->click();
    // The month language index 4 is stored as the number 4 and read back as such.
    Control<QComboBox>(dialog, "MonthLangBox")->setCurrentIndex(4);
    Control<QPushButton>(dialog, "Save")->click();
    QVERIFY(!dialog.isVisible());

    const std::string content = FileContent(settings);
    for (const char* kept :
         {"; written by hand", "PATH=/photos/\xff", "Unknown=kept", "[Window]", "Left=10"}) {
        QVERIFY2(content.find(kept) != std::string::npos, kept);
    }
    SettingsValues saved;
    LoadSettingsValues(settings, saved);
    QCOMPARE(saved.Levels, (std::vector<std::string>{"$YYYY", "$MM"}));
    QCOMPARE(saved.MonthLangBox, 4);
    // The whole value set on disk must equal the snapshot, so no option is lost or altered by the
    // write.
    QCOMPARE(saved, *dialog.Values().Snapshot());
}

// Nothing is written before Save here, so the folder created below is what the save hits.
void SettingsDialogTest::SaveThatCannotWriteStaysOpen() {
    TempTree tree;
    Program program(tree);
    TSettingsForm& dialog = program.Dialog();
    // A folder where the file should be: it cannot be written.
    tree.MakeFolder("settings.ini");
    ModalAnswerer user;
    Control<QPushButton>(dialog, "Save")->click();

    QCOMPARE(user.Messages.size(), 1);
    // Only the prefix is checked; the rest of the message is the path, which depends on the
    // temporary folder.
    QVERIFY2(user.Messages.front().startsWith("Unable to write to "),
             qPrintable(user.Messages.front()));
    QVERIFY(dialog.isVisible());
}

// LangBox=1 selects English for the interface and MonthLangBox=3 a month language; langs.ini is
// copied into the tree so the translations are found there.
void SettingsDialogTest::TranslatedIntoEnglish() {
    TempTree tree;
    tree.Write("settings.ini", "[SETTINGS]\nLangBox=1\nMonthLangBox=3\n");
    tree.Write("langs.ini", FileContent(TESSAVO_LANGS_INI));
    Program program(tree);
    TSettingsForm& dialog = program.Dialog();

    QCOMPARE(dialog.windowTitle(), QStringLiteral("Settings"));
    const std::pair<const char*, const char*> translated[] = {
        {"LangLabel", "Interface language"},
        {"MonthLang", "Month name language"},
        {"ExampleLabel", "Example result"},
        {"UndefFileCaption", "folder:"},
        {"DayLabel", "$DD - day placeholder, $D also works"},
    };
    for (const auto& [name, text] : translated) {
        QCOMPARE(Control<QLabel>(dialog, name)->text(), QString::fromUtf8(text));
    }
    const std::pair<const char*, const char*> boxes[] = {
        {"UndefFileBox", "Smart sorting when there is no EXIF date"},
        {"VideoHeaderDate", "Date videos from their own header (MP4, MOV, 3GP, AVI)"},
        {"MetadataDate", "Capture date from the metadata (EXIF, XMP)"},
        {"NameDate", "Date from the file name (IMG_20180725_163423, WhatsApp ...)"},
        {"ExtendedFormats", "Modern formats (HEIC, AVIF, WebP, TIFF, RAW, MTS, MKV)"},
        {"Sidecars", "Keep edit files (XMP, AAE) together with the photo"},
    };
    for (const auto& [name, text] : boxes) {
        QCOMPARE(Control<QCheckBox>(dialog, name)->text(), QString::fromUtf8(text));
    }
    QCOMPARE(Control<QGroupBox>(dialog, "sGroupBox1")->title(),
             QStringLiteral("Photo folder structure"));
    QCOMPARE(Control<QPushButton>(dialog, "Save")->text(), QStringLiteral("Save"));
    QCOMPARE(Control<QPushButton>(dialog, "AddLevelButton")->toolTip(),
             QStringLiteral("Add a level"));
    // The folder-name refusal text is also translated, and is used for the refusal checked at the
    // end.
    QCOMPARE(dialog.MissingFolderMessage, std::string("Please enter the name of the folder"));

    QCOMPARE(Control<QLabel>(dialog, "NameLabel")->text(),
             QStringLiteral("$NAME - the old file name"));
    QCOMPARE(Control<QLabel>(dialog, "RenameSimpleLabel")->text(),
             QStringLiteral("Example result"));
    QCOMPARE(Control<QCheckBox>(dialog, "DeleteOriginalFile")->text(),
             QStringLiteral("Delete the original file after copying"));
    QCOMPARE(Control<QCheckBox>(dialog, "RenameOriginalFile")->text(),
             QStringLiteral("Rename the file by the naming rule (below)"));
    QCOMPARE(Control<QGroupBox>(dialog, "RenameFileGroup")->title(),
             QStringLiteral("New file name (from the placeholders above)"));
    // Kept as designed.
    QCOMPARE(Control<QPushButton>(dialog, "AddLevelButton")->text(), QStringLiteral("+"));
    QCOMPARE(Control<QPushButton>(dialog, "UpdateLevelButton")->text(), QStringLiteral("@"));

    // The language boxes are translated in place: their indexes, and what is saved, stay.
    auto* lang = Control<QComboBox>(dialog, "LangBox");
    auto* month = Control<QComboBox>(dialog, "MonthLangBox");
    QCOMPARE(lang->currentIndex(), 1);
    QCOMPARE(lang->currentText(), QStringLiteral("English"));
    QCOMPARE(month->currentIndex(), 3);
    QCOMPARE(month->itemText(0), QStringLiteral("Russian"));
    QCOMPARE(dialog.Values().Snapshot()->LangBox, 1);
    QCOMPARE(dialog.Values().Snapshot()->MonthLangBox, 3);

    // The refusal speaks the interface language.
    Control<QCheckBox>(dialog, "VideoWithPhotoCheckBox")->setChecked(true);
    Control<QLineEdit>(dialog, "VideoPathEdit")->clear();
    ModalAnswerer user;
    Control<QPushButton>(dialog, "Save")->click();
    QCOMPARE(user.Messages, QStringList{"Please enter the name of the folder"});
}

void SettingsDialogTest::WideEnoughForTheCaptionsOfEveryLanguage() {
    // Each language from 0 to 4 gets a fresh tree and a fresh program, so each dialog is built and
    // translated from scratch rather than re-translated in place.
    for (int language = 0; language <= 4; ++language) {
        TempTree tree;
        tree.Write("settings.ini", "[SETTINGS]\nLangBox=" + std::to_string(language) + "\n");
        tree.Write("langs.ini", FileContent(TESSAVO_LANGS_INI));
        Program program(tree);
        TSettingsForm& dialog = program.Dialog();
        // The layout's minimum width is that of its widest captions; it must not exceed the
        // dialog's width. On failure the language index is printed.
        QVERIFY2(dialog.layout()->totalMinimumSize().width() <= dialog.width(),
                 qPrintable(QString::number(language)));
    }
}

}  // namespace tessavo::test

QTEST_MAIN(tessavo::test::SettingsDialogTest)
#include "SettingsDialogTest.moc"
