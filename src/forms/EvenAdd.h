#pragma once

#include <QDialog>

#include <string>

namespace tessavo {

/// The special-date dialog, "Добавление даты". Created once at start-up and kept hidden; the
/// main window shows it modally to add or change a special date.
class TEventAddForm : public QDialog {
    Q_OBJECT

public:
    explicit TEventAddForm(QWidget* parent = nullptr);

    /// True when the last press of "Ok" found every field filled.
    bool Submitted = false;
    /// The message shown when a field is empty (translated at start-up).
    std::string EmptyFieldsMessage = "Необходимо заполнить все поля";
};

}  // namespace tessavo
