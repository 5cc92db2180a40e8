#pragma once

#include <QDialog>

#include <functional>
#include <string>

#include "forms/Translation.h"
#include "naming/MonthNames.h"
#include "settings/Settings.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace tessavo {

/// The settings dialog, "Настройки". Created once at start-up and kept hidden until the main
/// window's menu shows it. It edits the session's working copy of the options, which the loader
/// fills and a running sort job reads file by file. Every change made in a control goes into the
/// options at once, through Settings::Update, so a running job sees it from its next file on.
class TSettingsForm : public QDialog {
    Q_OBJECT

public:
    /// `values`: the working copy of the options, which outlives the dialog.
    explicit TSettingsForm(Settings& values, QWidget* parent = nullptr);

    /// The working copy of the options (thread-safe; see Settings).
    Settings& Values() { return m_values; }
    const Settings& Values() const { return m_values; }

    /// The built-in month-name tables, one per month language (Russian, English, French,
    /// Spanish, German).
    static constexpr const auto& MonthNameTables = tessavo::MonthNameTables;
    /// The table of the month language now chosen; it follows the options at once.
    const MonthTable& MonthNames() const { return tessavo::MonthNames(*m_values.Snapshot()); }

    /// The date and file name the two examples are built for.
    static constexpr int SampleYear = 2010;
    static constexpr int SampleMonth = 3;
    static constexpr int SampleDay = 17;
    static constexpr const char* SampleFileName = "DSC52993.jpg";

    /// The message shown when a folder name the options need is empty (UTF-8; translated at
    /// start-up).
    std::string MissingFolderMessage = "Укажите название папки с файлами";
    /// The message shown when renaming is on and the rename expression is blank.
    std::string MissingExpressionMessage = "Укажите выражение для нового имени файла";
    /// The message shown when a level or the rename expression would not read back from
    /// settings.ini as it was typed.
    std::string UnstorableTextMessage =
        "Этот текст не сохранится в настройках как есть: уберите двойные кавычки, обратную "
        "косую черту в конце уровня и пробелы по краям выражения";

    /// Where "Сохранить" writes the options; the main window sets it when it loads them.
    /// Empty: the program's own settings.ini.
    std::string SettingsPath;

    /// Fills the controls from the options, as they are now (after loading, and each time the
    /// dialog is shown). Changes nothing in the options.
    void ShowValues();

    /// False when videos go into a folder of their own whose name is blank, or when files
    /// without a date are not dated by their file times and the name of their folder is blank.
    /// A name made only of spaces and control characters counts as blank.
    bool IsSettingsValid() const;
    /// Why the options cannot be kept as they are: IsSettingsValid's reason, a blank rename
    /// expression while renaming is on, or an expression that settings.ini would not give back
    /// as it is. Empty when they can.
    std::string InvalidSettingsMessage() const;

    /// Shows the folders a photo of the sample date goes into, as the job builds them (a ".."
    /// level climbs nowhere, a separator makes a further folder).
    void UpdateExamplePath();

    /// Appends the trimmed text of the level edit when it is not blank. A level that
    /// settings.ini cannot store as it is is refused with UnstorableTextMessage.
    void AddLevelButtonClick();
    /// Replaces the selected level by the trimmed text of the level edit when it is not blank,
    /// refusing a level that settings.ini cannot store as AddLevelButtonClick does.
    void UpdateLevelButtonClick();
    /// Copies the selected level into the level edit.
    void LevelBoxClick();
    /// Deletes the selected level when `key` is Qt::Key_Delete, without asking.
    void LevelBoxKeyDown(int key);
    /// Checks and saves the options, then closes. An invalid state shows MissingFolderMessage
    /// and a failed write shows its error; both keep the dialog open.
    void SaveClick();

    /// Puts the captions, hints, items and messages into the interface language.
    void Retranslate(const TextTranslation& translate);

    /// Closes like the window's close button: refused, with MissingFolderMessage, while the
    /// options are invalid.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Builds what the dialog needs before it is first shown.
    void FormCreate();
    /// Makes the controls and lays them out, then connects them to the options.
    void CreateControls();
    /// The language box and the option check boxes.
    void AddOptionBoxes(QVBoxLayout* layout);
    /// What the placeholders of levels and names stand for, and the month-name language.
    void AddPlaceholderHelp(QVBoxLayout* layout);
    /// The level list, its edit and buttons, and the example path.
    void AddHierarchyGroup(QVBoxLayout* layout);
    /// The new-name expression and its example.
    void AddRenameGroup(QVBoxLayout* layout);
    /// Each control edits its option; the buttons and list run their handlers.
    void ConnectControls();
    void VideoWithPhotoCheckBoxClick();
    void UndefFileBoxClick();
    void RenameExpressionChange();
    void MonthLangBoxChange();
    /// Writes the level list into the options.
    void StoreLevels();
    /// False, after saying why, when `level` would not read back from settings.ini.
    bool AcceptLevel(const QString& level);
    /// Applies `edit` to the options, except while ShowValues fills the controls from them.
    void Edit(const std::function<void(SettingsValues&)>& edit);
    void ShowMessage(const QString& text, bool warning);

    Settings& m_values;
    bool m_showing = false;
    // The dialog has been sized to its screen once; later showings only keep it there.
    bool m_fitted = false;

    // Controls, named as their object names.
    QLabel* LangLabel = nullptr;
    QComboBox* LangBox = nullptr;
    QCheckBox* VideoWithPhotoCheckBox = nullptr;
    QLineEdit* VideoPathEdit = nullptr;
    QCheckBox* UndefFileBox = nullptr;
    QCheckBox* VideoHeaderDate = nullptr;
    QCheckBox* MetadataDate = nullptr;
    QCheckBox* NameDate = nullptr;
    QCheckBox* ExtendedFormats = nullptr;
    QCheckBox* Sidecars = nullptr;
    QLabel* UndefFileCaption = nullptr;
    QLineEdit* UndefFileEdit = nullptr;
    QCheckBox* DeleteOriginalFile = nullptr;
    QCheckBox* RenameOriginalFile = nullptr;
    QLabel* MonthLang = nullptr;
    QComboBox* MonthLangBox = nullptr;
    QGroupBox* sGroupBox1 = nullptr;
    QLineEdit* LevelEdit = nullptr;
    QPushButton* UpdateLevelButton = nullptr;
    QPushButton* AddLevelButton = nullptr;
    QListWidget* LevelBox = nullptr;
    QLabel* ExampleLabel = nullptr;
    QLineEdit* ExamplePathEdit = nullptr;
    QGroupBox* RenameFileGroup = nullptr;
    QLineEdit* RenameExpression = nullptr;
    QLabel* RenameSimpleLabel = nullptr;
    QLineEdit* RenameSimpleResult = nullptr;
    QPushButton* Save = nullptr;
};

}  // namespace tessavo
