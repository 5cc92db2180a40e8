/*
 * A settings dialog that edits a shared Settings object live and saves it to a file on request.
 * CreateControls builds the widgets and wires each one, through Edit, to the field of
 * SettingsValues it stands for. ShowValues writes a snapshot back into the widgets with m_showing
 * set, so the signals this fires do not write the values again. The example folder path and
 * example file name run the job's own path builders on a sample photo with the current values.
 * Save and close both refuse while InvalidSettingsMessage reports a problem.
 */
#include "forms/SettingsUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cstdio>
#include <utility>

#include "engine/TargetPath.h"
#include "forms/FormLayout.h"
#include "naming/Naming.h"
#include "platform/StandardPaths.h"
#include "platform/TextRules.h"
#include "settings/QuotedList.h"
#include "settings/SettingsFile.h"

namespace tessavo {

namespace {

// The object name is what Retranslate checks to pick the labels it translates.
QLabel* NamedLabel(const char* name, const QString& caption, QWidget* parent) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    return label;
}

/// The languages month names can be written in, as the language boxes list them.
QStringList MonthLanguages() {
    QStringList languages;
    // Each item is converted with its explicit size, so a view need not end in a null character;
    // both language boxes are filled from this one list.
    for (std::string_view item : MonthLanguageItems) {
        languages << QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size()));
    }
    return languages;
}

}  // namespace

// Controls are made and connected first, then filled from the values, since ShowValues uses every
// control pointer.
TSettingsForm::TSettingsForm(Settings& values, QWidget* parent)
    : QDialog(parent), m_values(values) {
    setObjectName("SettingsForm");
    setWindowTitle(QStringLiteral("Настройки"));
    CreateControls();
    FormCreate();
}

void TSettingsForm::CreateControls() {
    // The options scroll when the screen is too low for them all; "Сохранить" stays below them,
    // always in view.
    auto* scroll = new VerticalScrollArea(this);
    scroll->setObjectName("SettingsScroll");
    auto* content = new QWidget(scroll);
    content->setObjectName("SettingsContent");
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);

    AddOptionBoxes(layout);
    AddPlaceholderHelp(layout);
    AddHierarchyGroup(layout);
    AddRenameGroup(layout);

    scroll->setWidget(content);
    // Save must exist before the autoDefault loop and ConnectControls below, which both use its
    // pointer.
    Save = new QPushButton(QStringLiteral("Сохранить"), this);
    Save->setObjectName("Save");
    auto* dialog = new QVBoxLayout(this);
    dialog->addWidget(scroll, 1);
    dialog->addWidget(Save);

    // Enter in an edit field presses no button: neither a level change nor a save is wanted
    // by accident.
    for (QPushButton* button : {UpdateLevelButton, AddLevelButton, Save}) {
        button->setAutoDefault(false);
    }

    // Needs every control made by the Add calls above, since each connection names them.
    ConnectControls();
}

