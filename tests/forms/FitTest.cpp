// Every form in every interface language, on a small screen and on a scaled one: each window
// fits the screen, each caption fits its control, and no Russian is left in another language.
//
// The screens are emulated by the offscreen platform, configured before the application starts:
// a 1024x600 screen at 100 % and a 1366x768 screen at 175 % (a logical DPI of 168), which the
// program sees as 780x438.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QtTest>

#include <algorithm>
#include <cstdlib>

#include "FormTestSupport.h"
#include "forms/Forms.h"
#include "forms/SourceListModel.h"

namespace tessavo::test {

namespace {

const char* const ScreensConfig = R"({"screens": [
    {"name": "small", "x": 0, "y": 0, "width": 1024, "height": 600,
     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
    {"name": "scaled", "x": 1024, "y": 0, "width": 1366, "height": 768,
     "logicalDpi": 168, "logicalBaseDpi": 96, "dpr": 1}
]})";

bool HasCyrillic(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x0400 && c.unicode() <= 0x04ff; });
}

QString Describe(const QWidget& widget, const QString& text) {
    return QStringLiteral("%1 \"%2\"").arg(widget.objectName(), text);
}

/// The text a label shows: rich text is read as a document would show it.
QString ShownText(const QLabel& label) {
    if (label.textFormat() == Qt::RichText ||
        (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()))) {
        QTextDocument document;
        document.setHtml(label.text());
        return document.toPlainText();
    }
    return label.text();
}

/// Whether `text` is shown whole in `label`: each line (or, when the label wraps, each word)
/// as wide as the room beside the frame, margin and indent, and the lines as high as the label.
bool LabelFits(const QLabel& label, const QString& text) {
    const QFontMetrics metrics = label.fontMetrics();
    int indent = label.indent();
    if (indent < 0) {
        indent = label.frameWidth() > 0 ? metrics.horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    }
    const QRect contents = label.contentsRect();
    const int room = contents.width() - 2 * label.margin() - indent;
    if (label.wordWrap()) {
        const QStringList words =
            text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        return std::all_of(
                   words.begin(), words.end(),
                   [&](const QString& word) { return metrics.horizontalAdvance(word) <= room; }) &&
               label.heightForWidth(label.width()) <= label.height();
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    return std::all_of(
               lines.begin(), lines.end(),
               [&](const QString& line) { return metrics.horizontalAdvance(line) <= room; }) &&
           static_cast<int>(lines.size()) * metrics.height() <= contents.height();
}

bool ButtonFits(const QPushButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    if (button.autoDefault()) {
        option.features |= QStyleOptionButton::AutoDefaultButton;
    }
    if (button.isDefault()) {
        option.features |= QStyleOptionButton::DefaultButton;
    }
    const QRect room =
        button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
    return button.fontMetrics().horizontalAdvance(button.text()) <= room.width();
}

bool CheckBoxFits(const QCheckBox& box) {
    QStyleOptionButton option;
    option.initFrom(&box);
    option.text = box.text();
    const QRect room = box.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &box);
    return box.fontMetrics().horizontalAdvance(box.text()) <= room.width();
}

/// The room the combo box gives its text, less the margins of the text inside it.
int ComboTextRoom(const QComboBox& box) {
    QStyleOptionComboBox option;
    option.initFrom(&box);
    option.editable = box.isEditable();
    option.frame = box.hasFrame();
    const QRect field = box.style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                    QStyle::SC_ComboBoxEditField, &box);
    return field.width() - 4;
}

bool GroupTitleFits(const QGroupBox& group) {
    QStyleOptionGroupBox option;
    option.initFrom(&group);
    option.text = group.title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    option.textAlignment = group.alignment();
    const QRect title = group.style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                      QStyle::SC_GroupBoxLabel, &group);
    return group.rect().contains(title);
}

/// The faults of the captions of the visible controls of `window`: a text cut off by its
/// control, and (when `translated`) a Russian letter in any text the window shows.
QStringList CaptionFaults(QWidget& window, bool translated) {
    QStringList faults;
    auto check = [&](const QWidget& widget, const QString& text, bool fits) {
        if (!fits) {
            faults << QStringLiteral("cut off: %1 (%2 px of text, the control %3 px wide)")
                          .arg(Describe(widget, text))
                          .arg(widget.fontMetrics().horizontalAdvance(text))
                          .arg(widget.width());
        }
        if (translated && HasCyrillic(text)) {
            faults << QStringLiteral("Russian: ") + Describe(widget, text);
        }
    };
    check(window, window.windowTitle(), true);
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisible()) {
            continue;
        }
        check(*widget, widget->toolTip(), true);
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            const QString text = ShownText(*label);
            if (!text.isEmpty()) {
                check(*label, text, LabelFits(*label, text));
            }
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            check(*button, button->text(), ButtonFits(*button));
        } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            check(*box, box->text(), CheckBoxFits(*box));
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            const int room = ComboTextRoom(*combo);
            QStringList texts{combo->currentText()};
            for (int i = 0; i < combo->count(); ++i) {
                texts << combo->itemText(i);
            }
            for (const QString& text : texts) {
                check(*combo, text, combo->fontMetrics().horizontalAdvance(text) <= room);
            }
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            check(*group, group->title(), GroupTitleFits(*group));
        }
    }
    for (const QAction* action : window.findChildren<QAction*>()) {
        if (translated && HasCyrillic(action->text())) {
            faults << QStringLiteral("Russian: action ") + action->objectName() + " \"" +
                          action->text() + '"';
        }
    }
    return faults;
}

