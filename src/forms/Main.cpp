#include "forms/Main.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>

#include "engine/MediaKinds.h"
#include "engine/SourceList.h"
#include "engine/Tessavo.h"
#include "forms/About.h"
#include "forms/EvenAdd.h"
#include "forms/SettingsUnit.h"
#include "forms/SourceListModel.h"
#include "language/Translate.h"
#include "platform/FileSystem.h"
#include "platform/TextEncoding.h"
#include "platform/StandardPaths.h"
#include "settings/SettingsFile.h"
#include "specialdates/EventsFile.h"

namespace tessavo {
namespace {

constexpr int ClientWidth = 614;
constexpr int ClientHeight = 464;
constexpr int SourceItemHeight = 15;
// The controls' text size: what 8 points are at 96 dots per inch, so that the captions fit the
// controls' fixed sizes.
constexpr int ControlTextPixels = 11;

QString FromBytes(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

std::string ToBytes(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

bool IsBlank(const std::string& text) {
    return text.find_first_not_of(' ') == std::string::npos;
}

/// A file:// URL for a local path given as bytes; every byte survives, whatever its encoding.
QUrl LocalFileUrl(std::string path) {
    if (path.empty() || path.front() != platform::Separator) {
        path = platform::JoinPath(ToBytes(QDir::currentPath()), path);
    }
    return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
}

/// The folder that holds the user manual: beside the program (a build or a portable install),
/// else the installed documentation folder.
std::string ManualFolder() {
    const std::string program = platform::ProgramFolder();
    if (platform::IsRegularFile(program + "tessavo.html")) {
        return program;
    }
    // <prefix>/bin/ -> <prefix>/share/doc/tessavo/
    std::string prefix = program;
    if (prefix.size() > 1 && prefix.back() == platform::Separator) {
        prefix.pop_back();
    }
    const std::string installed =
        std::string(platform::FolderPart(prefix)) + "share/doc/tessavo/";
    if (platform::IsRegularFile(installed + "tessavo.html")) {
        return installed;
    }
    return program;
}

/// The list's rows all have one fixed height, which also lets the view lay out a very long list
/// at once.
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(SourceItemHeight);
        return size;
    }
};

/// The font of the placeholder lines: 15 pixels high, or smaller where the desktop's font is so
/// wide that the lines, whose leading blanks centre them, would not fit `width`.
QFont PlaceholderFont(QFont font, int width) {
    for (int pixels = 15;; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        int widest = 0;
        for (const std::string& line : TMainForm::PlaceholderLines()) {
            widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(line)));
        }
        if (widest + 8 <= width || pixels <= 9) {
            return font;
        }
    }
}

/// Makes the caption of `button` fit its fixed width, shrinking its font where the desktop's
/// font (or a translation) is too wide for it.
void FitCaption(QPushButton* button, int basePixels) {
    QFont font = button->font();
    for (int pixels = basePixels;; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).horizontalAdvance(button->text()) + 8 <= button->width() ||
            pixels <= 8) {
            break;
        }
    }
    button->setFont(font);
}

std::vector<std::string> LocalPaths(const QMimeData* mime) {
    std::vector<std::string> paths;
    if (mime == nullptr || !mime->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile()) {
            continue;
        }
        std::string path = ToBytes(url.toLocalFile());
        // A folder may come with a trailing separator; the list holds it without.
        while (path.size() > 1 && path.back() == platform::Separator) {
            path.pop_back();
        }
        if (!path.empty()) {
            paths.push_back(std::move(path));
        }
    }
    return paths;
}

}  // namespace

TMainForm::TMainForm(std::vector<std::string> commandLine, QWidget* parent)
    : QMainWindow(parent), m_commandLine(std::move(commandLine)) {
    setObjectName("MainForm");
    setWindowTitle(QStringLiteral("Tessavo"));
    // A fixed border with the system menu, minimize and close; no maximize.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    SiteAddress = LocalFileUrl(ManualFolder()).toString(QUrl::FullyEncoded).toStdString();
    while (!SiteAddress.empty() && SiteAddress.back() == '/') {
        SiteAddress.pop_back();
    }

    m_sources = new SourceListModel(this);
    CreateControls();
    CreateMenu();
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    ShowSortTimer = new QTimer(this);
    ShowSortTimer->setObjectName("ShowSortTimer");
    ShowSortTimer->setInterval(50);
    connect(ShowSortTimer, &QTimer::timeout, this, [this] { ShowSortTimerTimer(); });
    ShowSortTimer->start();

    FormCreate();
}

TMainForm::~TMainForm() {
    StopJobAndWait();
}

