#include "forms/SettingsUnit.h"

namespace tessavo {

TSettingsForm::TSettingsForm(QWidget* parent) : QDialog(parent) {
    setObjectName("SettingsForm");
    setWindowTitle(QStringLiteral("Настройки"));
    setFixedSize(354, 659);
    FormCreate();
}

void TSettingsForm::FormCreate() {
    // The month-name tables are built in and the current one follows the options; the level
    // editor and the examples come with the dialog's controls.
}

}  // namespace tessavo
