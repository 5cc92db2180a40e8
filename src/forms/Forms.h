#pragma once

#include <string>
#include <vector>

#include "forms/About.h"
#include "forms/EvenAdd.h"
#include "forms/Main.h"
#include "forms/Session.h"
#include "forms/SettingsUnit.h"

namespace tessavo {

/// The program's four forms, created once in this order: the main window, the special-date
/// dialog, the settings dialog and the about box. They live together until the program ends;
/// a sort job that still runs is stopped and waited for before any of them goes, since it reads
/// the main window's list and the settings dialog's options.
class Forms {
public:
    /// `commandLine`: the program's arguments (without its own path), as bytes.
    explicit Forms(std::vector<std::string> commandLine = {});
    ~Forms();
    Forms(const Forms&) = delete;
    Forms& operator=(const Forms&) = delete;

    /// The options and the special dates, created first and gone last.
    Session State;
    TMainForm MainForm;
    TEventAddForm EventAddForm;
    TSettingsForm SettingsForm;
    TAboutForm AboutForm;
};

}  // namespace tessavo