void TMainForm::CreateControls() {
    auto* client = new QWidget(this);
    client->setObjectName("Client");
    client->setFixedSize(ClientWidth, ClientHeight);
    QFont controlFont = client->font();
    controlFont.setPixelSize(ControlTextPixels);
    client->setFont(controlFont);
    setCentralWidget(client);
    client->installEventFilter(this);

    auto place = [this](QWidget* widget, int x, int y, int width, int height, Qt::Edges edges) {
        widget->setGeometry(x, y, width, height);
        m_anchored.push_back({widget, edges, QRect(x, y, width, height)});
    };
    const Qt::Edges all = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;

    ResultDirectoryEdit = new QLineEdit(client);
    ResultDirectoryEdit->setObjectName("ResultDirectory");
    ResultDirectoryEdit->setToolTip(QStringLiteral("Директория с результатом работы"));
    ResultDirectoryEdit->setMaxLength(255);
    ResultDirectoryBrowse = ResultDirectoryEdit->addAction(
        style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    ResultDirectoryBrowse->setObjectName("ResultDirectoryBrowse");
    connect(ResultDirectoryBrowse, &QAction::triggered, this,
            [this] { ResultDirectoryBrowseClick(); });
    connect(ResultDirectoryEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { ResultDirectoryChange(text); });
    place(ResultDirectoryEdit, 3, 1, 610, 21, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);

    UserFiles = new QListView(client);
    UserFiles->setObjectName("UserFiles");
    UserFiles->setModel(m_sources);
    UserFiles->setItemDelegate(new FixedHeightDelegate(UserFiles));
    UserFiles->setUniformItemSizes(true);
    UserFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    UserFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    UserFiles->setAcceptDrops(true);
    UserFiles->viewport()->setAcceptDrops(true);
    UserFiles->viewport()->setMouseTracking(true);
    QPalette listColours = UserFiles->palette();
    listColours.setColor(QPalette::Base, Qt::white);
    listColours.setColor(QPalette::Text, Qt::black);
    UserFiles->setPalette(listColours);
    UserFiles->setFont(PlaceholderFont(UserFiles->font(), 610 - 2 * UserFiles->frameWidth()));
    UserFiles->installEventFilter(this);
    UserFiles->viewport()->installEventFilter(this);
    connect(UserFiles, &QListView::doubleClicked, this, [this] { UserFilesDblClick(); });
    place(UserFiles, 3, 23, 610, 367, all);
    for (const std::string& line : PlaceholderLines()) {
        m_sources->Append({line});
    }

    UserEvents = new QListWidget(client);
    UserEvents->setObjectName("UserEvents");
    UserEvents->setToolTip(QStringLiteral(
        "События для выделения особых дат, таких как день рождения, новый год и пр."));
    UserEvents->setVisible(false);
    UserEvents->setSelectionMode(QAbstractItemView::SingleSelection);
    UserEvents->installEventFilter(this);
    connect(UserEvents, &QListWidget::itemDoubleClicked, this, [this] { UserEventsDblClick(); });
    place(UserEvents, 388, 52, 193, 102, Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);

    EventAddButton = new QPushButton(QStringLiteral("Добавить особую дату"), client);
    EventAddButton->setObjectName("EventAddButton");
    EventAddButton->setVisible(false);
    connect(EventAddButton, &QPushButton::clicked, this, [this] { EventAddButtonClick(); });
    place(EventAddButton, 387, 160, 194, 21, Qt::TopEdge | Qt::RightEdge);

    ClearList = new QPushButton(QStringLiteral("Очистить список"), client);
    ClearList->setObjectName("ClearList");
    ClearList->setToolTip(QStringLiteral("Очистить список"));
    connect(ClearList, &QPushButton::clicked, this, [this] { ClearListClick(); });
    place(ClearList, 3, 394, 94, 25, Qt::LeftEdge | Qt::BottomEdge);

    StopProcessButton = new QPushButton(QStringLiteral("Остановить"), client);
    StopProcessButton->setObjectName("StopProcessButton");
    connect(StopProcessButton, &QPushButton::clicked, this, [this] { StopProcessButtonClick(); });
    place(StopProcessButton, 100, 394, 70, 25, Qt::LeftEdge | Qt::BottomEdge);

    SourcesFileType = new QComboBox(client);
    SourcesFileType->setObjectName("SourcesFileType");
    SourcesFileType->setEditable(true);
    SourcesFileType->setInsertPolicy(QComboBox::NoInsert);
    SourcesFileType->addItems({QStringLiteral("Все типы файлов"), QStringLiteral("Фотографии"),
                               QStringLiteral("Видео")});
    SourcesFileType->setCurrentIndex(-1);
    SourcesFileType->setEditText(QStringLiteral("Все типы файлов"));
    SourcesFileType->setToolTip(
        QStringLiteral("Фильтр типов файлов, выберите фото елси видео не нужно. Или наоборот."));
    connect(SourcesFileType, &QComboBox::editTextChanged, this,
            [this] { SourcesFileTypeChange(); });
    place(SourcesFileType, 172, 396, 145, 22, Qt::LeftEdge | Qt::BottomEdge);

    Process = new QPushButton(QStringLiteral("Начать сортировку по дате"), client);
    Process->setObjectName("Process");
    QFont bold = Process->font();
    bold.setBold(true);
    Process->setFont(bold);
    connect(Process, &QPushButton::clicked, this, [this] { ProcessClick(); });
    place(Process, 420, 394, 193, 25, Qt::RightEdge | Qt::BottomEdge);

    // The panels of the two status bars sit at fixed places (the last one reaches the bar's
    // end), outside the bar's own layout, so that a long text never moves or widens them.
    auto panel = [](QStatusBar* bar, const char* name, int x, int width) {
        auto* label = new QLabel(bar);
        label->setObjectName(name);
        label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        label->setIndent(3);
        label->setGeometry(x, 1, width, bar->height() - 1);
        return label;
    };
    const Qt::Edges bottomRow = Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge;
    InfoBar = new QStatusBar(client);
    InfoBar->setObjectName("InfoBar");
    InfoBar->setSizeGripEnabled(false);
    place(InfoBar, 0, 425, 614, 19, bottomRow);
    InfoPanel = panel(InfoBar, "Panel0", 0, 614);

    StatusBar = new QStatusBar(client);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    place(StatusBar, 0, 444, 614, 20, bottomRow);
    StatusPanels[0] = panel(StatusBar, "Panel0", 0, 100);
    StatusPanels[1] = panel(StatusBar, "Panel1", 100, 160);
    StatusPanels[2] = panel(StatusBar, "Panel2", 260, 614 - 260);

    Progress = new QProgressBar(StatusBar);
    Progress->setObjectName("Progress");
    Progress->setTextVisible(false);
    Progress->setRange(0, 100);
    Progress->setValue(0);
    Progress->setGeometry(264, 0, 346, 20);
    Progress->raise();
    FitCaptions();
}

void TMainForm::FitCaptions() {
    for (QPushButton* button : {ClearList, StopProcessButton, Process}) {
        FitCaption(button, ControlTextPixels);
    }
}

void TMainForm::CreateMenu() {
    File = menuBar()->addMenu(QStringLiteral("Меню"));
    File->setObjectName("File");

    // Not shown in the menu, but their shortcuts act: they belong to the window itself.
    AddFolder = new QAction(QStringLiteral("Добавить папку"), this);
    AddFolder->setObjectName("AddFolder");
    AddFolder->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(AddFolder, &QAction::triggered, this, [this] { AddFolderClick(); });
    addAction(AddFolder);
    AddFile = new QAction(QStringLiteral("Добавить файл"), this);
    AddFile->setObjectName("AddFile");
    AddFile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    connect(AddFile, &QAction::triggered, this, [this] { AddFileClick(); });
    addAction(AddFile);

    SettingsMenu = File->addAction(QStringLiteral("Настройки"));
    SettingsMenu->setObjectName("SettingsMenu");
    connect(SettingsMenu, &QAction::triggered, this, [this] { SettingsMenuClick(); });
    AboutProgram = File->addAction(QStringLiteral("О программе"));
    AboutProgram->setObjectName("AboutProgram");
    connect(AboutProgram, &QAction::triggered, this, [this] { AboutProgramClick(); });
    UnderLine = File->addSeparator();
    UnderLine->setObjectName("UnderLine");
    Exit = File->addAction(QStringLiteral("Выход"));
    Exit->setObjectName("Exit");
    Exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(Exit, &QAction::triggered, this, [this] { ExitClick(); });
}

void TMainForm::ApplyAnchors() {
    const QSize size = centralWidget()->size();
    const int dx = size.width() - ClientWidth;
    const int dy = size.height() - ClientHeight;
    for (const Anchored& item : m_anchored) {
        QRect rect = item.Base;
        if (item.Edges & Qt::RightEdge) {
            if (item.Edges & Qt::LeftEdge) {
                rect.setWidth(rect.width() + dx);
            } else {
                rect.translate(dx, 0);
            }
        }
        if (item.Edges & Qt::BottomEdge) {
            if (item.Edges & Qt::TopEdge) {
                rect.setHeight(rect.height() + dy);
            } else {
                rect.translate(0, dy);
            }
        }
        item.Widget->setGeometry(rect);
    }
}

void TMainForm::AttachForms(TEventAddForm& eventAddForm, TSettingsForm& settingsForm,
                            TAboutForm& aboutForm) {
    m_eventAddForm = &eventAddForm;
    m_settingsForm = &settingsForm;
    m_aboutForm = &aboutForm;
}

// --- Source list -------------------------------------------------------------------------------

std::vector<std::string> TMainForm::PlaceholderLines() {
    std::vector<std::string> lines(9);
    lines.push_back(std::string(49, ' ') + "Перетащите файлы фотографий и видео в это окно");
    lines.emplace_back();
    lines.push_back(std::string(52, ' ') + "Можно перетаскивать несколько папок и файлов ");
    lines.push_back(std::string(82, ' ') + "одновременно");
    return lines;
}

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

bool TMainForm::AddIfAccepted(const std::string& path) {
    std::vector<std::string> added;
    if (!tessavo::AddIfAccepted(added, path, m_fileTypeFilter)) {
        return false;
    }
    m_sources->Append(std::move(added));
    return true;
}

void TMainForm::AddFolderContents(const std::string& folder) {
    std::vector<std::string> added;
    tessavo::AddFolderContents(added, folder, m_fileTypeFilter);
    m_sources->Append(std::move(added));
}

void TMainForm::UpdateFileCount() {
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
    for (const std::string& path : paths) {
        tessavo::AddIfAccepted(added, path, m_fileTypeFilter);
    }
    for (const std::string& path : paths) {
        tessavo::AddFolderContents(added, path, m_fileTypeFilter);
    }
    m_sources->Append(std::move(added));
    UpdateFileCount();
}

void TMainForm::UserFilesDblClick() {
    if (m_placeholderMode) {
        return;
    }
    const QModelIndex focused = UserFiles->currentIndex();
    if (!focused.isValid()) {
        return;
    }
    if (const std::optional<std::string> path =
            m_sources->Item(static_cast<std::size_t>(focused.row()))) {
        QDesktopServices::openUrl(LocalFileUrl(*path));
    }
}

void TMainForm::UserFilesKeyDown(int key) {
    if (key == Qt::Key_Delete) {
        std::vector<int> rows;
        for (const QModelIndex& index : UserFiles->selectionModel()->selectedIndexes()) {
            rows.push_back(index.row());
        }
        m_sources->RemoveRows(std::move(rows));
    }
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

void TMainForm::ClearListClick() {
    m_sources->Clear();
    m_state.ClearJobRecords();
    UpdateFileCount();
}

void TMainForm::SourcesFileTypeChange() {
    const int previous = m_fileTypeFilter;
    const QString text = SourcesFileType->currentText();
    for (int i = 0; i < SourcesFileType->count(); ++i) {
        if (text == SourcesFileType->itemText(i)) {
            m_fileTypeFilter = i;
        }
    }
    if (m_fileTypeFilter != previous && m_fileTypeFilter != AllMediaTypes) {
        const int filter = m_fileTypeFilter;
        m_sources->KeepIf([filter](const std::string& path) {
            return filter == PhotosOnly ? IsPhotoFile(path) : IsVideoFile(path);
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
    if (dialog.exec() != QDialog::Accepted) {
        return files;
    }
    for (const QString& file : dialog.selectedFiles()) {
        files.push_back(ToBytes(file));
    }
    return files;
}

void TMainForm::AddFolderClick() {
    const std::vector<std::string> files = ChooseFiles(AddFolder->text());
    if (files.empty()) {
        return;
    }
    EndPlaceholderMode();
    AddFolderContents(std::string(platform::FolderPart(files.front())));
    UpdateFileCount();
}

void TMainForm::AddFileClick() {
    std::vector<std::string> files = ChooseFiles(AddFile->text());
    if (files.empty()) {
        return;
    }
    EndPlaceholderMode();
    m_sources->Append(std::move(files));
    UpdateFileCount();
}

// --- Job control -------------------------------------------------------------------------------

bool TMainForm::JobActive() const {
    return m_worker != nullptr && !m_worker->Finished();
}

void TMainForm::ProcessClick() {
    EndPlaceholderMode();
    // A worker that has not returned yet (running, or stopped but still ending) keeps the job
    // state: a new job waits for it.
    if (m_state.JobRunning || JobActive()) {
        ShowMessageBox(Message("Необходимо дождаться окончания выполнения"));
        return;
    }
    if (m_jobKnown) {
        // The previous job has returned from its work; the job itself reports an empty list.
        m_jobKnown = false;
        m_state.JobRunning = false;
    } else if (m_sources->Count() == 0) {
        ShowMessageBox(Message("Необходимо добавить файлы для обработки"));
        return;
    }
    m_savedSourceList = m_sources->Snapshot();
    m_worker.reset();  // joins a finished worker at once
    m_stopWanted = false;
    m_worker = std::make_unique<Tessavo>(m_state, *this, m_settingsForm->Values(), m_translator);
    m_worker->SetSpecialDates(&Events);
    m_jobKnown = true;
    m_worker->Start();
}

void TMainForm::StopProcessButtonClick() {
    if (!m_jobKnown) {
        return;
    }
    RequestStop();
    m_jobKnown = false;
    m_state.JobRunning = false;
    m_sources->Assign(m_savedSourceList);
}

void TMainForm::RequestStop() {
    if (m_state.JobRunning || JobActive()) {
        m_stopWanted = true;
        m_state.StopRequested = true;
    }
}

void TMainForm::ReassertStop() {
    if (m_stopWanted) {
        m_state.StopRequested = true;
    }
}

void TMainForm::ShowSortTimerTimer() {
    ShowLatestProgress();
    RunHostCalls();
}

void TMainForm::ShowLatestProgress() {
    ProgressReport report;
    {
        std::lock_guard lock(m_progressMutex);
        if (!m_progress.Pending) {
            return;
        }
        report = m_progress;
        m_progress.Pending = false;
        m_progress.LabelPending = false;
    }
    DisplayProgress(report);
}

void TMainForm::DisplayProgress(const ProgressReport& report) {
    Progress->setRange(0, std::max(report.Maximum, 1));
    Progress->setValue(std::clamp(report.Position, 0, std::max(report.Maximum, 1)));
    if (report.LabelPending) {
        StatusPanels[1]->setText(FromBytes(report.Label) + ' ' +
                                 QString::number(report.LabelPosition) + ' ' +
                                 Message("файлов."));
    }
    if (!IsBlank(report.Path)) {
        InfoPanel->setText(QStringLiteral("Текущий файл: ") + FromBytes(report.Path) + ' ' +
                           FormatFileSize(report.Size));
    } else {
        static const char* const Dots[] = {".", "..", "...", "....", "....."};
        InfoPanel->setText(Message("Поиск дубликатов ") +
                           QString::fromLatin1(Dots[((report.Position % 5) + 5) % 5]));
    }
    if (report.Maximum == report.Position) {
        Progress->setValue(0);
        InfoPanel->clear();
    }
}

QString TMainForm::FormatFileSize(std::uint64_t bytes, const QLocale& locale) {
    if (bytes == 0) {
        return {};
    }
    static const char* const Units[] = {"Bytes", "Kb", "Mb", "Gb", "Tb"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value >= 1024 && unit < 4) {
        value *= 0.0009765625;
        ++unit;
    }
    value = std::floor(value * 100 + 0.5) * 0.01;
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(value, 'g', 15) + ' ' + QString::fromLatin1(Units[unit]);
}

void TMainForm::StopJobAndWait() {
    BeginClosing();
    if (m_worker) {
        m_stopWanted = true;
        m_state.StopRequested = true;
        m_worker->Wait();
    }
}

// --- The job's calls ---------------------------------------------------------------------------

std::size_t TMainForm::SourceCount() {
    ReassertStop();
    return m_sources->Count();
}

std::optional<std::string> TMainForm::SourceItem(std::size_t index) {
    return m_sources->Item(index);
}

std::string TMainForm::ResultDirectory() {
    std::lock_guard lock(m_resultMutex);
    return m_resultDirectory;
}

void TMainForm::ShowProgress(int maximum, int position, const std::string& path,
                             std::uint64_t size, const std::string& label) {
    ReassertStop();
    std::lock_guard lock(m_progressMutex);
    m_progress.Pending = true;
    m_progress.Maximum = maximum;
    m_progress.Position = position;
    m_progress.Path = path;
    m_progress.Size = size;
    if (!IsBlank(label)) {
        m_progress.LabelPending = true;
        m_progress.Label = label;
        m_progress.LabelPosition = position;
    }
}

void TMainForm::ShowMessage(const std::string& text, MessageKind kind) {
    ReassertStop();
    CallOnInterfaceThread([this, text, kind] { ShowMessageBox(FromBytes(text), kind); });
}

void TMainForm::ClearSourceList() {
    ReassertStop();
    CallOnInterfaceThread([this] {
        // Stop, pressed just before, has already brought the list back: keep it.
        if (!m_state.StopRequested) {
            m_sources->Clear();
        }
    });
}

void TMainForm::OpenResultDirectory(const std::string& directory) {
    CallOnInterfaceThread([directory] {
        QDesktopServices::openUrl(LocalFileUrl(platform::TrimSpaces(directory)));
    });
}

void TMainForm::CallOnInterfaceThread(std::function<void()> action) {
    auto call = std::make_shared<HostCall>();
    call->Action = std::move(action);
    {
        std::lock_guard lock(m_hostMutex);
        if (m_closing) {
            return;
        }
        m_hostCalls.push_back(call);
    }
    // Carried out as soon as the interface thread is free, rather than at the timer's next tick
    // (the timer still looks at the queue too). Nothing but this queue, guarded by our own
    // mutex, passes between the two threads; the window outlives the job, which it joins
    // before it goes.
    QMetaObject::invokeMethod(this, [this] { RunHostCalls(); }, Qt::QueuedConnection);
    std::unique_lock lock(m_hostMutex);
    m_hostDone.wait(lock, [&] { return call->Done || m_closing; });
}

void TMainForm::RunHostCalls() {
    for (;;) {
        std::shared_ptr<HostCall> call;
        {
            std::lock_guard lock(m_hostMutex);
            if (m_closing || m_hostCalls.empty()) {
                return;
            }
            call = m_hostCalls.front();
            m_hostCalls.pop_front();
        }
        // What the user sees beside a message is the job's latest progress.
        ShowLatestProgress();
        call->Action();
        {
            std::lock_guard lock(m_hostMutex);
            call->Done = true;
        }
        m_hostDone.notify_all();
    }
}

void TMainForm::BeginClosing() {
    {
        std::lock_guard lock(m_hostMutex);
        m_closing = true;
        m_hostCalls.clear();
    }
    m_hostDone.notify_all();
}

void TMainForm::ShowMessageBox(const QString& text, MessageKind kind) {
    QMessageBox box(kind == MessageKind::Error ? QMessageBox::Warning : QMessageBox::NoIcon,
                    QStringLiteral("Tessavo"), text, QMessageBox::Ok, this);
    box.exec();
}

// --- Result directory --------------------------------------------------------------------------

void TMainForm::SetResultDirectory(const std::string& directory) {
    m_resultDirectoryLoaded = directory;
    const QString text = FromBytes(directory);
    // The length limit is for typing; a longer stored path is kept whole.
    ResultDirectoryEdit->setMaxLength(std::max<int>(255, static_cast<int>(text.size())));
    ResultDirectoryEdit->setText(text);
    ResultDirectoryChange(text);
}

void TMainForm::ResultDirectoryChange(const QString& text) {
    std::string bytes =
        text == FromBytes(m_resultDirectoryLoaded) ? m_resultDirectoryLoaded : ToBytes(text);
    std::lock_guard lock(m_resultMutex);
    m_resultDirectory = std::move(bytes);
}

void TMainForm::ResultDirectoryBrowseClick() {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString folder = QFileDialog::getExistingDirectory(
        this, ResultDirectoryEdit->toolTip(),
        ResultDirectoryEdit->text().isEmpty() ? desktop : ResultDirectoryEdit->text());
    if (!folder.isEmpty()) {
        ResultDirectoryEdit->setText(folder);
    }
}

// --- Menu --------------------------------------------------------------------------------------

void TMainForm::SettingsMenuClick() {
    if (m_settingsForm != nullptr) {
        m_settingsForm->exec();
    }
}

void TMainForm::AboutProgramClick() {
    if (m_aboutForm != nullptr) {
        m_aboutForm->exec();
    }
}

void TMainForm::ExitClick() {
    close();
}

// --- Start-up and shutdown ---------------------------------------------------------------------

void TMainForm::FormCreate() {
    // The source list takes drops through the event filter set up with the controls.
    SettingsPath = platform::StateFilePath("settings.ini");
    EventsPath = platform::StateFilePath("events.list");
    LangsPath = platform::LangsFilePath();
    // Centred on the desktop.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize frame = sizeHint();
        move(screen->availableGeometry().center() - QPoint(frame.width() / 2, frame.height() / 2));
    }
}

void TMainForm::FormShow() {
    LoadSettings();
    LoadEvents();
    TakeCommandLine();
    RefreshEventList();
    LoadTranslation();
    ApplyLanguage();
}

void TMainForm::LoadSettings() {
    SettingsValues values;
    std::string resultDirectory;
    tessavo::LoadSettings(SettingsPath, values, resultDirectory);
    if (m_settingsForm != nullptr) {
        m_settingsForm->Values().Assign(std::move(values));
        m_settingsForm->ShowValues();
    }
    SetResultDirectory(resultDirectory);
}

void TMainForm::LoadEvents() {
    std::string error;
    Events.Assign(tessavo::LoadEvents(EventsPath, &error));
    m_eventsUnreadable = !error.empty();
}

void TMainForm::TakeCommandLine() {
    if (m_commandLine.empty()) {
        return;
    }
    EndPlaceholderMode();
    std::vector<std::string> added;
    for (const std::string& argument : m_commandLine) {
        AddArgument(added, argument, m_fileTypeFilter);
    }
    m_sources->Append(std::move(added));
    UpdateFileCount();
}

void TMainForm::RefreshEventList() {
    UserEvents->clear();
    for (const Event& event : *Events.Snapshot()) {
        UserEvents->addItem(QString::fromUtf8(event.Name) +
                            QString::asprintf(" %02d:%02d:%04d", event.Day, event.Month,
                                              event.Year));
    }
}

void TMainForm::EventAddButtonClick() {
    if (m_eventAddForm == nullptr) {
        return;
    }
    TEventAddForm& dialog = *m_eventAddForm;
    dialog.Submitted = false;
    dialog.setWindowTitle(Message("Добавление события"));
    dialog.exec();
    if (!dialog.Submitted) {
        return;
    }
    dialog.Submitted = false;
    Event added;
    QString error;
    if (!dialog.ReadEvent(added, error)) {
        ShowMessageBox(error, MessageKind::Error);
        return;
    }
    // A running job reads the dates through snapshots; this edit makes a new one.
    Events.Update([&added](std::vector<Event>& events) { events.push_back(added); });
    RefreshEventList();
}

void TMainForm::UserEventsDblClick() {
    const int row = UserEvents->currentRow();
    if (m_eventAddForm == nullptr || row < 0 || UserEvents->selectedItems().isEmpty()) {
        return;
    }
    const auto events = Events.Snapshot();
    if (static_cast<std::size_t>(row) >= events->size()) {
        return;
    }
    TEventAddForm& dialog = *m_eventAddForm;
    dialog.Submitted = false;
    dialog.setWindowTitle(Message("Корректировка события"));
    dialog.ShowEvent((*events)[static_cast<std::size_t>(row)]);
    dialog.exec();
    if (!dialog.Submitted) {
        return;
    }
    Event changed;
    QString error;
    if (!dialog.ReadEvent(changed, error)) {
        ShowMessageBox(error, MessageKind::Error);
        return;
    }
    Events.Update([&changed, row](std::vector<Event>& list) {
        if (static_cast<std::size_t>(row) < list.size()) {
            list[static_cast<std::size_t>(row)] = changed;
        }
    });
    RefreshEventList();
}

void TMainForm::UserEventsKeyDown(int key) {
    const int row = UserEvents->currentRow();
    if (key != Qt::Key_Delete || row < 0 || UserEvents->selectedItems().isEmpty()) {
        return;
    }
    Events.Update([row](std::vector<Event>& events) {
        if (static_cast<std::size_t>(row) < events.size()) {
            events.erase(events.begin() + row);
        }
    });
    RefreshEventList();
}

void TMainForm::LoadTranslation() {
    auto table = std::make_shared<Translate>();
    table->Load(LangsPath);
    // The interface language is the one the language box shows, as the settings file set it.
    int language = Translate::RU;
    if (m_settingsForm != nullptr) {
        const std::vector<std::string>& items = LanguageItems();
        const int stored = m_settingsForm->Values().Snapshot()->LangBox;
        if (stored >= 0 && stored < static_cast<int>(items.size())) {
            language = ComboIndexOf(items[static_cast<std::size_t>(stored)], items);
        }
    }
    table->CurrentLang = Translate::LangFromIndex(language);
    m_translator = std::move(table);
}

QString TMainForm::TranslateText(const QString& text) const {
    return tessavo::TranslateText(m_translator.get(), text);
}

QString TMainForm::Message(std::string_view russian) const {
    return QString::fromUtf8(TranslateMessage(m_translator.get(), russian));
}

void TMainForm::TranslateComboBox(QComboBox* box) const {
    const QString shown = box->currentText();
    for (int i = 0; i < box->count(); ++i) {
        box->setItemText(i, TranslateText(box->itemText(i)));
    }
    if (box->isEditable()) {
        box->setEditText(TranslateText(shown));
    }
}

void TMainForm::ApplyLanguage() {
    setWindowTitle(TranslateText(windowTitle()));
    ClearList->setText(TranslateText(ClearList->text()));
    ClearList->setToolTip(TranslateText(ClearList->toolTip()));
    EventAddButton->setText(TranslateText(EventAddButton->text()));
    AddFolder->setText(TranslateText(AddFolder->text()));
    File->setTitle(TranslateText(File->title()));
    AddFile->setText(TranslateText(AddFile->text()));
    AboutProgram->setText(TranslateText(AboutProgram->text()));
    SettingsMenu->setText(TranslateText(SettingsMenu->text()));
    Exit->setText(TranslateText(Exit->text()));
    Process->setText(TranslateText(Process->text()));
    for (QWidget* control : {static_cast<QWidget*>(ResultDirectoryEdit),
                             static_cast<QWidget*>(SourcesFileType),
                             static_cast<QWidget*>(UserEvents), static_cast<QWidget*>(UserFiles)}) {
        control->setToolTip(TranslateText(control->toolTip()));
    }
    TranslateComboBox(SourcesFileType);
    FitCaptions();

    if (m_eventAddForm != nullptr) {
        TEventAddForm& dates = *m_eventAddForm;
        dates.setWindowTitle(TranslateText(dates.windowTitle()));
        for (const char* name : {"DayLabel", "MonthLabel", "YearLabel"}) {
            if (auto* label = dates.findChild<QLabel*>(name)) {
                label->setText(TranslateText(label->text()));
            }
        }
        if (auto* periodic = dates.findChild<QAbstractButton*>("IsPeriodicEvent")) {
            periodic->setText(TranslateText(periodic->text()));
        }
        dates.EmptyFieldsMessage =
            TranslateText(QString::fromUtf8(dates.EmptyFieldsMessage)).toUtf8().toStdString();
    }

    if (m_settingsForm != nullptr) {
        TSettingsForm& settings = *m_settingsForm;
        const auto translateCaption = [&settings, this](const char* name) {
            if (auto* label = settings.findChild<QLabel*>(name)) {
                label->setText(TranslateText(label->text()));
            } else if (auto* button = settings.findChild<QAbstractButton*>(name)) {
                button->setText(TranslateText(button->text()));
            } else if (auto* group = settings.findChild<QGroupBox*>(name)) {
                group->setTitle(TranslateText(group->title()));
            }
        };
        settings.setWindowTitle(TranslateText(settings.windowTitle()));
        for (const char* name : {"LangLabel", "VideoWithPhotoCheckBox", "sGroupBox1", "YearLabel",
                                 "MonthLabel", "MonthLabel2", "MonthLabel3", "DayLabel",
                                 "MonthLang", "ExampleLabel", "Save"}) {
            translateCaption(name);
        }
        for (const char* name : {"UpdateLevelButton", "AddLevelButton"}) {
            if (auto* button = settings.findChild<QPushButton*>(name)) {
                button->setToolTip(TranslateText(button->toolTip()));
            }
        }
        // The video header option sits with the other dating option.
        for (const char* name : {"UndefFileBox", "UndefFileCaption", "VideoHeaderDate"}) {
            translateCaption(name);
        }
        settings.MissingFolderMessage =
            TranslateText(QString::fromUtf8(settings.MissingFolderMessage)).toUtf8().toStdString();
        for (const char* name : {"LangBox", "MonthLangBox"}) {
            if (auto* box = settings.findChild<QComboBox*>(name)) {
                TranslateComboBox(box);
            }
        }
    }

    if (m_aboutForm != nullptr) {
        m_aboutForm->setWindowTitle(TranslateText(m_aboutForm->windowTitle()));
        if (auto* close = m_aboutForm->findChild<QPushButton*>("CloseButton")) {
            close->setText(TranslateText(close->text()));
        }
    }
}

void TMainForm::FormClose() {
    // The job holds its own reference to the table while it runs.
    m_translator.reset();
    m_savedSourceList.reset();
    SaveEvents();
    std::string error;
    if (!SaveResultDirectory(&error)) {
        QMessageBox::warning(this, QStringLiteral("Tessavo"), QString::fromStdString(error));
    }
    RequestStop();
    // From here on the job's requests to the interface are dropped instead of waited for, so
    // that nothing waits on a window that is going away. A job waiting on one meets the stop
    // request as soon as it goes on.
    BeginClosing();
}

void TMainForm::SaveEvents() {
    if (!m_eventsUnreadable) {
        tessavo::SaveEvents(EventsPath, *Events.Snapshot());
    }
}

bool TMainForm::SaveResultDirectory(std::string* error) {
    return tessavo::SaveResultDirectory(SettingsPath, ResultDirectory(), error);
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (!m_closed) {
        m_closed = true;
        FormClose();
    }
    event->accept();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (UserFiles == nullptr) {
        return QMainWindow::eventFilter(watched, event);
    }
    if (watched == centralWidget() && event->type() == QEvent::Resize) {
        ApplyAnchors();
    } else if (watched == UserFiles->viewport()) {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* drag = static_cast<QDragMoveEvent*>(event);
                if (!LocalPaths(drag->mimeData()).empty()) {
                    drag->acceptProposedAction();
                } else {
                    drag->ignore();
                }
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                const std::vector<std::string> paths = LocalPaths(drop->mimeData());
                if (paths.empty()) {
                    drop->ignore();
                    return true;
                }
                drop->acceptProposedAction();
                UserFilesDropFiles(paths);
                return true;
            }
            case QEvent::MouseMove:
                UserFilesMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
                break;
            case QEvent::Leave:
                UserFilesMouseLeave();
                break;
            default:
                break;
        }
    } else if (watched == UserEvents && event->type() == QEvent::KeyPress) {
        UserEventsKeyDown(static_cast<QKeyEvent*>(event)->key());
    } else if (watched == UserFiles && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        UserFilesKeyDown(key);
        if (key == Qt::Key_Delete) {
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace tessavo
