/*
 * Helpers that put combo boxes and UTF-8 messages into the interface language through a
 * TextTranslation callback.
 */
#include "forms/Translation.h"

#include <QComboBox>

namespace tessavo {

void TranslateComboBox(QComboBox* box, const TextTranslation& translate) {
    // Read before the items change, so that an editable box's text is translated from its own
    // wording.
    const QString shown = box->currentText();
    for (int i = 0; i < box->count(); ++i) {
        box->setItemText(i, translate(box->itemText(i)));
    }
    if (box->isEditable()) {
        box->setEditText(translate(shown));
    }
}

std::string TranslateUtf8(const std::string& message, const TextTranslation& translate) {
    return translate(QString::fromUtf8(message)).toUtf8().toStdString();
}

}  // namespace tessavo
