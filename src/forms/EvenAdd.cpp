#include "forms/EvenAdd.h"

namespace tessavo {

TEventAddForm::TEventAddForm(QWidget* parent) : QDialog(parent) {
    setObjectName("EventAddForm");
    setWindowTitle(QStringLiteral("Добавление даты"));
    setFixedSize(232, 106);
}

}  // namespace tessavo