void TSettingsForm::AddOptionBoxes(QVBoxLayout* layout) {
    LangLabel = NamedLabel("LangLabel", QStringLiteral("Язык интерфейса"), this);
    LangBox = new QComboBox(this);
    LangBox->setObjectName("LangBox");
    LangBox->addItems(MonthLanguages());
    // The interface language comes from settings.ini alone; the box only shows it.
    LangBox->setEnabled(false);
    layout->addWidget(LangLabel);
    layout->addWidget(LangBox);

    VideoWithPhotoCheckBox = new QCheckBox(QStringLiteral("Видео файлы в отдельной папке"), this);
    VideoWithPhotoCheckBox->setObjectName("VideoWithPhotoCheckBox");
    // The texts given here only stand until FormCreate's ShowValues replaces them from the values;
    // the field starts disabled until ShowValues sets it from the box.
    VideoPathEdit = new QLineEdit(QStringLiteral("video"), this);
    VideoPathEdit->setObjectName("VideoPathEdit");
    VideoPathEdit->setEnabled(false);
    layout->addWidget(VideoWithPhotoCheckBox);
    layout->addWidget(VideoPathEdit);

    // While this box is checked the folder field below is disabled, and IsSettingsValid asks for a
    // folder name only while it is unchecked.
    UndefFileBox = new QCheckBox(QStringLiteral("Умная сортировка при отсутствии EXIF"), this);
    UndefFileBox->setObjectName("UndefFileBox");
    VideoHeaderDate =
        new QCheckBox(QStringLiteral("Дата видео из его заголовка (MP4, MOV, 3GP, AVI)"), this);
    VideoHeaderDate->setObjectName("VideoHeaderDate");
    layout->addWidget(UndefFileBox);
    layout->addWidget(VideoHeaderDate);

    auto* undefRow = new QHBoxLayout;
    UndefFileCaption = NamedLabel("UndefFileCaption", QStringLiteral("папка:"), this);
    UndefFileEdit = new QLineEdit(QStringLiteral("unsorted"), this);
    UndefFileEdit->setObjectName("UndefFileEdit");
    undefRow->addWidget(UndefFileCaption);
    undefRow->addWidget(UndefFileEdit, 1);
    layout->addLayout(undefRow);

    // The other sources of dates, the formats taken, and the files that travel with a photo.
    MetadataDate = new QCheckBox(QStringLiteral("Дата съёмки из метаданных (EXIF, XMP)"), this);
    MetadataDate->setObjectName("MetadataDate");
    NameDate = new QCheckBox(
        QStringLiteral("Дата из имени файла (IMG_20180725_163423, WhatsApp ...)"), this);
    NameDate->setObjectName("NameDate");
    ExtendedFormats = new QCheckBox(
        QStringLiteral("Современные форматы (HEIC, AVIF, WebP, TIFF, RAW, MTS, MKV)"), this);
    ExtendedFormats->setObjectName("ExtendedFormats");
    Sidecars =
        new QCheckBox(QStringLiteral("Переносить файлы правок (XMP, AAE) вместе с фото"), this);
    Sidecars->setObjectName("Sidecars");
    layout->addWidget(MetadataDate);
    layout->addWidget(NameDate);
    layout->addWidget(ExtendedFormats);
    layout->addWidget(Sidecars);

    DeleteOriginalFile =
        new QCheckBox(QStringLiteral("Удалить оригинальный файл при копировании"), this);
    DeleteOriginalFile->setObjectName("DeleteOriginalFile");
    RenameOriginalFile =
        new QCheckBox(QStringLiteral("Переименовать файл, по правилам именования (ниже)"), this);
    RenameOriginalFile->setObjectName("RenameOriginalFile");
    layout->addWidget(DeleteOriginalFile);
    layout->addWidget(RenameOriginalFile);
}

void TSettingsForm::AddPlaceholderHelp(QVBoxLayout* layout) {
    layout->addWidget(NamedLabel(
        "YearLabel", QStringLiteral("$YYYY - плейсхолдер года, возможен также $YY"), this));
    layout->addWidget(
        NamedLabel("MonthLabel2", QStringLiteral("$Month - плейсхолдер названия месяца"), this));
    layout->addWidget(
        NamedLabel("MonthLabel3", QStringLiteral("$MONTH - плейсхолдер названия месяца"), this));
    layout->addWidget(NamedLabel(
        "MonthLabel", QStringLiteral("$MM - плейсхолдер месяца, возможен также $M"), this));
    layout->addWidget(
        NamedLabel("DayLabel", QStringLiteral("$DD - плейсхолдер дня, возможен $D"), this));
    layout->addWidget(NamedLabel("NameLabel", QStringLiteral("$NAME - старое имя файла"), this));

    auto* monthRow = new QHBoxLayout;
    MonthLang = NamedLabel("MonthLang", QStringLiteral("Язык названия месяца"), this);
    // Changing this box also reselects the current level and rebuilds the example path; see
    // MonthLangBoxChange.
    MonthLangBox = new QComboBox(this);
    MonthLangBox->setObjectName("MonthLangBox");
    MonthLangBox->addItems(MonthLanguages());
    monthRow->addWidget(MonthLang);
    monthRow->addWidget(MonthLangBox, 1);
    layout->addLayout(monthRow);
}