/// The faults of the size of `window` on `screen`: its smallest size larger than `nominal` (the
/// screen's logical size before Qt rounds it), or its frame reaching outside the screen's
/// available area.
QStringList SizeFaults(QWidget& window, const QScreen& screen, QSize nominal) {
    QStringList faults;
    const QRect available = screen.availableGeometry();
    const QString name = window.objectName();
    if (window.screen() != &screen) {
        faults << name + " is not on screen " + screen.name();
    }
    const QSize smallest = window.minimumSizeHint().expandedTo(window.minimumSize());
    if (smallest.width() > nominal.width() || smallest.height() > nominal.height()) {
        faults << QStringLiteral("%1 needs %2x%3 at least")
                      .arg(name)
                      .arg(smallest.width())
                      .arg(smallest.height());
    }
    const QRect frame = window.frameGeometry();
    if (!available.contains(frame)) {
        faults << QStringLiteral("%1 spans %2,%3 %4x%5 outside %6,%7 %8x%9")
                      .arg(name)
                      .arg(frame.x())
                      .arg(frame.y())
                      .arg(frame.width())
                      .arg(frame.height())
                      .arg(available.x())
                      .arg(available.y())
                      .arg(available.width())
                      .arg(available.height());
    }
    return faults;
}

/// Shows `window` on `screen` and returns the faults of its size and captions.
QStringList Faults(QWidget& window, QScreen& screen, QSize nominal, bool translated) {
    // A window belongs to the screen its place is on.
    window.setScreen(&screen);
    window.move(screen.availableGeometry().topLeft());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return {window.objectName() + " was not shown"};
    }
    QApplication::processEvents();
    return SizeFaults(window, screen, nominal) + CaptionFaults(window, translated);
}

}  // namespace

class FitTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void EveryFormFitsItsScreen_data();
    void EveryFormFitsItsScreen();
};

void FitTest::EveryFormFitsItsScreen_data() {
    QTest::addColumn<int>("language");  // LangBox: 0 Russian, 1 English, 2 French, ...
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QSize>("nominal");  // the screen's size in logical pixels
    const char* const languages[] = {"ru", "en", "fr", "es", "de"};
    for (int language = 0; language < 5; ++language) {
        QTest::addRow("%s 1024x600 at 100%%", languages[language])
            << language << "small" << QSize(1024, 600);
        QTest::addRow("%s 1366x768 at 175%%", languages[language])
            << language << "scaled" << QSize(780, 438);
    }
}

void FitTest::EveryFormFitsItsScreen() {
    QFETCH(int, language);
    QFETCH(QString, screen);
    QFETCH(QSize, nominal);

    QScreen* target = nullptr;
    for (QScreen* candidate : QGuiApplication::screens()) {
        if (candidate->name() == screen) {
            target = candidate;
        }
    }
    QVERIFY(target != nullptr);
    // Qt rounds 1366/1.75 and 768/1.75 up.
    const QSize logical = target->availableGeometry().size();
    QVERIFY2(std::abs(logical.width() - nominal.width()) <= 1 &&
                 std::abs(logical.height() - nominal.height()) <= 1,
             qPrintable(QStringLiteral("%1x%2").arg(logical.width()).arg(logical.height())));

    TempTree tree;
    tree.Write("settings.ini", "[SETTINGS]\nLangBox=" + std::to_string(language) + "\n");
    tree.Write("langs.ini", FileContent(TESSAVO_LANGS_INI));
    Forms forms;
    TMainForm& form = forms.MainForm;
    UseStateFilesIn(form, tree);
    const bool translated = language != 0;

    QStringList faults = Faults(form, *target, nominal, translated);
    // The hint in the empty list, each line shown centred.
    const auto* list = Control<QListView>(form, "UserFiles");
    for (const std::string& entry : Entries(form)) {
        const QString line = QString::fromUtf8(entry).trimmed();
        if (list->fontMetrics().horizontalAdvance(line) > list->viewport()->width()) {
            faults << QStringLiteral("cut off in the list: ") + line;
        }
        if (translated && HasCyrillic(line)) {
            faults << QStringLiteral("Russian in the list: ") + line;
        }
    }

    // The status panels with the longest texts a job shows: a large count, the copy counter
    // and the file being copied.
    form.EndPlaceholderMode();
    form.SourceList().Append(std::vector<std::string>(10122, "/photos/IMG_0001.jpg"));
    form.UpdateFileCount();
    form.Host().ShowProgress(20244, 10122, "/photos/2010/IMG_0001.jpg", 3500000,
                             form.Message("скопировано").toStdString());
    QTRY_VERIFY(!PanelText(form, "StatusBar", 1).isEmpty());
    QVERIFY(!PanelText(form, "InfoBar", 0).isEmpty());
    QApplication::processEvents();
    faults += SizeFaults(form, *target, nominal) + CaptionFaults(form, translated);

    for (QWidget* dialog : std::initializer_list<QWidget*>{&forms.SettingsForm, &forms.EventAddForm,
                                                           &forms.AboutForm}) {
        faults += Faults(*dialog, *target, nominal, translated);
        dialog->hide();
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

}  // namespace tessavo::test

int main(int argc, char** argv) {
    // The screens must be known before the application starts.
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(tessavo::test::ScreensConfig) < 0) {
        return 1;
    }
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QApplication application(argc, argv);
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    tessavo::test::FitTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "FitTest.moc"
