#include "forms/Preview.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

#include "forms/PlanModel.h"
#include "forms/PreviewJob.h"
#include "forms/PreviewTree.h"
#include "platform/TextRules.h"

namespace tessavo {
namespace {

/// Up to this many files the whole tree opens at once; a larger one shows its top folders.
constexpr std::size_t ExpandAllUpTo = 500;

QString Bytes(std::string_view bytes) {
    return platform::PathFromBytes(std::string(bytes));
}

}  // namespace

TPreviewForm::TPreviewForm(std::unique_ptr<PreviewJob> job,
                           std::function<QString(const QString&)> translate, QWidget* parent)
    : QDialog(parent), m_job(std::move(job)), m_translate(std::move(translate)) {
    setObjectName("PreviewForm");
    setWindowTitle(T("Предпросмотр"));
    resize(820, 520);

    PreviewStatus = new QLabel(this);
    PreviewStatus->setObjectName("PreviewStatus");
    PreviewProgress = new QProgressBar(this);
    PreviewProgress->setObjectName("PreviewProgress");
    PreviewProgress->setTextVisible(false);
    m_model = new PlanModel(
        {T("Файл"), T("Дата"), T("Примечание"), T("Источник"), T("Дубликаты"),
         T("дубликат") + QStringLiteral(": "), T("без даты"), T("уже на месте"),
         T("оставлен на месте"), T("ошибка") + QStringLiteral(": "), T("Не удалось прочитать:")},
        this);
    PlanTree = new QTreeView(this);
    PlanTree->setObjectName("PlanTree");
    PlanTree->setModel(m_model);
    PlanTree->header()->setSectionResizeMode(QHeaderView::Interactive);
    PlanTree->setColumnWidth(PlanModel::NameColumn, 260);
    PlanTree->setColumnWidth(PlanModel::DateColumn, 210);
    // Every row the same height: the view never measures rows it does not show.
    PlanTree->setUniformRowHeights(true);
    PlanTree->setVisible(false);

    StartButton = new QPushButton(T("Начать сортировку по дате"), this);
    StartButton->setObjectName("StartButton");
    StartButton->setEnabled(false);
    QFont bold = StartButton->font();
    bold.setBold(true);
    StartButton->setFont(bold);
    connect(StartButton, &QPushButton::clicked, this, &QDialog::accept);
    BackButton = new QPushButton(T("Назад"), this);
    BackButton->setObjectName("BackButton");
    // Going back while the job runs stops it; the dialog's end waits for its thread.
    connect(BackButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BackButton);
    buttons->addStretch();
    buttons->addWidget(StartButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PreviewStatus);
    layout->addWidget(PreviewProgress);
    layout->addWidget(PlanTree, 1);
    layout->addLayout(buttons);

    PollTimer = new QTimer(this);
    PollTimer->setInterval(50);
    connect(PollTimer, &QTimer::timeout, this, [this] { Poll(); });
    connect(this, &QDialog::finished, this, [this] {
        PollTimer->stop();
        m_job->RequestStop();
    });
    PreviewStatus->setText(T("Предпросмотр") + QStringLiteral("…"));
    m_job->Start();
    PollTimer->start();
}

TPreviewForm::~TPreviewForm() {
    // Gone with its parent window, the dialog tells nobody of its end.
    blockSignals(true);
    m_job.reset();
}

QString TPreviewForm::T(const char* russian) const {
    const QString text = QString::fromUtf8(russian);
    return m_translate ? m_translate(text) : text;
}

std::vector<std::pair<std::string, MessageKind>> TPreviewForm::Messages() const {
    return m_job->Host().Messages();
}

void TPreviewForm::Poll() {
    if (!m_job->Done()) {
        const PreviewHost::Progress progress = m_job->Host().LatestProgress();
        PreviewProgress->setRange(0, std::max(progress.Maximum, 1));
        PreviewProgress->setValue(std::clamp(progress.Position, 0, std::max(progress.Maximum, 1)));
        PreviewStatus->setText(
            T("Предпросмотр") + QStringLiteral("… ") +
            (progress.Label.empty()
                 ? T("Поиск дубликатов ")
                 : Bytes(progress.Label) +
                       QStringLiteral(" %1/%2").arg(progress.Position).arg(progress.Maximum)));
        return;
    }
    PollTimer->stop();
    if (m_job->Result() != Tessavo::Outcome::Completed) {
        // Nothing planned (no files, no result folder, an error): the window tells why.
        reject();
        return;
    }
    ShowPlan();
}

void TPreviewForm::ShowPlan() {
    // The tree was built on the job's thread: here it only becomes the model's, and the view
    // makes the rows it shows.
    std::unique_ptr<const PreviewTree> tree = m_job->TakeTree();
    const PreviewTree& shown = *tree;
    m_model->SetTree(std::move(tree));
    if (shown.Files().size() <= ExpandAllUpTo) {
        PlanTree->expandAll();
    } else {
        // The top folders open (after a reset the view only notes them until it lays out).
        const std::vector<std::uint32_t>& top = shown.FolderAt(PreviewTree::Root).Children;
        for (std::size_t row = 0; row < top.size(); ++row) {
            if ((top[row] & PreviewTree::FileBit) == 0) {
                PlanTree->expand(m_model->index(static_cast<int>(row), 0));
            }
        }
    }

    PreviewStatus->setVisible(false);
    PreviewProgress->setVisible(false);
    PlanTree->setVisible(true);
    StartButton->setEnabled(true);
    StartButton->setFocus();
    m_planShown = true;
}

std::vector<std::string> TPreviewForm::PlanLines() const {
    const PreviewTree* tree = m_model->Tree();
    return tree != nullptr ? tree->PlanLines() : std::vector<std::string>();
}

void TPreviewForm::ForEachPlanLine(const std::function<void(const std::string&)>& line) const {
    if (const PreviewTree* tree = m_model->Tree()) {
        tree->ForEachPlanLine(line);
    }
}

}  // namespace tessavo
