/*
 * The main window holds a result-folder field, a source list that takes dropped files and folders,
 * a file-type filter, action buttons, two status bars and a menu. The constructor builds the
 * controls, then the menu, then starts a 50 ms timer driving ShowSortTimerTimer, and runs
 * FormCreate last. AttachForms must supply the three dialogs before their menu items do anything.
 * The result folder is kept as bytes under m_resultMutex, since a job's thread reads it through
 * the job host. The first showing runs FormShow and sizes the window, and closing runs FormClose
 * once. Event filters route drops, mouse tracking and key presses on both lists to their handlers.
 */
#include "forms/Main.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "engine/Tessavo.h"
#include "forms/About.h"
#include "forms/DatesList.h"
#include "forms/EvenAdd.h"
#include "forms/FolderDialog.h"
#include "forms/FormLayout.h"
#include "forms/SettingsUnit.h"
#include "forms/SourceListModel.h"
#include "platform/FileSystem.h"
#include "platform/StandardPaths.h"
#include "platform/TextRules.h"

namespace tessavo {
namespace {

// The window's client area as it first opens, where the screen allows.
constexpr int DefaultClientWidth = 614;
constexpr int DefaultClientHeight = 464;
// The one row height SourceItemDelegate gives every row of the source list.
constexpr int SourceItemHeight = 15;

/// The folder that holds the user manual: beside the program (a build or a portable install),
/// else the installed documentation folder.
std::string ManualFolder() {
    const std::string program = platform::ProgramFolder();
    if (platform::IsRegularFile(program + "tessavo.html")) {
        return program;
    }
    // <prefix>/bin/ -> <prefix>/share/doc/tessavo/
    std::string prefix = program;
    // The size check keeps a root path of a single separator whole.
    if (prefix.size() > 1 && prefix.back() == platform::Separator) {
        prefix.pop_back();
    }
    const std::string installed = std::string(platform::FolderPart(prefix)) + "share/doc/tessavo/";
    if (platform::IsRegularFile(installed + "tessavo.html")) {
        return installed;
    }
    // When neither folder holds the manual, the program folder is returned all the same.
    return program;
}

/// The list's rows all have one fixed height, which also lets the view lay out a very long list
/// at once. The placeholder lines are shown centred, whatever the list's width.
class SourceItemDelegate : public QStyledItemDelegate {
public:
    // Only a reference to the window's m_placeholderMode is kept, so the flag must outlive the
    // delegate. It is read at paint time, so a change of mode shows at the next repaint.
    SourceItemDelegate(const bool& placeholderMode, QObject* parent)
        : QStyledItemDelegate(parent), m_placeholderMode(placeholderMode) {}
    // The width comes from the base delegate; the height is always SourceItemHeight.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(SourceItemHeight);
        return size;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (m_placeholderMode) {
            // The Russian lines carry leading blanks that centred them in the first list
            // width; the view centres them itself.
            option->text = option->text.trimmed();
            option->displayAlignment = Qt::AlignCenter;
        }
    }

private:
    const bool& m_placeholderMode;
};

/// The font of the placeholder `lines`: 15 pixels high, or smaller where the desktop's font is so
/// wide that the lines would not fit `width`.
QFont PlaceholderFont(QFont font, int width, const std::vector<std::string>& lines) {
    // Pixel sizes are tried from 15 downwards, and the first size at which the widest trimmed line
    // plus 8 pixels fits `width` is taken. At 9 pixels the font is returned whether or not it
    // fits, so the loop always ends.
    for (int pixels = 15;; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        int widest = 0;
        for (const std::string& line : lines) {
            widest = std::max(widest, metrics.horizontalAdvance(QString::fromUtf8(line).trimmed()));
        }
        if (widest + 8 <= width || pixels <= 9) {
            return font;
        }
    }
}

// Returns an empty vector for a null MIME object, for one without URLs, or when no URL names a
// local file; the drag handling uses that emptiness to refuse the drop.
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

TMainForm::TMainForm(Session& session, std::vector<std::string> commandLine, QWidget* parent)
    : QMainWindow(parent), Events(session.Events), m_commandLine(std::move(commandLine)) {
    setObjectName("MainForm");
    setWindowTitle(QStringLiteral("Tessavo"));

    // A file URL of the manual folder, fully encoded and without trailing slashes; Forms passes it
    // to the about box.
    SiteAddress = platform::LocalFileUrl(ManualFolder()).toString(QUrl::FullyEncoded).toStdString();
    while (!SiteAddress.empty() && SiteAddress.back() == '/') {
        SiteAddress.pop_back();
    }

    // The model exists before CreateControls, because CreateSourceList sets it on the view and
    // fills it with the placeholder lines.
    m_sources = new SourceListModel(this);
    CreateControls();
    CreateMenu();

    // Started here and left running; it calls ShowSortTimerTimer every 50 ms.
    ShowSortTimer = new QTimer(this);
    ShowSortTimer->setObjectName("ShowSortTimer");
    ShowSortTimer->setInterval(50);
    connect(ShowSortTimer, &QTimer::timeout, this, [this] { ShowSortTimerTimer(); });
    ShowSortTimer->start();

    // FormCreate runs last, when the controls, the menu and the timer all exist.
    FormCreate();
}

TMainForm::~TMainForm() {
    // The job reads this window's list and result folder, so it is stopped and joined before the
    // members go.
    StopJobAndWait();
}

void TMainForm::CreateControls() {
    auto* client = new QWidget(this);
    client->setObjectName("Client");
    setCentralWidget(client);

    ResultDirectoryEdit = new QLineEdit(client);
    ResultDirectoryEdit->setObjectName("ResultDirectory");
    ResultDirectoryEdit->setToolTip(QStringLiteral("Директория с результатом работы"));
    // The limit applies to typing only; SetResultDirectory raises it for a longer stored path.
    ResultDirectoryEdit->setMaxLength(255);
    // The browse button sits inside the field at its trailing end.
    ResultDirectoryBrowse = ResultDirectoryEdit->addAction(
        style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    ResultDirectoryBrowse->setObjectName("ResultDirectoryBrowse");
    connect(ResultDirectoryBrowse, &QAction::triggered, this,
            [this] { ResultDirectoryBrowseClick(); });
    connect(ResultDirectoryEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { ResultDirectoryChange(text); });

    CreateSourceList(client);

    ClearList = new QPushButton(QStringLiteral("Очистить список"), client);
    ClearList->setObjectName("ClearList");
    ClearList->setToolTip(QStringLiteral("Очистить список"));
    connect(ClearList, &QPushButton::clicked, this, [this] { ClearListClick(); });

    StopProcessButton = new QPushButton(QStringLiteral("Остановить"), client);
    StopProcessButton->setObjectName("StopProcessButton");
    connect(StopProcessButton, &QPushButton::clicked, this, [this] { StopProcessButtonClick(); });

    SourcesFileType = new QComboBox(client);
    SourcesFileType->setObjectName("SourcesFileType");
    SourcesFileType->setEditable(true);
    SourcesFileType->setInsertPolicy(QComboBox::NoInsert);
    // As wide as its longest item, in whatever language the items are shown.
    SourcesFileType->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Never narrower than its longest item: the window grows instead.
    SourcesFileType->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    SourcesFileType->addItems(
        {QStringLiteral("Все типы файлов"), QStringLiteral("Фотографии"), QStringLiteral("Видео")});
    // No item is selected, yet the edit line shows the first item's caption. The filter follows
    // editTextChanged, so typed text and chosen items both reach SourcesFileTypeChange.
    SourcesFileType->setCurrentIndex(-1);
    SourcesFileType->setEditText(QStringLiteral("Все типы файлов"));
    SourcesFileType->setToolTip(
        QStringLiteral("Фильтр типов файлов, выберите фото елси видео не нужно. Или наоборот."));
    connect(SourcesFileType, &QComboBox::editTextChanged, this,
            [this] { SourcesFileTypeChange(); });

    Process = new QPushButton(QStringLiteral("Начать сортировку по дате"), client);
    Process->setObjectName("Process");
    QFont bold = Process->font();
    bold.setBold(true);
    Process->setFont(bold);
    connect(Process, &QPushButton::clicked, this, [this] { ProcessClick(); });

    PreviewButton = new QPushButton(QStringLiteral("Предпросмотр"), client);
    PreviewButton->setObjectName("PreviewButton");
    connect(PreviewButton, &QPushButton::clicked, this, [this] { PreviewClick(); });

    CreateStatusBars(client);

    // The source list takes whatever the window gains; the buttons keep to the bottom, the
    // start button to the right. The special dates' list, hidden, would sit beside the sources.
    auto* events = new QVBoxLayout;
    events->addWidget(UserEvents, 1);
    events->addWidget(EventAddButton);
    auto* lists = new QHBoxLayout;
    lists->addWidget(UserFiles, 1);
    lists->addLayout(events);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ClearList);
    buttons->addWidget(StopProcessButton);
    buttons->addWidget(SourcesFileType);
    buttons->addStretch(1);
    buttons->addWidget(PreviewButton);
    buttons->addWidget(Process);
    auto* controls = new QVBoxLayout;
    controls->setContentsMargins(3, 1, 1, 3);
    controls->setSpacing(3);
    controls->addWidget(ResultDirectoryEdit);
    controls->addLayout(lists, 1);
    controls->addLayout(buttons);

    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(controls, 1);
    column->addWidget(InfoBar);
    column->addWidget(StatusBar);

    // Tab goes the way the eye reads the window: where to, what, then what to do with it.
    QWidget* const order[] = {ResultDirectoryEdit, UserFiles,     ClearList, StopProcessButton,
                              SourcesFileType,     PreviewButton, Process};
    // Each widget is chained to the next in reading order: seven widgets give six setTabOrder
    // calls.
    for (std::size_t i = 1; i < std::size(order); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

void TMainForm::CreateSourceList(QWidget* client) {
    UserFiles = new QListView(client);
    UserFiles->setObjectName("UserFiles");
    UserFiles->setModel(m_sources);
    // The delegate shares m_placeholderMode, which the window owns and the delegate only reads.
    UserFiles->setItemDelegate(new SourceItemDelegate(m_placeholderMode, UserFiles));
    // Paired with the delegate's fixed row height, so the view can take one row's size for every
    // row.
    UserFiles->setUniformItemSizes(true);
    UserFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    UserFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    UserFiles->setAcceptDrops(true);
    // Drag events arrive at the viewport, so both the view and its viewport accept drops, and
    // eventFilter handles them there.
    UserFiles->viewport()->setAcceptDrops(true);
    // With tracking on, MouseMove arrives without a button held, for UserFilesMouseMove.
    UserFiles->viewport()->setMouseTracking(true);
    // The list stays white with black text whatever the desktop's colours are.
    QPalette listColours = UserFiles->palette();
    listColours.setColor(QPalette::Base, Qt::white);
    listColours.setColor(QPalette::Text, Qt::black);
    UserFiles->setPalette(listColours);
    // The filter on the view receives its key presses; the filter on the viewport receives the
    // drag and mouse events.
    UserFiles->installEventFilter(this);
    UserFiles->viewport()->installEventFilter(this);
    connect(UserFiles, &QListView::doubleClicked, this, [this] { UserFilesDblClick(); });
    // The placeholder lines fill the list at once, before any source is added.
    ShowPlaceholderLines(PlaceholderLines());

    UserEvents = new QListWidget(client);
    UserEvents->setObjectName("UserEvents");
    UserEvents->setToolTip(QStringLiteral(
        "События для выделения особых дат, таких как день рождения, новый год и пр."));
    // Hidden together with EventAddButton; SpecialDatesMenuClick opens TDatesListForm to manage
    // the dates.
    UserEvents->setVisible(false);
    UserEvents->setSelectionMode(QAbstractItemView::SingleSelection);
    UserEvents->installEventFilter(this);
    connect(UserEvents, &QListWidget::itemDoubleClicked, this, [this] { UserEventsDblClick(); });

    EventAddButton = new QPushButton(QStringLiteral("Добавить особую дату"), client);
    EventAddButton->setObjectName("EventAddButton");
    EventAddButton->setVisible(false);
    connect(EventAddButton, &QPushButton::clicked, this, [this] { EventAddButtonClick(); });
}

void TMainForm::CreateStatusBars(QWidget* client) {
    // Each panel is a sunken, framed label with a 3-pixel indent, made a child of its bar.
    auto panel = [](QStatusBar* bar, const char* name) {
        auto* label = new QLabel(bar);
        label->setObjectName(name);
        label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        label->setIndent(3);
        return label;
    };
    InfoBar = new QStatusBar(client);
    InfoBar->setObjectName("InfoBar");
    InfoBar->setSizeGripEnabled(false);
    InfoPanel = panel(InfoBar, "Panel0");
    // The panel spans the bar; a long path in it never widens the window.
    InfoPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    InfoBar->addWidget(InfoPanel, 1);

    // The two text panels grow with their texts (a count, "скопировано 10122 файлов."); the
    // last one holds the progress bar and takes the rest of the bar.
    StatusBar = new QStatusBar(client);
    StatusBar->setObjectName("StatusBar");
    StatusPanels[0] = panel(StatusBar, "Panel0");
    // Minimum widths of 100 and 160 pixels keep the first two panels readable before any text is
    // set.
    StatusPanels[0]->setMinimumWidth(100);
    StatusPanels[1] = panel(StatusBar, "Panel1");
    StatusPanels[1]->setMinimumWidth(160);
    StatusPanels[2] = panel(StatusBar, "Panel2");
    StatusBar->addWidget(StatusPanels[0]);
    StatusBar->addWidget(StatusPanels[1]);
    StatusBar->addWidget(StatusPanels[2], 1);

    // The bar lives inside the third panel, with a range of 0 to 100 and no text drawn on it.
    Progress = new QProgressBar(StatusPanels[2]);
    Progress->setObjectName("Progress");
    Progress->setTextVisible(false);
    Progress->setRange(0, 100);
    Progress->setValue(0);
    auto* inPanel = new QHBoxLayout(StatusPanels[2]);
    inPanel->setContentsMargins(3, 0, 3, 0);
    // The panel is never narrower than the bar inside it.
    inPanel->setSizeConstraint(QLayout::SetMinimumSize);
    inPanel->addWidget(Progress);
}

void TMainForm::ShowPlaceholderLines(std::vector<std::string> lines) {
    // The font is fitted to the default client width less 4 and both frames, not to the current
    // width, so resizing the window never changes it. With a 1-pixel frame: 614 - 4 - 2 = 608
    // pixels.
    UserFiles->setFont(PlaceholderFont(
        UserFiles->font(), DefaultClientWidth - 4 - 2 * UserFiles->frameWidth(), lines));
    m_sources->Assign(std::move(lines));
}

// The default client area plus the menu bar's height; showEvent passes it to FitToScreen as the
// size of the first showing.
QSize TMainForm::DefaultSize() const {
    return {DefaultClientWidth, DefaultClientHeight + menuBar()->sizeHint().height()};
}

void TMainForm::CreateMenu() {
    File = menuBar()->addMenu(QStringLiteral("Меню"));
    File->setObjectName("File");

    // Not shown in the menu, but their shortcuts act: they belong to the window itself.
    AddFolder = new QAction(QStringLiteral("Добавить папку"), this);
    AddFolder->setObjectName("AddFolder");
    AddFolder->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(AddFolder, &QAction::triggered, this, [this] { AddFolderClick(); });
    // Added to the window itself, so the shortcut acts although the action is in no menu.
    addAction(AddFolder);
    AddFile = new QAction(QStringLiteral("Добавить файл"), this);
    AddFile->setObjectName("AddFile");
    AddFile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    connect(AddFile, &QAction::triggered, this, [this] { AddFileClick(); });
    addAction(AddFile);

    SettingsMenu = File->addAction(QStringLiteral("Настройки"));
    SettingsMenu->setObjectName("SettingsMenu");
    SettingsMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(SettingsMenu, &QAction::triggered, this, [this] { SettingsMenuClick(); });
    PreviewMenu = File->addAction(QStringLiteral("Предпросмотр"));
    PreviewMenu->setObjectName("PreviewMenu");
    PreviewMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(PreviewMenu, &QAction::triggered, this, [this] { PreviewClick(); });
    SpecialDatesMenu = File->addAction(QStringLiteral("Особые даты…"));
    SpecialDatesMenu->setObjectName("SpecialDatesMenu");
    SpecialDatesMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    connect(SpecialDatesMenu, &QAction::triggered, this, [this] { SpecialDatesMenuClick(); });
    UndoLastSort = File->addAction(QStringLiteral("Отменить последнюю сортировку"));
    UndoLastSort->setObjectName("UndoLastSort");
    UndoLastSort->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    connect(UndoLastSort, &QAction::triggered, this, [this] { UndoLastSortClick(); });
    AboutProgram = File->addAction(QStringLiteral("О программе"));
    AboutProgram->setObjectName("AboutProgram");
    AboutProgram->setShortcut(QKeySequence(Qt::Key_F1));
    connect(AboutProgram, &QAction::triggered, this, [this] { AboutProgramClick(); });
    UnderLine = File->addSeparator();
    UnderLine->setObjectName("UnderLine");
    Exit = File->addAction(QStringLiteral("Выход"));
    Exit->setObjectName("Exit");
    Exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(Exit, &QAction::triggered, this, [this] { ExitClick(); });

    // The window's own keys: the menu opens from the keyboard as well (its caption, translated,
    // always begins with M); Ctrl+Enter starts a job and Escape stops one.
    auto windowKey = [this](const char* name, QList<QKeySequence> keys,
                            std::function<void()> action) {
        auto* key = new QAction(this);
        key->setObjectName(name);
        key->setShortcuts(keys);
        connect(key, &QAction::triggered, this, std::move(action));
        addAction(key);
    };
    // Alt+M and F10 open the menu with its first item highlighted.
    windowKey("MenuKey", {QKeySequence(Qt::ALT | Qt::Key_M), QKeySequence(Qt::Key_F10)}, [this] {
        menuBar()->setActiveAction(File->menuAction());
        File->setActiveAction(File->actions().value(0));
    });
    windowKey("StartKey",
              {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)},
              [this] {
                  // The start key obeys the same enabled state as the start button.
                  if (Process->isEnabled()) {
                      ProcessClick();
                  }
              });
    windowKey("StopKey", {QKeySequence(Qt::Key_Escape)}, [this] {
        // With no job running, Escape does nothing.
        if (JobActive()) {
            StopProcessButtonClick();
        }
    });
}

// Only pointers are stored. Until this runs, the settings, special-dates and about items find null
// and do nothing; Forms calls it right after building the dialogs.
void TMainForm::AttachForms(TEventAddForm& eventAddForm, TSettingsForm& settingsForm,
                            TAboutForm& aboutForm) {
    m_eventAddForm = &eventAddForm;
    m_settingsForm = &settingsForm;
    m_aboutForm = &aboutForm;
}

// --- Result directory --------------------------------------------------------------------------

void TMainForm::SetResultDirectory(const std::string& directory) {
    // The loaded bytes are kept so that ResultDirectoryChange can hand them back unchanged while
    // the text still matches them.
    m_resultDirectoryLoaded = directory;
    const QString text = platform::PathFromBytes(directory);
    // The length limit is for typing; a longer stored path is kept whole.
    ResultDirectoryEdit->setMaxLength(std::max<int>(255, static_cast<int>(text.size())));
    ResultDirectoryEdit->setText(text);
    // Called directly, so the stored bytes are set whether or not setText raised textChanged.
    ResultDirectoryChange(text);
}

void TMainForm::ResultDirectoryChange(const QString& text) {
    // While the text equals the decoded form of the loaded path, the loaded bytes are kept instead
    // of re-encoding the text, so a stored path survives exactly until the user edits it.
    std::string bytes = text == platform::PathFromBytes(m_resultDirectoryLoaded)
                            ? m_resultDirectoryLoaded
                            : platform::PathToBytes(text);
    // The job's thread reads m_resultDirectory through ResultDirectory(). The lock covers only the
    // assignment; the conversion above runs unlocked.
    std::lock_guard lock(m_resultMutex);
    m_resultDirectory = std::move(bytes);
}

void TMainForm::ResultDirectoryBrowseClick() {
    // The dialog starts at the field's text, or at the desktop when the field is empty.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    FolderDialog dialog(
        this, ResultDirectoryEdit->toolTip(),
        ResultDirectoryEdit->text().isEmpty() ? desktop : ResultDirectoryEdit->text());
    dialog.setObjectName("ResultDirectoryDialog");
    // Asks a yes/no question with the missing path on its own line; only Yes creates the folder.
    dialog.AskToCreate = [this](const QString& folder) {
        return QMessageBox::question(this, QStringLiteral("Tessavo"),
                                     Message("Папки нет. Создать её?") + QLatin1Char('\n') +
                                         folder) == QMessageBox::Yes;
    };
    dialog.CreateFailed = [this](const QString& folder, const QString& reason) {
        ShowMessageBox(Message("Не удалось создать папку") + ' ' + folder + ": " + reason,
                       MessageKind::Error);
    };
    // Setting the text raises textChanged, which stores the new folder through
    // ResultDirectoryChange.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        ResultDirectoryEdit->setText(dialog.selectedFiles().front());
    }
}

