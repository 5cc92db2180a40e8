#include "forms/Main.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>

#include <algorithm>

#include "engine/Tessavo.h"
#include "forms/About.h"
#include "forms/EvenAdd.h"
#include "forms/SettingsUnit.h"
#include "forms/SourceListModel.h"
#include "platform/FileSystem.h"
#include "platform/StandardPaths.h"
#include "platform/TextRules.h"

namespace tessavo {
namespace {

constexpr int ClientWidth = 614;
constexpr int ClientHeight = 464;
constexpr int SourceItemHeight = 15;
// The controls' text size: what 8 points are at 96 dots per inch, so that the captions fit the
// controls' fixed sizes.
constexpr int ControlTextPixels = 11;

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
    const std::string installed = std::string(platform::FolderPart(prefix)) + "share/doc/tessavo/";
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
        std::string path = platform::PathToBytes(url.toLocalFile());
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

    SiteAddress = platform::LocalFileUrl(ManualFolder()).toString(QUrl::FullyEncoded).toStdString();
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
    SourcesFileType->addItems(
        {QStringLiteral("Все типы файлов"), QStringLiteral("Фотографии"), QStringLiteral("Видео")});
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

    PreviewButton = new QPushButton(QStringLiteral("Предпросмотр"), client);
    PreviewButton->setObjectName("PreviewButton");
    connect(PreviewButton, &QPushButton::clicked, this, [this] { PreviewClick(); });
    place(PreviewButton, 320, 394, 97, 25, Qt::RightEdge | Qt::BottomEdge);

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
    for (QPushButton* button : {ClearList, StopProcessButton, Process, PreviewButton}) {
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
    PreviewMenu = File->addAction(QStringLiteral("Предпросмотр"));
    PreviewMenu->setObjectName("PreviewMenu");
    PreviewMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(PreviewMenu, &QAction::triggered, this, [this] { PreviewClick(); });
    UndoLastSort = File->addAction(QStringLiteral("Отменить последнюю сортировку"));
    UndoLastSort->setObjectName("UndoLastSort");
    connect(UndoLastSort, &QAction::triggered, this, [this] { UndoLastSortClick(); });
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

// --- Result directory --------------------------------------------------------------------------

void TMainForm::SetResultDirectory(const std::string& directory) {
    m_resultDirectoryLoaded = directory;
    const QString text = platform::PathFromBytes(directory);
    // The length limit is for typing; a longer stored path is kept whole.
    ResultDirectoryEdit->setMaxLength(std::max<int>(255, static_cast<int>(text.size())));
    ResultDirectoryEdit->setText(text);
    ResultDirectoryChange(text);
}

void TMainForm::ResultDirectoryChange(const QString& text) {
    std::string bytes = text == platform::PathFromBytes(m_resultDirectoryLoaded)
                            ? m_resultDirectoryLoaded
                            : platform::PathToBytes(text);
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