void TSettingsForm::AddHierarchyGroup(QVBoxLayout* layout) {
    sGroupBox1 = new QGroupBox(QStringLiteral("Иерархия фотографий"), this);
    sGroupBox1->setObjectName("sGroupBox1");
    auto* levels = new QVBoxLayout(sGroupBox1);
    auto* levelRow = new QHBoxLayout;
    LevelEdit = new QLineEdit(sGroupBox1);
    LevelEdit->setObjectName("LevelEdit");
    UpdateLevelButton = new QPushButton(QStringLiteral("@"), sGroupBox1);
    UpdateLevelButton->setObjectName("UpdateLevelButton");
    UpdateLevelButton->setToolTip(QStringLiteral("Обновить значение"));
    UpdateLevelButton->setFixedWidth(28);
    AddLevelButton = new QPushButton(QStringLiteral("+"), sGroupBox1);
    AddLevelButton->setObjectName("AddLevelButton");
    AddLevelButton->setToolTip(QStringLiteral("Добавить значение"));
    AddLevelButton->setFixedWidth(28);
    levelRow->addWidget(LevelEdit, 1);
    levelRow->addWidget(UpdateLevelButton);
    levelRow->addWidget(AddLevelButton);
    levels->addLayout(levelRow);
    LevelBox = new QListWidget(sGroupBox1);
    LevelBox->setObjectName("LevelBox");
    LevelBox->setSelectionMode(QAbstractItemView::SingleSelection);
    LevelBox->setFixedHeight(110);
    // Key presses in the list reach LevelBoxKeyDown through eventFilter.
    LevelBox->installEventFilter(this);
    levels->addWidget(LevelBox);
    ExampleLabel = NamedLabel("ExampleLabel", QStringLiteral("Примерный результат"), sGroupBox1);
    ExamplePathEdit = new QLineEdit(sGroupBox1);
    ExamplePathEdit->setObjectName("ExamplePathEdit");
    ExamplePathEdit->setReadOnly(true);
    // A mouse press on the example field rebuilds the example path through eventFilter.
    ExamplePathEdit->installEventFilter(this);
    levels->addWidget(ExampleLabel);
    levels->addWidget(ExamplePathEdit);
    layout->addWidget(sGroupBox1);
}

void TSettingsForm::AddRenameGroup(QVBoxLayout* layout) {
    RenameFileGroup =
        new QGroupBox(QStringLiteral("Задать новое имя файла (по выражениям выше)"), this);
    RenameFileGroup->setObjectName("RenameFileGroup");
    auto* rename = new QVBoxLayout(RenameFileGroup);
    RenameExpression = new QLineEdit(RenameFileGroup);
    RenameExpression->setObjectName("RenameExpression");
    RenameSimpleLabel =
        NamedLabel("RenameSimpleLabel", QStringLiteral("Примерный результат"), RenameFileGroup);
    RenameSimpleResult = new QLineEdit(RenameFileGroup);
    RenameSimpleResult->setObjectName("RenameSimpleResult");
    // It only shows the example; what is typed there would have no effect.
    RenameSimpleResult->setReadOnly(true);
    rename->addWidget(RenameExpression);
    rename->addWidget(RenameSimpleLabel);
    rename->addWidget(RenameSimpleResult);
    layout->addWidget(RenameFileGroup);
}

