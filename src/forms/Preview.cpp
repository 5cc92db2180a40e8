#include "forms/Preview.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

#include "engine/PlanText.h"
#include "forms/PreviewJob.h"
#include "platform/TextRules.h"

namespace tessavo {
namespace {

// What the tree's items stand for: a file (its index in the plan), a companion of that file
// (its index among the file's companions too), a folder (its bare name).
constexpr int FileRole = Qt::UserRole;
constexpr int CompanionRole = Qt::UserRole + 1;
constexpr int FolderRole = Qt::UserRole + 2;

enum Column { NameColumn, DateColumn, NoteColumn, SourceColumn, ColumnCount };

/// Up to this many files the whole tree opens at once; a larger one shows its top folders.
constexpr std::size_t ExpandAllUpTo = 500;

std::string_view FolderOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string_view NameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

QString Bytes(std::string_view bytes) {
    return platform::PathFromBytes(std::string(bytes));
}

/// Writes "name (N)" on every folder item below `item`, N its files at any depth; returns the
/// files below `item`.
int CountFiles(QTreeWidgetItem* item) {
    int files = 0;
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        if (child->data(0, FolderRole).isValid()) {
            files += CountFiles(child);
        } else if (child->data(0, FileRole).isValid() && !child->data(0, CompanionRole).isValid()) {
            ++files;
        }
    }
    if (item->data(0, FolderRole).isValid()) {
        item->setText(NameColumn,
                      item->data(0, FolderRole).toString() + QStringLiteral(" (%1)").arg(files));
    }
    return files;
}

}  // namespace

