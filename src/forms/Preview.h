#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/SortHost.h"
#include "forms/PreviewHost.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeView;

namespace tessavo {

class PlanModel;
class PreviewJob;

/// The preview dialog: shows the progress of a preview job, lets the user stop it, then shows
/// the tree it plans (folders with their file counts, each file under its folder with its date
/// and where it comes from, companions under their file, duplicates and unreadable files in
/// groups of their own). Accepted when the user starts the real sort from it, rejected when the
/// user goes back or the job could not plan anything (see Messages). The job's thread is
/// never called back: a timer looks at it. The tree is built on the job's thread and shown
/// through a lazy model (PlanModel), so that its rows are made only as they are seen.
class TPreviewForm : public QDialog {
    Q_OBJECT

public:
    /// Texts shown go through `translate`. `job` is started here.
    TPreviewForm(std::unique_ptr<PreviewJob> job, std::function<QString(const QString&)> translate,
                 QWidget* parent = nullptr);
    /// Stops the job, if it still runs, and waits for its thread.
    ~TPreviewForm() override;

    /// True once the job has ended and its plan is shown.
    bool PlanShown() const { return m_planShown; }
    /// The start-check and error messages of the job, for the window to show.
    std::vector<std::pair<std::string, MessageKind>> Messages() const;
    /// The plan as the tree shows it, one line per file and per companion in the words of
    /// PlanLine and CompanionLine (those of tessavo-cli --dry-run), in the tree's order.
    std::vector<std::string> PlanLines() const;
    /// The same lines, each given to `line` in turn and not kept (none before PlanShown).
    void ForEachPlanLine(const std::function<void(const std::string&)>& line) const;

private:
    void Poll();
    void ShowPlan();
    QString T(const char* russian) const;

    std::unique_ptr<PreviewJob> m_job;
    std::function<QString(const QString&)> m_translate;
    PlanModel* m_model = nullptr;
    bool m_planShown = false;

    QLabel* PreviewStatus = nullptr;
    QProgressBar* PreviewProgress = nullptr;
    QTreeView* PlanTree = nullptr;
    QPushButton* StartButton = nullptr;
    QPushButton* BackButton = nullptr;
    QTimer* PollTimer = nullptr;
};

}  // namespace tessavo