void TSettingsForm::ConnectControls() {
    // The box is disabled, so the user cannot change it; when ShowValues sets it, Edit drops the
    // write because m_showing is set.
    connect(LangBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        Edit([index](SettingsValues& values) { values.LangBox = index; });
    });
    connect(VideoWithPhotoCheckBox, &QCheckBox::toggled, this,
            [this] { VideoWithPhotoCheckBoxClick(); });
    connect(VideoPathEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The text is converted to UTF-8 when the signal arrives and captured by value, so the
        // edit carries its own bytes.
        Edit([bytes = platform::ToUtf8(text)](SettingsValues& values) {
            values.VideoPathEdit = bytes;
        });
    });
    connect(UndefFileBox, &QCheckBox::toggled, this, [this] { UndefFileBoxClick(); });
    // The plain options: each box edits its key.
    const std::pair<QCheckBox*, bool SettingsValues::*> flags[] = {
        {VideoHeaderDate, &SettingsValues::VideoHeaderDate},
        {MetadataDate, &SettingsValues::MetadataDate},
        {NameDate, &SettingsValues::NameDate},
        {ExtendedFormats, &SettingsValues::ExtendedFormats},
        {Sidecars, &SettingsValues::Sidecars},
    };
    for (const auto& [box, flag] : flags) {
        connect(box, &QCheckBox::toggled, this, [this, flag](bool checked) {
            Edit([flag, checked](SettingsValues& values) { values.*flag = checked; });
        });
    }
    connect(UndefFileEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        Edit([bytes = platform::ToUtf8(text)](SettingsValues& values) {
            values.UndefFileEdit = bytes;
        });
    });
    connect(DeleteOriginalFile, &QCheckBox::toggled, this, [this](bool checked) {
        Edit([checked](SettingsValues& values) { values.DeleteOriginalFile = checked; });
    });
    connect(RenameOriginalFile, &QCheckBox::toggled, this, [this](bool checked) {
        Edit([checked](SettingsValues& values) { values.RenameOriginalFile = checked; });
    });
    connect(MonthLangBox, &QComboBox::currentIndexChanged, this, [this] { MonthLangBoxChange(); });
    connect(LevelEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        Edit(
            [bytes = platform::ToUtf8(text)](SettingsValues& values) { values.LevelEdit = bytes; });
    });
    connect(AddLevelButton, &QPushButton::clicked, this, [this] { AddLevelButtonClick(); });
    // Enter in the level edit adds the level, as "+" does.
    connect(LevelEdit, &QLineEdit::returnPressed, this, [this] { AddLevelButtonClick(); });
    connect(UpdateLevelButton, &QPushButton::clicked, this, [this] { UpdateLevelButtonClick(); });
    // Only mouse clicks on items arrive here; keys in the list go through the event filter
    // instead.
    connect(LevelBox, &QListWidget::clicked, this, [this] { LevelBoxClick(); });
    // Every change of the text stores the expression and refreshes the sample name.
    connect(RenameExpression, &QLineEdit::textChanged, this, [this] { RenameExpressionChange(); });
    connect(Save, &QPushButton::clicked, this, [this] { SaveClick(); });
}

void TSettingsForm::FormCreate() {
    // The month-name tables are built in and the current one follows the options; the controls
    // start with the options' defaults until the loader has run.
    ShowValues();
}

void TSettingsForm::Edit(const std::function<void(SettingsValues&)>& edit) {
    // While ShowValues fills the controls, their signals call here with the values just read;
    // skipping them keeps those values from being written back field by field.
    if (!m_showing) {
        m_values.Update(edit);
    }
}

