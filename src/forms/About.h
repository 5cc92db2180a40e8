#pragma once

#include <QDialog>

#include <string>

#include "forms/Translation.h"

class QLabel;
class QPushButton;

namespace tessavo {

/// The about box: the program's name and version, and a link that opens the user manual.
class TAboutForm : public QDialog {
    Q_OBJECT

public:
    /// `siteAddress` is the address the manual page "/tessavo.html" is found below (no trailing
    /// slash); `parent` is the main window, on which the box is centred.
    TAboutForm(std::string siteAddress, QWidget* parent = nullptr);

    /// The address of the manual page.
    std::string ManualAddress() const;

    /// Opens the manual page with the desktop's default program. The box stays open; a page that
    /// cannot be opened is not reported.
    void InstructionLinkClick();
    /// Closes the box.
    void CloseButtonClick();
    /// Puts the title, the button and the link's caption into the interface language.
    void Retranslate(const TextTranslation& translate);

private:
    std::string m_siteAddress;
    QLabel* InstructionLink;
    QPushButton* CloseButton;
};

}  // namespace tessavo
