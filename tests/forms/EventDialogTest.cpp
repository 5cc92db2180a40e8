// The special-date dialog and the special-date list of the main window: adding, changing and
// removing dates, the checks of the dialog's fields, its key filter and its translation.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <fstream>
#include <functional>

#include "FormTestSupport.h"
#include "forms/DatesList.h"
#include "forms/Forms.h"
#include "specialdates/EventsFile.h"

namespace tessavo::test {

namespace {

// Runs `fill` on the special-date dialog once it is shown modally, then presses "Ok" (unless
// `fill` has closed it) and answers a message box that appears with OK.
class DialogUser : public QObject {
public:
    using Fill = std::function<void(TEventAddForm&)>;

    // The timer polls every 5 ms, including while the dialog runs its own modal event loop.
    explicit DialogUser(TEventAddForm& dialog) : m_dialog(dialog) {
        connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start(5);
    }
    // Fills are used in the order they were queued, one for each time the dialog is on top.
    void Next(Fill fill) { m_fills.push_back(std::move(fill)); }
    QString Title;

private:
    // Nothing happens unless this dialog is the active modal widget and a fill is waiting, so a
    // poll during another dialog does nothing.
    void Poll() {
        if (QApplication::activeModalWidget() != &m_dialog || m_fills.empty()) {
            return;
        }
        Fill fill = std::move(m_fills.front());
        m_fills.erase(m_fills.begin());
        // The title is taken before the fill runs, because a fill may close the dialog.
        Title = m_dialog.windowTitle();
        fill(m_dialog);
        // Submit is pressed only if the fill left the dialog open.
        if (m_dialog.isVisible()) {
            Control<QPushButton>(m_dialog, "Submit")->click();
        }
    }

    // The dialog is owned elsewhere and must outlive this object.
    TEventAddForm& m_dialog;
    std::vector<Fill> m_fills;
    QTimer m_timer;
};

// Setting the texts directly bypasses the number fields' key filter.
void FillEvent(TEventAddForm& dialog, const QString& name, const QString& day, const QString& month,
               const QString& year, bool periodic) {
    Control<QLineEdit>(dialog, "EventName")->setText(name);
    Control<QComboBox>(dialog, "EventDay")->setEditText(day);
    Control<QComboBox>(dialog, "EventMonth")->setEditText(month);
    Control<QComboBox>(dialog, "EventYear")->setEditText(year);
    Control<QCheckBox>(dialog, "IsPeriodicEvent")->setChecked(periodic);
}

// Returns the entries in list order, which the tests compare in full.
QStringList ListEntries(TMainForm& form) {
    QStringList entries;
    auto* list = Control<QListWidget>(form, "UserEvents");
    for (int i = 0; i < list->count(); ++i) {
        entries << list->item(i)->text();
    }
    return entries;
}

struct Program {
    explicit Program(TempTree& tree) {
        // Points the main window's state files at the temporary tree, so the events.list written
        // there is the one loaded and saved.
        UseStateFilesIn(forms.MainForm, tree);
        forms.MainForm.show();
    }
    TMainForm& Main() { return forms.MainForm; }
    TEventAddForm& Dialog() { return forms.EventAddForm; }

    // Owns every form the tests use: the main window, the event dialog and the settings dialog.
    Forms forms;
};

}  // namespace

class EventDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void AddChangeAndRemove();
    void DatesListFromTheMenu();
    void BlankFieldsAreRefused_data();
    void BlankFieldsAreRefused();
    void NumberThatIsNotAnIntegerChangesNothing();
    void KeysOfTheNumberFields();
    void NameIsLimitedToItsColumn();
    void TranslatedIntoGerman();
};

