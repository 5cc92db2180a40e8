/*
 * The special-date dialog: a name field, three editable number lists for day, month and year, and
 * a periodic check box. AskForEvent clears Submitted, runs the dialog modally and reads the fields
 * with ReadEvent only when SubmitClick found every field filled and accepted. Submitted is cleared
 * again after each reading, so every reading needs its own press of Ok. The number fields take
 * only digits, through a validator and a key filter on each field's line edit, and Enter in them
 * moves the focus instead of submitting. The name is cut to EventNameBytes of UTF-8 as it changes.
 */
#include "forms/EvenAdd.h"
#include "platform/TextRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace tessavo {

namespace {

// Builds an editable combo box listing first..last; typed text is never added as an item. The
// starting index is initial - first: year 2010 in 1950..2149 gives index 60, so `initial` must lie
// within first..last to name an item.
QComboBox* NumberField(const char* name, int first, int last, int initial, int digits,
                       QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    for (int value = first; value <= last; ++value) {
        box->addItem(QString::number(value));
    }
    box->setCurrentIndex(initial - first);
    // The width of the number's column in events.list; pasted text must be digits as well.
    box->lineEdit()->setMaxLength(digits);
    // Allows zero up to `digits` digits, so a field may be emptied while typing; SubmitClick
    // catches the blank field. With digits 4 the pattern is [0-9]{0,4}.
    box->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digits)), box));
    return box;
}

}  // namespace

TEventAddForm::TEventAddForm(QWidget* parent) : QDialog(parent) {
    setObjectName("EventAddForm");
    setWindowTitle(QStringLiteral("Добавление даты"));

    EventName = new QLineEdit(this);
    EventName->setObjectName("EventName");
    // Runs on every change, whether typed, pasted or set by ShowEvent, so the name can never stay
    // over its byte limit.
    connect(EventName, &QLineEdit::textChanged, this, [this] { EventNameChange(); });

    DayLabel = new QLabel(QStringLiteral("День"), this);
    DayLabel->setObjectName("DayLabel");
    MonthLabel = new QLabel(QStringLiteral("Месяц"), this);
    MonthLabel->setObjectName("MonthLabel");
    YearLabel = new QLabel(QStringLiteral("Год"), this);
    YearLabel->setObjectName("YearLabel");

    // The dialog starts at 1.1.2010. A day the month lacks, such as 31 in month 2, can still be
    // chosen: ReadEvent only checks that each field holds an integer.
    EventDay = NumberField("EventDay", 1, 31, 1, 2, this);
    EventMonth = NumberField("EventMonth", 1, 12, 1, 2, this);
    EventYear = NumberField("EventYear", 1950, 2149, 2010, 4, this);
    for (QComboBox* field : {EventDay, EventMonth, EventYear}) {
        // Key presses arrive at the combo's line edit, not at the combo itself, so the filter goes
        // there and eventFilter compares `watched` with field->lineEdit().
        field->lineEdit()->installEventFilter(this);
    }

    IsPeriodicEvent = new QCheckBox(QStringLiteral("Периодическая"), this);
    IsPeriodicEvent->setObjectName("IsPeriodicEvent");

    Submit = new QPushButton(QStringLiteral("Ok"), this);
    Submit->setObjectName("Submit");
    // Enter in a number field moves on; it must not press "Ok".
    Submit->setAutoDefault(false);
    connect(Submit, &QPushButton::clicked, this, [this] { SubmitClick(); });

    // The name above three equal columns of numbers with their captions; the fields widen with
    // the dialog and keep to its top.
    auto* grid = new QGridLayout(this);
    grid->addWidget(EventName, 0, 0, 1, 3);
    grid->addWidget(DayLabel, 1, 0);
    grid->addWidget(MonthLabel, 1, 1);
    grid->addWidget(YearLabel, 1, 2);
    grid->addWidget(EventDay, 2, 0);
    grid->addWidget(EventMonth, 2, 1);
    grid->addWidget(EventYear, 2, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(IsPeriodicEvent);
    bottom->addStretch(1);
    bottom->addWidget(Submit);
    grid->addLayout(bottom, 3, 0, 1, 3);
    for (int column = 0; column < 3; ++column) {
        grid->setColumnStretch(column, 1);
    }
    grid->setRowStretch(4, 1);
    // The dialog opens at least 232 by 106 pixels, and larger when its contents ask for more.
    resize(sizeHint().expandedTo(QSize(232, 106)));
}

// setEditText writes into the edit line even when the number is not one of the listed items, so a
// stored year such as 1900 still shows.
void TEventAddForm::ShowEvent(const Event& event) {
    EventDay->setEditText(QString::number(event.Day));
    EventMonth->setEditText(QString::number(event.Month));
    EventYear->setEditText(QString::number(event.Year));
    EventName->setText(QString::fromUtf8(event.Name));
    IsPeriodicEvent->setChecked(event.Periodic);
}

// Each text is trimmed before parsing, so " 7" reads as 7, while the error quotes the untrimmed
// text. `event` is assigned only after all three numbers have parsed, which leaves it unchanged on
// any failure.
bool TEventAddForm::ReadEvent(Event& event, QString& error) const {
    int numbers[3] = {};
    const QComboBox* fields[3] = {EventDay, EventMonth, EventYear};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = fields[i]->currentText().trimmed().toInt(&ok);
        if (!ok) {
            error =
                QStringLiteral("\"%1\" is not a valid integer value").arg(fields[i]->currentText());
            return false;
        }
    }
    event = Event(EventName->text().toUtf8().toStdString(), numbers[0], numbers[1], numbers[2],
                  IsPeriodicEvent->isChecked());
    return true;
}

