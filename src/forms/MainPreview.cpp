// The main window's preview: a dry run of the sort job with what the window holds now, shown
// in its own dialog, from which the real job can be started.

#include <memory>

#include "forms/Main.h"
#include "forms/Preview.h"
#include "forms/PreviewJob.h"
#include "forms/SettingsUnit.h"
#include "forms/SourceListModel.h"
#include "platform/TextRules.h"

namespace tessavo {

void TMainForm::PreviewClick() {
    EndPlaceholderMode();
    if (m_state.JobRunning || JobActive()) {
        ShowMessageBox(Message("Необходимо дождаться окончания выполнения"));
        return;
    }
    // The preview works on copies: the window may change its list, options and dates, or go
    // away, while it runs.
    SettingsValues settings;
    if (m_settingsForm != nullptr) {
        settings = *m_settingsForm->Values().Snapshot();
    }
    const std::string result = ResultDirectory();
    auto job = std::make_unique<PreviewJob>(m_sources->Snapshot(), ScanFailures(), result,
                                            std::move(settings), *Events.Snapshot(), m_translator);
    auto* dialog = new TPreviewForm(
        std::move(job), [this](const QString& text) { return TranslateText(text); }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [this, dialog](int answer) {
        // Why nothing could be planned, told by the window as a real job's start would be.
        for (const auto& [text, kind] : dialog->Messages()) {
            ShowMessageBox(platform::PathFromBytes(text), kind);
        }
        if (answer == QDialog::Accepted) {
            ProcessClick();
        }
    });
    dialog->open();
}

}  // namespace tessavo