void EventDialogTest::AddChangeAndRemove() {
    TempTree tree;
    tree.Write("events.list", FormatEventLine(Event("Birthday", 5, 3, 1980, false)) + "\n");
    Program program(tree);
    TMainForm& form = program.Main();
    QCOMPARE(ListEntries(form), QStringList{"Birthday 05:03:1980"});

    DialogUser user(program.Dialog());
    user.Next([](TEventAddForm& d) { FillEvent(d, "Новый год", "1", "1", "2010", true); });
    // Returns once the queued fill has been submitted and the dialog has closed. Day 1 and month 1
    // appear in the list as "01:01".
    form.EventAddButtonClick();
    QCOMPARE(user.Title, QStringLiteral("Добавление события"));
    QCOMPARE(ListEntries(form), (QStringList{"Birthday 05:03:1980", "Новый год 01:01:2010"}));

    // Changing a record shows it in the dialog and keeps its position.
    auto* list = Control<QListWidget>(form, "UserEvents");
    list->setCurrentRow(0);
    QString shownName;
    user.Next([&shownName](TEventAddForm& d) {
        shownName = Control<QLineEdit>(d, "EventName")->text();
        QCOMPARE(Control<QComboBox>(d, "EventDay")->currentText(), QStringLiteral("5"));
        QCOMPARE(Control<QComboBox>(d, "EventMonth")->currentText(), QStringLiteral("3"));
        QVERIFY(!Control<QCheckBox>(d, "IsPeriodicEvent")->isChecked());
        Control<QLineEdit>(d, "EventName")->setText("Anna ");
    });
    form.UserEventsDblClick();
    QCOMPARE(user.Title, QStringLiteral("Корректировка события"));
    QCOMPARE(shownName, QStringLiteral("Birthday"));
    // The trailing space in "Anna " stays in the list entry, yet the record read back from the
    // file is "Anna".
    QCOMPARE(ListEntries(form), (QStringList{"Anna  05:03:1980", "Новый год 01:01:2010"}));

    // The add dialog opens with what the last opening left.
    user.Next([](TEventAddForm& d) {
        QCOMPARE(Control<QLineEdit>(d, "EventName")->text(), QStringLiteral("Anna "));
        Control<QLineEdit>(d, "EventName")->setText("C");
    });
    form.EventAddButtonClick();
    // C takes the date 05:03:1980 left over from changing Birthday and is added after Новый год.
    QCOMPARE(ListEntries(form).size(), 3);

    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Delete);
    // Deleting row 1 removes Новый год and leaves the first and last entries.
    QCOMPARE(ListEntries(form), (QStringList{"Anna  05:03:1980", "C 05:03:1980"}));

    // With nothing selected, Delete and a double click do nothing.
    list->clearSelection();
    list->setCurrentRow(-1);
    QTest::keyClick(list, Qt::Key_Delete);
    form.UserEventsDblClick();
    QCOMPARE(ListEntries(form).size(), 2);

    form.close();
    // What is read back here is events.list as written by the time the main window has closed.
    const std::vector<Event> saved = LoadEvents(tree.Path("events.list"));
    QCOMPARE(saved,
             (std::vector<Event>{Event("Anna", 5, 3, 1980, false), Event("C", 5, 3, 1980, false)}));
}

