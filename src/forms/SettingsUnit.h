#pragma once

#include <QDialog>

#include "naming/MonthNames.h"
#include "settings/Settings.h"

namespace tessavo {

/// The settings dialog, "Настройки". Created once at start-up and kept hidden until the main
/// window's menu shows it. It owns the program's working copy of the options: the dialog edits
/// it, the loader fills it and a running sort job reads it file by file.
class TSettingsForm : public QDialog {
    Q_OBJECT

public:
    explicit TSettingsForm(QWidget* parent = nullptr);

    /// The working copy of the options (thread-safe; see Settings).
    Settings& Values() { return m_values; }
    const Settings& Values() const { return m_values; }

    /// The built-in month-name tables, one per month language (Russian, English, French,
    /// Spanish, German).
    static constexpr const auto& MonthNameTables = tessavo::MonthNameTables;
    /// The table of the month language now chosen; it follows the options at once.
    const MonthTable& MonthNames() const { return tessavo::MonthNames(*m_values.Snapshot()); }

private:
    /// Builds what the dialog needs before it is first shown.
    void FormCreate();

    Settings m_values;
};

}  // namespace tessavo
