/*
 * Builds a small dialog that shows the program's name and version above a row holding a manual
 * link and an OK button. Activating the link opens the manual page, whose address is built from
 * the site address given at construction. Retranslate reads the texts as they currently stand and
 * passes them to the translation.
 */
#include "forms/About.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace tessavo {

TAboutForm::TAboutForm(std::string siteAddress, QWidget* parent)
    : QDialog(parent), m_siteAddress(std::move(siteAddress)) {
    setObjectName("AboutForm");
    setWindowTitle(QStringLiteral("Tessavo 1.0.1"));

    // The name and version, large, above the link and the button.
    auto* name = new QLabel(QStringLiteral("Tessavo"), this);
    name->setObjectName("ProgramName");
    QFont nameFont = name->font();
    nameFont.setPixelSize(30);
    nameFont.setBold(true);
    name->setFont(nameFont);
    auto* version = new QLabel(QStringLiteral("1.0.1"), this);
    version->setObjectName("ProgramVersion");

    InstructionLink = new QLabel(this);
    InstructionLink->setObjectName("InstructionLink");
    InstructionLink->setText(
        QStringLiteral("<a href=\"manual\" style=\"color:#0000ff\">Руководство пользователя</a>"));
    InstructionLink->setTextFormat(Qt::RichText);
    InstructionLink->setCursor(Qt::PointingHandCursor);
    // The link's href is ignored because the lambda takes no argument, so activating it always
    // opens ManualAddress().
    connect(InstructionLink, &QLabel::linkActivated, this, [this] { InstructionLinkClick(); });

    CloseButton = new QPushButton(QStringLiteral("OK"), this);
    CloseButton->setObjectName("CloseButton");
    CloseButton->setMinimumWidth(96);
    // As the default button it is clicked by Enter anywhere in the dialog, closing it through
    // accept.
    CloseButton->setDefault(true);
    connect(CloseButton, &QPushButton::clicked, this, [this] { CloseButtonClick(); });

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(InstructionLink);
    bottom->addStretch(1);
    bottom->addWidget(CloseButton);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 8);
    column->addWidget(name);
    column->addWidget(version);
    column->addStretch(1);
    column->addLayout(bottom);
    // Takes the layout's preferred size, but never less than 378 by 151 pixels.
    resize(sizeHint().expandedTo(QSize(378, 151)));
}

std::string TAboutForm::ManualAddress() const {
    // Plain concatenation: no slash is added or removed, so the site address must come without a
    // trailing one.
    return m_siteAddress + "/tessavo.html";
}

void TAboutForm::InstructionLinkClick() {
    // fromEncoded takes the bytes as an already percent-encoded address, and the result of openUrl
    // is not checked.
    QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(ManualAddress())));
}

void TAboutForm::CloseButtonClick() {
    accept();
}

void TAboutForm::Retranslate(const TextTranslation& translate) {
    setWindowTitle(translate(windowTitle()));
    CloseButton->setText(translate(CloseButton->text()));
    const QString caption = QStringLiteral("Руководство пользователя");
    // Only the Russian caption inside the anchor is replaced, so href and style stay. It is
    // HTML-escaped because the label shows rich text. Once the caption has been translated, a
    // later call finds nothing to replace.
    InstructionLink->setText(
        InstructionLink->text().replace(caption, translate(caption).toHtmlEscaped()));
}

}  // namespace tessavo
