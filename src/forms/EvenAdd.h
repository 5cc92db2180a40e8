#pragma once

#include <QDialog>

#include <string>

#include "forms/Translation.h"
#include "specialdates/Event.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tessavo {

/// The special-date dialog, "Добавление даты". Created once at start-up and kept hidden; the
/// main window shows it modally to add or change a special date. It keeps its fields between
/// openings.
class TEventAddForm : public QDialog {
    Q_OBJECT

public:
    explicit TEventAddForm(QWidget* parent = nullptr);

    /// True when the last press of "Ok" found every field filled.
    bool Submitted = false;
    /// The message shown when a field is empty (UTF-8; translated at start-up).
    std::string EmptyFieldsMessage = "Необходимо заполнить все поля";

    /// Puts `event` into the fields: the numbers in plain decimal, the name as it is.
    void ShowEvent(const Event& event);
    /// Reads the fields into `event`: the name as typed (not trimmed), the numbers as integers.
    /// False, with `event` unchanged and the reason in `error`, when a number field does not
    /// hold an integer.
    bool ReadEvent(Event& event, QString& error) const;

    /// Shows the dialog modally, titled `title`, and reads the date submitted into `event`.
    /// False when it was cancelled, or, with the reason in `error`, when a number field did not
    /// hold an integer.
    bool AskForEvent(const QString& title, Event& event, QString& error);

    /// Puts the captions and the message into the interface language.
    void Retranslate(const TextTranslation& translate);

    /// Closes the dialog as submitted when the name and the three numbers are not blank;
    /// otherwise shows EmptyFieldsMessage and stays open.
    void SubmitClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// The key filter of the number fields: digits and Backspace pass, Enter moves the focus on,
    /// every other key is dropped. True when the key is consumed.
    bool EventDayKeyDown(QWidget* field, int key);
    /// Cuts the name to the width of its column in events.list as it is typed or pasted.
    void EventNameChange();

    QLineEdit* EventName;
    QLabel* DayLabel;
    QLabel* MonthLabel;
    QLabel* YearLabel;
    QComboBox* EventDay;
    QComboBox* EventMonth;
    QComboBox* EventYear;
    QCheckBox* IsPeriodicEvent;
    QPushButton* Submit;
};

}  // namespace tessavo