void TEventAddForm::SubmitClick() {
    // Set first and cleared again on a blank field, so it is still true only when accept() is
    // reached.
    Submitted = true;
    // Blank means nothing but spaces and control characters. The name is checked here, whereas
    // ReadEvent takes it as it is.
    if (platform::IsOnlySpaceAndControls(EventDay->currentText()) ||
        platform::IsOnlySpaceAndControls(EventMonth->currentText()) ||
        platform::IsOnlySpaceAndControls(EventName->text()) ||
        platform::IsOnlySpaceAndControls(EventYear->currentText())) {
        Submitted = false;
        // The text is the UTF-8 EmptyFieldsMessage in whatever language Retranslate left it; the
        // dialog stays open after the box closes.
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tessavo"),
                        QString::fromUtf8(EmptyFieldsMessage), QMessageBox::Ok, this);
        box.exec();
        return;
    }
    accept();
}

void TEventAddForm::EventNameChange() {
    const QString text = EventName->text();
    // The setText below raises textChanged again, and that second call leaves through this early
    // return.
    if (static_cast<std::size_t>(text.toUtf8().size()) <= EventNameBytes) {
        return;
    }
    // Drop whole characters from the end until the name fits.
    QString cut = text;
    while (static_cast<std::size_t>(cut.toUtf8().size()) > EventNameBytes) {
        // A trailing low surrogate is dropped together with its high surrogate, so no pair is
        // split: a name ending in a four-byte UTF-8 character loses both UTF-16 units at once.
        cut.chop(cut.size() >= 2 && cut.back().isLowSurrogate() ? 2 : 1);
    }
    EventName->setText(cut);
}

bool TEventAddForm::EventDayKeyDown(QWidget* field, int key) {
    // False lets the line edit handle the key itself.
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_Backspace) {
        return false;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The focus is in the field: the dialog moves it to the next tab stop.
        field->setFocus();
        focusNextChild();
        return true;
    }
    // Tab and Backtab are the focus keys of the dialog, not of the field.
    return key != Qt::Key_Tab && key != Qt::Key_Backtab;
}

// Only key presses on the three number fields' line edits are routed to EventDayKeyDown; all other
// events go on to QDialog.
bool TEventAddForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        for (QComboBox* field : {EventDay, EventMonth, EventYear}) {
            if (watched == field->lineEdit()) {
                return EventDayKeyDown(field, static_cast<QKeyEvent*>(event)->key());
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Clearing Submitted before the dialog runs keeps a press from an earlier opening from counting,
// and a dialog closed by Escape or its title bar leaves it false.
bool TEventAddForm::AskForEvent(const QString& title, Event& event, QString& error) {
    Submitted = false;
    setWindowTitle(title);
    exec();
    if (!Submitted) {
        return false;
    }
    Submitted = false;
    return ReadEvent(event, error);
}

// Each caption is looked up by its current text, so the captions must still hold their Russian
// texts when this runs. The title set here is replaced by AskForEvent on every opening, and the
// name field and the Ok button are not translated.
void TEventAddForm::Retranslate(const TextTranslation& translate) {
    setWindowTitle(translate(windowTitle()));
    for (QLabel* label : {DayLabel, MonthLabel, YearLabel}) {
        label->setText(translate(label->text()));
    }
    IsPeriodicEvent->setText(translate(IsPeriodicEvent->text()));
    EmptyFieldsMessage = TranslateUtf8(EmptyFieldsMessage, translate);
}

}  // namespace tessavo