void TSettingsForm::ShowValues() {
    // All fields are read from this one snapshot, taken before any control changes.
    const std::shared_ptr<const SettingsValues> values = m_values.Snapshot();
    m_showing = true;
    LangBox->setCurrentIndex(values->LangBox);
    MonthLangBox->setCurrentIndex(values->MonthLangBox);
    VideoWithPhotoCheckBox->setChecked(values->VideoWithPhotoCheckBox);
    VideoPathEdit->setText(platform::FromUtf8(values->VideoPathEdit));
    UndefFileBox->setChecked(values->UndefFileBox);
    VideoHeaderDate->setChecked(values->VideoHeaderDate);
    MetadataDate->setChecked(values->MetadataDate);
    NameDate->setChecked(values->NameDate);
    ExtendedFormats->setChecked(values->ExtendedFormats);
    Sidecars->setChecked(values->Sidecars);
    UndefFileEdit->setText(platform::FromUtf8(values->UndefFileEdit));
    DeleteOriginalFile->setChecked(values->DeleteOriginalFile);
    RenameOriginalFile->setChecked(values->RenameOriginalFile);
    LevelEdit->setText(platform::FromUtf8(values->LevelEdit));
    // The list is rebuilt from scratch; adding items emits no signal this form is connected to.
    LevelBox->clear();
    for (const std::string& level : values->Levels) {
        LevelBox->addItem(platform::FromUtf8(level));
    }
    RenameExpression->setText(platform::FromUtf8(values->RenameExpression));
    m_showing = false;
    // A state that did not change sent no signal; bring the dependants in line either way.
    VideoPathEdit->setEnabled(VideoWithPhotoCheckBox->isChecked());
    UndefFileEdit->setEnabled(!UndefFileBox->isChecked());
    // These run after m_showing is cleared, so the expression shown is stored again unchanged and
    // the sample name is filled.
    RenameExpressionChange();
    UpdateExamplePath();
}

bool TSettingsForm::IsSettingsValid() const {
    const std::shared_ptr<const SettingsValues> values = m_values.Snapshot();
    // A separate video folder needs a name that is not blank after trimming spaces and control
    // characters.
    if (values->VideoWithPhotoCheckBox &&
        platform::TrimSpaceAndControls(std::string_view(values->VideoPathEdit)).empty()) {
        return false;
    }
    // The folder name is needed only while UndefFileBox is unchecked, the state in which its field
    // is enabled.
    return values->UndefFileBox ||
           !platform::TrimSpaceAndControls(std::string_view(values->UndefFileEdit)).empty();
}

// The checks run in order and the first problem wins: a missing folder name, then a missing rename
// expression, then an expression that cannot be stored. An empty string means the values can be
// saved.
std::string TSettingsForm::InvalidSettingsMessage() const {
    if (!IsSettingsValid()) {
        return MissingFolderMessage;
    }
    const std::shared_ptr<const SettingsValues> values = m_values.Snapshot();
    if (values->RenameOriginalFile &&
        platform::TrimSpaceAndControls(std::string_view(values->RenameExpression)).empty()) {
        // Every copy would be named after its extension alone.
        return MissingExpressionMessage;
    }
    // This is checked whether or not renaming is on.
    if (!IsStorableValue(values->RenameExpression)) {
        return UnstorableTextMessage;
    }
    return {};
}

namespace {

/// The sample photo of the examples, dated with the sample date.
ExifData SampleRecord() {
    ExifData record;
    record.FileName = TSettingsForm::SampleFileName;
    // The formatted date has 19 characters plus the terminator; year 2018, month 7 and day 25, for
    // example, give "2018:07:25 12:00:00".
    char date[32];
    std::snprintf(date, sizeof date, "%04d:%02d:%02d 12:00:00", TSettingsForm::SampleYear,
                  TSettingsForm::SampleMonth, TSettingsForm::SampleDay);
    record.DateText = date;
    return record;
}

}  // namespace

void TSettingsForm::UpdateExamplePath() {
    // The same code as the job's, so that the example shows exactly the folders it makes.
    ExifData record = SampleRecord();
    const TargetPath target = BuildTargetPath(record, {}, *m_values.Snapshot());
    // The path starts at "/" and each folder adds its name and a '/': folders "2018" and "07" show
    // as "/2018/07/", and no folders as "/".
    std::string path(1, '/');
    for (const std::string& folder : target.Folders) {
        path += folder + '/';
    }
    ExamplePathEdit->setText(platform::FromUtf8(path));
}

