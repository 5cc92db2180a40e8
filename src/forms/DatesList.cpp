/*
 * A dialog lists the special dates of a shared EventList, one line per event, with buttons to add,
 * edit, remove and close. Adding and editing go through a TEventAddForm that asks for the event.
 * Each change writes to the list, rebuilds the whole widget from a fresh snapshot and emits
 * Changed. Widget rows map one to one to snapshot indexes, which the row arguments rely on. An
 * event filter routes the Delete and Enter keys in the list to remove and edit.
 */
#include "forms/DatesList.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "forms/EvenAdd.h"

namespace tessavo {

// Day, month and year come in that order with colons: day 4, month 5, year 2012 gives the name
// followed by " 04:05:2012".
QString SpecialDateLine(const Event& event) {
    return QString::fromUtf8(event.Name) +
           QString::asprintf(" %02d:%02d:%04d", event.Day, event.Month, event.Year);
}

TDatesListForm::TDatesListForm(EventList& events, TEventAddForm& entry, QWidget* parent)
    : QDialog(parent), m_events(events), m_entry(entry) {
    setObjectName("DatesListForm");
    auto* layout = new QVBoxLayout(this);
    DatesList = new QListWidget(this);
    DatesList->setObjectName("DatesList");
    DatesList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Lets eventFilter see the list's key presses before the list does.
    DatesList->installEventFilter(this);
    layout->addWidget(DatesList, 1);

    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const char* name, void (TDatesListForm::*click)()) {
        auto* added = new QPushButton(this);
        added->setObjectName(name);
        // These buttons never become default when focused, so Enter in the list reaches the
        // filter.
        added->setAutoDefault(false);
        connect(added, &QPushButton::clicked, this, click);
        buttons->addWidget(added);
        return added;
    };
    AddDate = button("AddDate", &TDatesListForm::AddClick);
    EditDate = button("EditDate", &TDatesListForm::EditClick);
    RemoveDate = button("RemoveDate", &TDatesListForm::RemoveClick);
    buttons->addStretch(1);
    CloseButton = new QPushButton(this);
    CloseButton->setObjectName("CloseButton");
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(CloseButton);
    layout->addLayout(buttons);

    connect(DatesList, &QListWidget::itemDoubleClicked, this, [this] { EditClick(); });
    connect(DatesList, &QListWidget::currentRowChanged, this, [this](int row) {
        EditDate->setEnabled(row >= 0);
        RemoveDate->setEnabled(row >= 0);
    });
    Retranslate();
    // Row 0 is selected first when any dates exist.
    Refresh(0);
    resize(360, 300);
}

QString TDatesListForm::Text(std::string_view russian) const {
    // Without a Translate function the Russian source text is shown as it is.
    return Translate ? Translate(russian)
                     : QString::fromUtf8(russian.data(), static_cast<qsizetype>(russian.size()));
}

void TDatesListForm::Retranslate() {
    setWindowTitle(Text("Особые даты"));
    AddDate->setText(Text("Добавить"));
    EditDate->setText(Text("Изменить"));
    RemoveDate->setText(Text("Удалить"));
    CloseButton->setText(Text("Закрыть"));
}

int TDatesListForm::SelectedRow() const {
    const int row = DatesList->currentRow();
    // currentRow can remain set while no item is selected, so both are required before a row
    // counts.
    return row >= 0 && !DatesList->selectedItems().isEmpty() ? row : -1;
}

void TDatesListForm::Refresh(int selectedRow) {
    DatesList->clear();
    for (const Event& event : *m_events.Snapshot()) {
        DatesList->addItem(SpecialDateLine(event));
    }
    if (DatesList->count() > 0) {
        // The clamp keeps the selection in range: after removing the last of three rows,
        // Refresh(2) selects row 1.
        DatesList->setCurrentRow(std::clamp(selectedRow, 0, DatesList->count() - 1));
    }
    // The buttons are set directly because currentRowChanged need not fire when the row number
    // stays the same.
    EditDate->setEnabled(SelectedRow() >= 0);
    RemoveDate->setEnabled(SelectedRow() >= 0);
}

bool TDatesListForm::AskForDate(std::string_view title, Event& event) {
    QString error;
    if (m_entry.AskForEvent(Text(title), event, error)) {
        return true;
    }
    // Only a non-empty error is shown; an empty one leaves the refusal silent.
    if (!error.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Tessavo"), error);
    }
    return false;
}

void TDatesListForm::AddClick() {
    Event added;
    if (!AskForDate("Добавление события", added)) {
        return;
    }
    m_events.Append(std::move(added));
    // The new event is appended, so its index is the snapshot size minus one.
    Refresh(static_cast<int>(m_events.Snapshot()->size()) - 1);
    Q_EMIT Changed();
}

void TDatesListForm::EditClick() {
    const int row = SelectedRow();
    const auto events = m_events.Snapshot();
    // The row is also checked against the snapshot, so an index beyond the list is never used.
    if (row < 0 || static_cast<std::size_t>(row) >= events->size()) {
        return;
    }
    Event changed = (*events)[static_cast<std::size_t>(row)];
    // The entry form is filled with the event's current values before asking.
    m_entry.ShowEvent(changed);
    if (!AskForDate("Корректировка события", changed)) {
        return;
    }
    m_events.Replace(static_cast<std::size_t>(row), std::move(changed));
    Refresh(row);
    Q_EMIT Changed();
}

void TDatesListForm::RemoveClick() {
    const int row = SelectedRow();
    if (row < 0) {
        return;
    }
    // Refreshing at the same row selects the date that moved into its place, or the new last one.
    m_events.Remove(static_cast<std::size_t>(row));
    Refresh(row);
    Q_EMIT Changed();
}

bool TDatesListForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DatesList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete) {
            RemoveClick();
            // Returning true keeps the key from reaching the list or the dialog's own key
            // handling.
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EditClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tessavo