TPreviewForm::TPreviewForm(std::unique_ptr<PreviewJob> job, const std::string& resultDirectory,
                           std::function<QString(const QString&)> translate, QWidget* parent)
    : QDialog(parent),
      m_job(std::move(job)),
      m_result(platform::TrimSpaces(resultDirectory)),
      m_translate(std::move(translate)) {
    while (m_result.size() > 1 && m_result.back() == '/') {
        m_result.pop_back();
    }
    setObjectName("PreviewForm");
    setWindowTitle(T("Предпросмотр"));
    resize(820, 520);

    PreviewStatus = new QLabel(this);
    PreviewStatus->setObjectName("PreviewStatus");
    PreviewProgress = new QProgressBar(this);
    PreviewProgress->setObjectName("PreviewProgress");
    PreviewProgress->setTextVisible(false);
    PlanTree = new QTreeWidget(this);
    PlanTree->setObjectName("PlanTree");
    PlanTree->setColumnCount(ColumnCount);
    PlanTree->setHeaderLabels({T("Файл"), T("Дата"), T("Примечание"), T("Источник")});
    PlanTree->header()->setSectionResizeMode(QHeaderView::Interactive);
    PlanTree->setColumnWidth(NameColumn, 260);
    PlanTree->setColumnWidth(DateColumn, 210);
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
    m_files = m_job->Host().TakeFiles();
    PlanTree->setUpdatesEnabled(false);
    const QString duplicateOf = T("дубликат") + QStringLiteral(": ");
    const QString undated = T("без даты");
    const QString alreadyThere = T("уже на месте");
    const QString ownDestination = T("оставлен на месте");
    const QString failed = T("ошибка") + QStringLiteral(": ");
    QTreeWidgetItem* duplicates = nullptr;
    std::map<std::string, QTreeWidgetItem*, std::less<>> folders;
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        const PreviewHost::File& file = m_files[i];
        const PlannedFile& plan = file.Plan;
        auto* item = new QTreeWidgetItem;
        item->setData(0, FileRole, static_cast<qulonglong>(i));
        item->setText(SourceColumn, Bytes(plan.Source));
        item->setToolTip(NameColumn, Bytes(plan.Source));
        // The date and its origin as the plan's note has them, without the brackets.
        item->setText(DateColumn, file.Undated
                                      ? undated
                                      : Bytes(std::string_view(plan.Note).substr(
                                            1, plan.Note.size() >= 2 ? plan.Note.size() - 2 : 0)));
        if (plan.Kind == PlacementKind::Duplicate) {
            item->setText(NameColumn, Bytes(NameOf(plan.Source)));
            item->setText(NoteColumn, duplicateOf + Bytes(plan.Destination));
            if (duplicates == nullptr) {
                duplicates = new QTreeWidgetItem;
                duplicates->setData(0, FolderRole, T("Дубликаты"));
            }
            duplicates->addChild(item);
            continue;
        }
        item->setText(NameColumn, Bytes(NameOf(plan.Destination)));
        switch (plan.Kind) {
            case PlacementKind::AlreadyThere:
                item->setText(NoteColumn, alreadyThere);
                break;
            case PlacementKind::OwnDestination:
                item->setText(NoteColumn, ownDestination);
                break;
            case PlacementKind::Failed:
                item->setText(NoteColumn, failed + Bytes(plan.Error));
                break;
            default:
                break;
        }
        for (std::size_t c = 0; c < file.Companions.size(); ++c) {
            const auto& [source, destination] = file.Companions[c];
            auto* companion = new QTreeWidgetItem(item);
            companion->setData(0, FileRole, static_cast<qulonglong>(i));
            companion->setData(0, CompanionRole, static_cast<qulonglong>(c));
            companion->setText(NameColumn, QStringLiteral("+ ") + Bytes(NameOf(destination)));
            companion->setText(SourceColumn, Bytes(source));
            companion->setToolTip(NameColumn, Bytes(source));
        }
        // The folder's item, made with its parents below the result folder when missing.
        const std::string_view folder = FolderOf(plan.Destination);
        QTreeWidgetItem* parent = PlanTree->invisibleRootItem();
        const bool inResult = folder.size() > m_result.size() && folder.starts_with(m_result) &&
                              folder[m_result.size()] == '/';
        if (folder != m_result) {
            std::string_view rest = inResult ? folder.substr(m_result.size() + 1) : folder;
            std::string path = inResult ? m_result : std::string();
            while (!rest.empty()) {
                // Outside the result folder, the whole folder stands as one item.
                const std::size_t slash = inResult ? rest.find('/') : std::string_view::npos;
                const std::string_view part = rest.substr(0, slash);
                path += "/";
                path += part;
                auto found = folders.find(path);
                if (found == folders.end()) {
                    auto* made = new QTreeWidgetItem(parent);
                    made->setText(NameColumn, Bytes(part));  // sorted by it
                    made->setData(0, FolderRole, made->text(NameColumn));
                    found = folders.emplace(path, made).first;
                }
                parent = found->second;
                rest =
                    slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
            }
        }
        parent->addChild(item);
    }
    PlanTree->sortItems(NameColumn, Qt::AscendingOrder);
    // The groups come after the folders, in the order told.
    if (duplicates != nullptr) {
        PlanTree->addTopLevelItem(duplicates);
    }
    const auto unreadable = m_job->Host().Unreadable();
    if (!unreadable.empty()) {
        auto* group = new QTreeWidgetItem(PlanTree);
        group->setText(NameColumn,
                       T("Не удалось прочитать:") + QStringLiteral(" %1").arg(unreadable.size()));
        for (const auto& [path, reason] : unreadable) {
            auto* item = new QTreeWidgetItem(group);
            item->setText(NameColumn, Bytes(NameOf(path)));
            item->setText(NoteColumn, Bytes(reason));
            item->setText(SourceColumn, Bytes(path));
        }
    }
    CountFiles(PlanTree->invisibleRootItem());
    if (m_files.size() <= ExpandAllUpTo) {
        PlanTree->expandAll();
    } else {
        for (int i = 0; i < PlanTree->topLevelItemCount(); ++i) {
            PlanTree->topLevelItem(i)->setExpanded(true);
        }
    }
    PlanTree->setUpdatesEnabled(true);

    PreviewStatus->setVisible(false);
    PreviewProgress->setVisible(false);
    PlanTree->setVisible(true);
    StartButton->setEnabled(true);
    StartButton->setFocus();
    m_planShown = true;
}

std::vector<std::string> TPreviewForm::PlanLines() const {
    std::vector<std::string> lines;
    lines.reserve(m_files.size());
    std::vector<const QTreeWidgetItem*> stack{PlanTree->invisibleRootItem()};
    while (!stack.empty()) {
        const QTreeWidgetItem* item = stack.back();
        stack.pop_back();
        const QVariant file = item->data(0, FileRole);
        if (file.isValid()) {
            const PreviewHost::File& planned = m_files.at(file.toULongLong());
            const QVariant companion = item->data(0, CompanionRole);
            if (companion.isValid()) {
                const auto& [source, destination] = planned.Companions.at(companion.toULongLong());
                lines.push_back(CompanionLine(source, destination));
            } else {
                lines.push_back(PlanLine(planned.Plan));
            }
        }
        // Children in their order: pushed last first.
        for (int i = item->childCount() - 1; i >= 0; --i) {
            stack.push_back(item->child(i));
        }
    }
    return lines;
}

}  // namespace tessavo