void EventDialogTest::DatesListFromTheMenu() {
    TempTree tree;
    tree.Write("events.list", FormatEventLine(Event("Birthday", 5, 3, 1980, false)) + "\n");
    Program program(tree);
    TMainForm& form = program.Main();
    // Two fills are queued: Anna for the add step and Vera for the change step, in that order.
    DialogUser user(program.Dialog());
    user.Next([](TEventAddForm& d) { FillEvent(d, "Anna", "7", "8", "2001", true); });
    user.Next([](TEventAddForm& d) { FillEvent(d, "Vera", "1", "1", "2000", false); });

    // The list dialog is driven step by step, each time it is on top again.
    QStringList shown;
    QString savedAfterAdding;
    int step = 0;
    QTimer driver;
    connect(&driver, &QTimer::timeout, this, [&] {
        // The cast gives null while the event dialog is on top, so the driver waits until the list
        // dialog is active again.
        auto* dates = qobject_cast<TDatesListForm*>(QApplication::activeModalWidget());
        if (dates == nullptr) {
            return;
        }
        auto* list = Control<QListWidget>(*dates, "DatesList");
        // Each step runs only once, because step advances even when the step itself opens the
        // event dialog.
        switch (step++) {
            case 0:
                Control<QPushButton>(*dates, "AddDate")->click();
                break;
            case 1:
                // Each change is in events.list at once.
                savedAfterAdding = QString::fromStdString(FileContent(tree.Path("events.list")));
                list->setCurrentRow(0);
                QTest::keyClick(list, Qt::Key_Return);  // changes Birthday into Vera
                break;
            case 2:
                list->setCurrentRow(1);
                QTest::keyClick(list, Qt::Key_Delete);  // removes Anna
                break;
            default:
                for (int i = 0; i < list->count(); ++i) {
                    shown << list->item(i)->text();
                }
                Control<QPushButton>(*dates, "CloseButton")->click();
                driver.stop();
        }
    });
    driver.start(5);
    // Opens the list dialog modally and returns only after the last step clicks CloseButton.
    form.findChild<QAction*>("SpecialDatesMenu")->trigger();

    QCOMPARE(shown, QStringList{"Vera 01:01:2000"});
    QCOMPARE(ListEntries(form), shown);
    QVERIFY(savedAfterAdding.contains("Anna"));
    const std::vector<Event> saved = LoadEvents(tree.Path("events.list"));
    QCOMPARE(saved.size(), 1u);
    QCOMPARE(saved[0].Name, std::string("Vera"));
}

void EventDialogTest::BlankFieldsAreRefused_data() {
    // clang-format off
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("year");

    QTest::addRow("empty name") << "" << "1" << "2010";
    // A name of only spaces and a tab counts as empty.
    QTest::addRow("blank name") << "  \t" << "1" << "2010";
    QTest::addRow("empty day") << "Trip" << "" << "2010";
    QTest::addRow("empty year") << "Trip" << "1" << "";
    // clang-format on
}

void EventDialogTest::BlankFieldsAreRefused() {
    QFETCH(QString, name);
    QFETCH(QString, day);
    QFETCH(QString, year);

    TempTree tree;
    Program program(tree);
    TEventAddForm& dialog = program.Dialog();
    DialogUser user(dialog);
    ModalAnswerer messages;
    bool stayedOpen = false;
    // Submitting a blank field must leave the dialog open and unsubmitted. The fill then rejects
    // it, which ends the modal loop and keeps DialogUser from pressing Submit a second time.
    user.Next([&](TEventAddForm& d) {
        FillEvent(d, name, day, "1", year, false);
        Control<QPushButton>(d, "Submit")->click();
        stayedOpen = d.isVisible() && !d.Submitted;
        d.reject();
    });
    program.Main().EventAddButtonClick();

    QVERIFY(stayedOpen);
    // The message appears in the default language, answered by ModalAnswerer.
    QCOMPARE(messages.Messages, QStringList{"Необходимо заполнить все поля"});
    QCOMPARE(ListEntries(program.Main()), QStringList());
    QVERIFY(program.Main().Events.Snapshot()->empty());
}

void EventDialogTest::NumberThatIsNotAnIntegerChangesNothing() {
    TempTree tree;
    Program program(tree);
    DialogUser user(program.Dialog());
    ModalAnswerer messages;
    // Text set without typing passes the key filter.
    user.Next([](TEventAddForm& d) { FillEvent(d, "Trip", "1a", "1", "2010", false); });
    program.Main().EventAddButtonClick();

    QCOMPARE(messages.Messages.size(), 1);
    QVERIFY2(messages.Messages.front().contains("1a"), qPrintable(messages.Messages.front()));
    QVERIFY(program.Main().Events.Snapshot()->empty());
}

