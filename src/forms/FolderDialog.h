#pragma once

#include <QFileDialog>

#include <functional>

namespace tessavo {

/// Picks a folder, which need not exist yet: a typed name of a missing folder is created, with
/// its parents, once AskToCreate agrees. Always Qt's own dialog, so that it speaks the
/// interface language and behaves alike on every desktop.
class FolderDialog : public QFileDialog {
    Q_OBJECT

public:
    FolderDialog(QWidget* parent, const QString& caption, const QString& start);

    /// Asked with the full path of a missing folder; true creates it. Unset: never created.
    std::function<bool(const QString& folder)> AskToCreate;
    /// Told when a folder could not be created; the dialog then stays open.
    std::function<void(const QString& folder, const QString& reason)> CreateFailed;

    void accept() override;
};

}  // namespace tessavo
