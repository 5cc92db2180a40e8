#include "forms/About.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace tessavo {

TAboutForm::TAboutForm(std::string siteAddress, QWidget* parent)
    : QDialog(parent), m_siteAddress(std::move(siteAddress)) {
    setObjectName("AboutForm");
    setWindowTitle(QStringLiteral("Tessavo 1.0.1"));
    setFixedSize(378, 151);

    // The name and version, large, in the free space above the link and the button.
    auto* name = new QLabel(QStringLiteral("Tessavo"), this);
    name->setObjectName("ProgramName");
    QFont nameFont = name->font();
    nameFont.setPixelSize(30);
    nameFont.setBold(true);
    name->setFont(nameFont);
    name->setGeometry(12, 16, 354, 40);
    auto* version = new QLabel(QStringLiteral("1.0.1"), this);
    version->setObjectName("ProgramVersion");
    version->setGeometry(14, 58, 354, 20);

    InstructionLink = new QLabel(this);
    InstructionLink->setObjectName("InstructionLink");
    InstructionLink->setText(
        QStringLiteral("<a href=\"manual\" style=\"color:#0000ff\">Руководство пользователя</a>"));
    InstructionLink->setTextFormat(Qt::RichText);
    InstructionLink->setCursor(Qt::PointingHandCursor);
    InstructionLink->move(12, 126);
    InstructionLink->resize(std::max(139, InstructionLink->sizeHint().width()),
                            std::max(13, InstructionLink->sizeHint().height()));
    connect(InstructionLink, &QLabel::linkActivated, this, [this] { InstructionLinkClick(); });

    CloseButton = new QPushButton(QStringLiteral("OK"), this);
    CloseButton->setObjectName("CloseButton");
    CloseButton->setGeometry(261, 118, 96, 25);
    CloseButton->setDefault(true);
    connect(CloseButton, &QPushButton::clicked, this, [this] { CloseButtonClick(); });
}

std::string TAboutForm::ManualAddress() const {
    return m_siteAddress + "/tessavo.html";
}

void TAboutForm::InstructionLinkClick() {
    QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(ManualAddress())));
}

void TAboutForm::CloseButtonClick() {
    accept();
}

}  // namespace tessavo
