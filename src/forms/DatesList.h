#pragma once

#include <QDialog>

#include <functional>
#include <string_view>

#include "specialdates/EventList.h"

class QListWidget;
class QPushButton;

namespace tessavo {

class TEventAddForm;

/// The line of `event` in a list of special dates: its name, then its date as DD:MM:YYYY.
QString SpecialDateLine(const Event& event);

/// "Особые даты": the list of special dates, with buttons to add one, change the selected one
/// (also by a double click or Enter) and remove it (also by Delete). One date is entered in the
/// special-date dialog. Every change goes into `events` at once (a running job sees it from its
/// next snapshot) and is announced by Changed.
class TDatesListForm : public QDialog {
    Q_OBJECT

public:
    TDatesListForm(EventList& events, TEventAddForm& entry, QWidget* parent = nullptr);

    /// The interface text `russian` in the interface language; unset: the Russian text.
    std::function<QString(std::string_view russian)> Translate;
    /// Puts the captions into the interface language (after Translate is set).
    void Retranslate();

    void AddClick();
    void EditClick();
    void RemoveClick();

Q_SIGNALS:
    void Changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString Text(std::string_view russian) const;
    /// Shows the entry dialog titled `title` and reads the date entered; false when it was
    /// cancelled or did not hold a date (said in a message).
    bool AskForDate(std::string_view title, Event& event);
    void Refresh(int selectedRow);
    int SelectedRow() const;

    EventList& m_events;
    TEventAddForm& m_entry;
    QListWidget* DatesList = nullptr;
    QPushButton* AddDate = nullptr;
    QPushButton* EditDate = nullptr;
    QPushButton* RemoveDate = nullptr;
    QPushButton* CloseButton = nullptr;
};

}  // namespace tessavo