void TSettingsForm::StoreLevels() {
    // The whole list is copied on each change, so Levels takes the list's rows in their current
    // order.
    std::vector<std::string> levels;
    levels.reserve(static_cast<std::size_t>(LevelBox->count()));
    for (int i = 0; i < LevelBox->count(); ++i) {
        levels.push_back(platform::ToUtf8(LevelBox->item(i)->text()));
    }
    Edit([&levels](SettingsValues& values) { values.Levels = levels; });
}

bool TSettingsForm::AcceptLevel(const QString& level) {
    // A level that the quoted list cannot hold is refused with a message, and the caller then adds
    // or changes nothing.
    if (IsStorableInQuotedList(platform::ToUtf8(level))) {
        return true;
    }
    ShowMessage(platform::FromUtf8(UnstorableTextMessage), false);
    return false;
}

void TSettingsForm::AddLevelButtonClick() {
    // Blank input is ignored after trimming; the example path is rebuilt whether or not a level
    // was added.
    const QString level = platform::TrimSpaceAndControls(LevelEdit->text());
    if (!level.isEmpty() && AcceptLevel(level)) {
        LevelBox->addItem(level);
        StoreLevels();
    }
    UpdateExamplePath();
}

void TSettingsForm::UpdateLevelButtonClick() {
    const QString level = platform::TrimSpaceAndControls(LevelEdit->text());
    QListWidgetItem* selected = LevelBox->currentItem();
    // An item can be current while nothing is selected, so both are checked before the selected
    // row's text is replaced.
    if (!level.isEmpty() && selected != nullptr && selected->isSelected() && AcceptLevel(level)) {
        selected->setText(level);
        StoreLevels();
    }
    UpdateExamplePath();
}

void TSettingsForm::LevelBoxClick() {
    QListWidgetItem* selected = LevelBox->currentItem();
    if (selected != nullptr && selected->isSelected()) {
        LevelEdit->setText(selected->text());
    }
    UpdateExamplePath();
}

void TSettingsForm::LevelBoxKeyDown(int key) {
    QListWidgetItem* selected = LevelBox->currentItem();
    if (key == Qt::Key_Delete && selected != nullptr && selected->isSelected()) {
        // takeItem hands the item over to the caller, so it is deleted here; any other key only
        // rebuilds the example.
        delete LevelBox->takeItem(LevelBox->row(selected));
        StoreLevels();
    }
    UpdateExamplePath();
}

void TSettingsForm::VideoWithPhotoCheckBoxClick() {
    const bool checked = VideoWithPhotoCheckBox->isChecked();
    // The enabled state follows the box even while ShowValues runs; only the stored value waits
    // for m_showing to clear.
    VideoPathEdit->setEnabled(checked);
    Edit([checked](SettingsValues& values) { values.VideoWithPhotoCheckBox = checked; });
}

void TSettingsForm::UndefFileBoxClick() {
    const bool checked = UndefFileBox->isChecked();
    // A checked box disables the folder field, and IsSettingsValid then stops asking for a folder
    // name.
    UndefFileEdit->setEnabled(!checked);
    Edit([checked](SettingsValues& values) { values.UndefFileBox = checked; });
}

void TSettingsForm::RenameExpressionChange() {
    Edit([bytes = platform::ToUtf8(RenameExpression->text())](SettingsValues& values) {
        values.RenameExpression = bytes;
    });
    // The name the job gives the sample photo: separators in the new name make folders.
    SettingsValues options = *m_values.Snapshot();
    options.RenameOriginalFile = true;
    options.Levels.clear();
    options.VideoWithPhotoCheckBox = false;
    ExifData record = SampleRecord();
    RenameSimpleResult->setText(
        platform::FromUtf8(BuildDestination(record, {}, options).Relative()));
}