void EventDialogTest::KeysOfTheNumberFields() {
    TempTree tree;
    Program program(tree);
    TEventAddForm& dialog = program.Dialog();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto* day = Control<QComboBox>(dialog, "EventDay");
    auto* month = Control<QComboBox>(dialog, "EventMonth");
    auto* year = Control<QComboBox>(dialog, "EventYear");

    year->setEditText("");
    year->setFocus();
    // Only the digits are kept from the typed keys, giving "2019".
    QTest::keyClicks(year->lineEdit(), "2a0-1 .9");
    QCOMPARE(year->currentText(), QStringLiteral("2019"));
    // The column holds four digits.
    QTest::keyClicks(year->lineEdit(), "5");
    QCOMPARE(year->currentText(), QStringLiteral("2019"));
    // Backspace still works after the fifth digit has been refused.
    QTest::keyClick(year->lineEdit(), Qt::Key_Backspace);
    QCOMPARE(year->currentText(), QStringLiteral("201"));

    day->setFocus();
    // Return in the day field moves focus to month and does not submit the dialog.
    QTest::keyClick(day->lineEdit(), Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    QVERIFY(month->hasFocus());
}

void EventDialogTest::NameIsLimitedToItsColumn() {
    TempTree tree;
    Program program(tree);
    auto* name = Control<QLineEdit>(program.Dialog(), "EventName");
    // 150 characters of two bytes each are cut to 100, a 200-byte limit.
    name->setText(QString(150, QChar(0x0416)));  // Ж: two bytes each
    QCOMPARE(name->text(), QString(100, QChar(0x0416)));
    // 199 bytes plus a four-byte character would make 203, so the whole character is dropped and
    // never split.
    name->setText(QString(199, 'a') + QString::fromUtf8("\xf0\x9f\x98\x80"));  // four bytes
    QCOMPARE(name->text(), QString(199, 'a'));
}

void EventDialogTest::TranslatedIntoGerman() {
    TempTree tree;
    tree.Write("settings.ini", "[SETTINGS]\nLangBox=4\n");
    // Both files are written before Program builds the forms, so the language is applied from the
    // start.
    tree.Write("langs.ini", FileContent(TESSAVO_LANGS_INI));
    Program program(tree);
    TEventAddForm& dialog = program.Dialog();

    QCOMPARE(dialog.windowTitle(), QStringLiteral("Datum hinzufügen"));
    QCOMPARE(Control<QLabel>(dialog, "DayLabel")->text(), QStringLiteral("Tag"));
    QCOMPARE(Control<QLabel>(dialog, "YearLabel")->text(), QStringLiteral("Jahr"));
    QCOMPARE(Control<QCheckBox>(dialog, "IsPeriodicEvent")->text(),
             QStringLiteral("Wiederkehrend"));
    QCOMPARE(Control<QPushButton>(dialog, "Submit")->text(), QStringLiteral("Ok"));
    QCOMPARE(dialog.EmptyFieldsMessage, std::string("Bitte füllen Sie alle Felder aus"));

    DialogUser user(dialog);
    user.Next([](TEventAddForm& d) { d.reject(); });
    program.Main().EventAddButtonClick();
    // When opened from the add button the title differs from the static window title checked
    // above, so it is set at opening.
    QCOMPARE(user.Title, QStringLiteral("Besonderes Datum hinzufügen"));
    // The settings dialog speaks German too.
    QCOMPARE(Control<QPushButton>(program.forms.SettingsForm, "Save")->text(),
             QStringLiteral("Speichern"));
    QCOMPARE(Control<QComboBox>(program.forms.SettingsForm, "LangBox")->currentText(),
             QStringLiteral("Deutsch"));
}

}  // namespace tessavo::test

// Builds the Qt application and runs each private slot as a test.
QTEST_MAIN(tessavo::test::EventDialogTest)
#include "EventDialogTest.moc"