// --- Menu --------------------------------------------------------------------------------------

void TMainForm::SettingsMenuClick() {
    if (m_settingsForm != nullptr) {
        m_settingsForm->exec();
    }
}

void TMainForm::SpecialDatesMenuClick() {
    if (m_eventAddForm == nullptr) {
        return;
    }
    // A fresh list dialog is built on the stack for each opening; it shares the one entry dialog
    // and the session's dates. Each change refreshes the hidden list and saves the dates at once.
    TDatesListForm dialog(Events, *m_eventAddForm, this);
    dialog.Translate = [this](std::string_view russian) { return Message(russian); };
    dialog.Retranslate();
    connect(&dialog, &TDatesListForm::Changed, this, [this] {
        RefreshEventList();
        SaveEvents();
    });
    dialog.exec();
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
    // m_shown makes FormShow run on the first showing only.
    const bool first = !m_shown;
    if (first) {
        m_shown = true;
        FormShow();
    }
    // After FormShow: the translated captions decide the smallest size.
    if (!event->spontaneous()) {
        FitToScreen(*this, first, DefaultSize());
    }
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // FormClose runs once however often a close is requested, and the event is always accepted, so
    // nothing here keeps the window open.
    if (!m_closed) {
        m_closed = true;
        FormClose();
    }
    event->accept();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // Until the source list exists there is nothing to match, so events go straight to the base
    // filter.
    if (UserFiles == nullptr) {
        return QMainWindow::eventFilter(watched, event);
    }
    if (watched == UserFiles->viewport()) {
        switch (event->type()) {
            case QEvent::DragEnter:
            // A drag is accepted only while it carries at least one local path. Returning true
            // keeps the view's own drag handling out.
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
                // A drop with no local path is refused and never reaches UserFilesDropFiles.
                if (paths.empty()) {
                    drop->ignore();
                    return true;
                }
                drop->acceptProposedAction();
                UserFilesDropFiles(paths);
                return true;
            }
            // break, not return, so after the handler the view still receives its mouse events.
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
        // After the handler runs, the key still reaches the list.
        UserEventsKeyDown(static_cast<QKeyEvent*>(event)->key());
    } else if (watched == UserFiles && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        UserFilesKeyDown(key);
        // Delete is consumed after UserFilesKeyDown, so the view does not act on it as well; other
        // keys go on to the view.
        if (key == Qt::Key_Delete) {
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace tessavo