void TSettingsForm::MonthLangBoxChange() {
    const int index = MonthLangBox->currentIndex();
    Edit([index](SettingsValues& values) { values.MonthLangBox = index; });
    // Reselecting the level copies it into LevelEdit again and rebuilds the example path with the
    // new index.
    LevelBoxClick();
}

void TSettingsForm::ShowMessage(const QString& text, bool warning) {
    // exec() runs the box modally, so the caller goes on only after it is closed.
    QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::NoIcon, QStringLiteral("Tessavo"),
                    text, QMessageBox::Ok, this);
    box.exec();
}

void TSettingsForm::SaveClick() {
    // Nothing is written while a problem remains, and the dialog stays open.
    if (const std::string problem = InvalidSettingsMessage(); !problem.empty()) {
        ShowMessage(platform::FromUtf8(problem), false);
        return;
    }
    // An empty SettingsPath falls back to the path StateFilePath gives for settings.ini.
    const std::string path =
        SettingsPath.empty() ? platform::StateFilePath("settings.ini") : SettingsPath;
    std::string error;
    // On failure the error text from SaveSettings is shown as a warning and the dialog stays open.
    if (!SaveSettings(path, *m_values.Snapshot(), &error)) {
        ShowMessage(platform::FromUtf8(error), true);
        return;
    }
    close();
}

void TSettingsForm::reject() {
    // The close button and Escape both end here.
    if (const std::string problem = InvalidSettingsMessage(); !problem.empty()) {
        ShowMessage(platform::FromUtf8(problem), false);
        return;
    }
    QDialog::reject();
}

void TSettingsForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The controls are refilled on each show, so values changed while the dialog was hidden
    // appear.
    ShowValues();
    // Spontaneous show events come from the window system and skip fitting; !m_fitted is true only
    // on the first fitted show.
    if (!event->spontaneous()) {
        FitToScreen(*this, !m_fitted);
        m_fitted = true;
    }
}

bool TSettingsForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == LevelBox && event->type() == QEvent::KeyPress) {
        LevelBoxKeyDown(static_cast<QKeyEvent*>(event)->key());
    } else if (watched == ExamplePathEdit && event->type() == QEvent::MouseButtonPress) {
        UpdateExamplePath();
    }
    // The event is not consumed here, and the base filter decides what happens to it.
    return QDialog::eventFilter(watched, event);
}

void TSettingsForm::Retranslate(const TextTranslation& translate) {
    // Each text is translated from what is shown now, so translate receives the current captions.
    setWindowTitle(translate(windowTitle()));
    for (QLabel* label : findChildren<QLabel*>()) {
        // The placeholder captions are named labels of their own; the rest are the fields'.
        if (!label->objectName().isEmpty()) {
            label->setText(translate(label->text()));
        }
    }
    for (QCheckBox* box :
         {VideoWithPhotoCheckBox, UndefFileBox, VideoHeaderDate, MetadataDate, NameDate,
          ExtendedFormats, Sidecars, DeleteOriginalFile, RenameOriginalFile}) {
        box->setText(translate(box->text()));
    }
    Save->setText(translate(Save->text()));
    for (QGroupBox* group : {sGroupBox1, RenameFileGroup}) {
        group->setTitle(translate(group->title()));
    }
    for (QPushButton* button : {UpdateLevelButton, AddLevelButton}) {
        button->setToolTip(translate(button->toolTip()));
    }
    // The messages are kept as UTF-8 and translated in place, so later checks on Save and close
    // show the translated text.
    for (std::string* message :
         {&MissingFolderMessage, &MissingExpressionMessage, &UnstorableTextMessage}) {
        *message = TranslateUtf8(*message, translate);
    }
    for (QComboBox* box : {LangBox, MonthLangBox}) {
        TranslateComboBox(box, translate);
    }
}

}  // namespace tessavo
