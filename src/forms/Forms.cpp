/*
 * Builds the four forms around one Session, parents the three dialogs to the main window and hands
 * them to it; destruction first stops any running job.
 */
#include "forms/Forms.h"

namespace tessavo {

Forms::Forms(std::vector<std::string> commandLine)
    : MainForm(State, std::move(commandLine)),
      EventAddForm(&MainForm),
      SettingsForm(State.Options, &MainForm),
      AboutForm(MainForm.SiteAddress, &MainForm) {
    MainForm.AttachForms(EventAddForm, SettingsForm, AboutForm);
}

Forms::~Forms() {
    MainForm.StopJobAndWait();
}

}  // namespace tessavo
