// Saves pictures of the forms as a user sees them, for the manual and for review:
//   form_screenshots OUTPUT_FOLDER RESULT_FOLDER PATH...
// Every window runs on state files of its own in a temporary folder, so that nothing on the
// machine changes what the pictures show. The PATHs go to the main window as its command-line
// arguments. Written to OUTPUT_FOLDER:
//   start.png          the main window as it first opens, with an empty list;
//   main.png           the main window started with the PATHs, in Russian;
//   main-en.png        the same in English (with the shipped langs.ini);
//   about.png          the about box;
//   settings.png       the settings dialog with a few levels, in Russian,
//   settings-en.png    and in English;
//   dates-list.png  the list of special dates;
//   preview.png        the preview of a sort of the PATHs into RESULT_FOLDER, its plan shown;
//   failures.png       the final message of a sort of the PATHs into RESULT_FOLDER, with the
//                      list of the files that could not be copied unfolded.
// RESULT_FOLDER is made when missing; for the last picture a plain file named FailingYear is
// put in it where the folder of that year would go, so that the photos of that year fail.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPixmap>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "FormTestSupport.h"
#include "forms/Forms.h"
#include "forms/Preview.h"

namespace {

using tessavo::Event;
using tessavo::Forms;

/// The year of the sample photos that scripts/screenshot lays out.
constexpr const char* FailingYear = "2012";
constexpr int PatienceMs = 60000;

/// The special dates of the pictures; the second falls on a day of the sample photos.
const std::vector<Event>& SampleDates() {
    static const std::vector<Event> dates{
        {"Новый год", 1, 1, 2000, true},
        {"День рождения Ани", 3, 5, 2005, true},
        {"Свадьба Оли и Пети", 12, 8, 2011, false},
    };
    return dates;
}

/// Levels and a folder for the files without a date: those are placed by their own name rather
/// than by the time the script made them, so the pictures stay the same from run to run.
const char* const SortSettings =
    "Levels=\"$YYYY\" \"$MM-$Month\"\nUndefFileBox=0\n"
    "UndefFileEdit=Без даты\n";

void Settle() {
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
    }
}

bool Save(QWidget& widget, const QString& file) {
    Settle();
    if (!widget.grab().save(file)) {
        std::fprintf(stderr, "form_screenshots: cannot write %s\n", qPrintable(file));
        return false;
    }
    return true;
}

/// Runs the event loop until `done` holds; false when it did not within PatienceMs.
bool WaitFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > PatienceMs) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

/// The program's forms on state files of their own: settings.ini holds the [SETTINGS] lines
/// `settings`, the interface texts come from the shipped langs.ini.
class Window {
public:
    explicit Window(std::vector<std::string> paths = {}, const std::string& settings = {})
        : m_forms(std::move(paths)) {
        const std::string folder = QFile::encodeName(m_state.path()).toStdString();
        std::ofstream(folder + "/settings.ini") << "[SETTINGS]\n" << settings;
        m_forms.MainForm.SettingsPath = folder + "/settings.ini";
        m_forms.MainForm.EventsPath = folder + "/events.list";
        m_forms.MainForm.LangsPath = TESSAVO_LANGS_INI;
    }
    Forms& All() { return m_forms; }
    tessavo::TMainForm& Main() { return m_forms.MainForm; }
    /// Shows the main window, with the sample special dates.
    void Show() {
        Main().show();
        Main().Events.Update([](std::vector<Event>& events) { events = SampleDates(); });
    }

private:
    QTemporaryDir m_state;
    Forms m_forms;
};

/// Calls `act` on the first modal widget that shows during or after `run`; false when none
/// did within PatienceMs or `act` failed.
bool OnModal(const std::function<void()>& run, const std::function<bool(QWidget&)>& act) {
    bool acted = false;
    bool ok = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (acted || modal == nullptr || !modal->isVisible()) {
            return;
        }
        acted = true;
        ok = act(*modal);
    });
    poll.start();
    run();
    // A modal shown later, by a running job, is waited for.
    return WaitFor([&] { return acted; }) && ok;
}

bool SaveSettingsDialog(const QString& file, int language) {
    Window window({}, "LangBox=" + std::to_string(language) +
                          "\nMonthLangBox=" + std::to_string(language) +
                          "\nVideoWithPhotoCheckBox=1\nVideoPathEdit=video\nUndefFileBox=0\n"
                          "UndefFileEdit=unsorted\nLevels=\"$YYYY\" \"$MM-$Month\"\n"
                          "RenameExpression=$YYYY-$MM-$DD_$NAME\n");
    window.Main().show();
    window.All().SettingsForm.show();
    const bool ok = Save(window.All().SettingsForm, file);
    window.All().SettingsForm.hide();
    return ok;
}

bool SaveDatesList(const QString& file) {
    Window window;
    window.Show();
    auto* menu = window.Main().findChild<QAction*>("SpecialDatesMenu");
    return menu != nullptr && OnModal([menu] { menu->trigger(); },
                                      [&file](QWidget& dialog) {
                                          const bool ok = Save(dialog, file);
                                          dialog.close();
                                          return ok;
                                      });
}

bool SavePreview(const QString& file, const std::vector<std::string>& paths,
                 const std::string& result) {
    Window window(paths, SortSettings + ("PATH=" + result + "\n"));
    window.Show();
    window.Main().PreviewClick();
    tessavo::TPreviewForm* preview = nullptr;
    const bool shown = WaitFor([&] {
        preview = window.Main().findChild<tessavo::TPreviewForm*>();
        return preview != nullptr && preview->PlanShown();
    });
    if (!shown) {
        std::fprintf(stderr, "form_screenshots: the preview showed no plan\n");
        return false;
    }
    const bool ok = Save(*preview, file);
    preview->reject();
    return ok;
}

bool SaveFailures(const QString& file, const std::vector<std::string>& paths,
                  const std::string& result) {
    std::ofstream(result + "/" + FailingYear) << "in the way\n";
    Window window(paths, SortSettings + ("PATH=" + result + "\n"));
    window.Show();
    // The job opens the result folder at its end; not on this display.
    tessavo::test::OpenedUrls opened;
    const bool ok = OnModal([&] { window.Main().ProcessClick(); },
                            [&file](QWidget& modal) {
                                auto* box = qobject_cast<QMessageBox*>(&modal);
                                if (box == nullptr || box->detailedText().isEmpty()) {
                                    std::fprintf(stderr, "form_screenshots: no failure list\n");
                                    return false;
                                }
                                // The button that unfolds the details is the box's only
                                // action button.
                                for (QAbstractButton* button : box->buttons()) {
                                    if (box->buttonRole(button) == QMessageBox::ActionRole) {
                                        button->click();
                                    }
                                }
                                const bool saved = Save(*box, file);
                                box->button(QMessageBox::Ok)->click();
                                return saved;
                            }) &&
                    WaitFor([&] { return !window.Main().JobActive(); });
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessavo"));
    if (argc < 4) {
        std::fprintf(stderr, "usage: form_screenshots OUTPUT_FOLDER RESULT_FOLDER PATH...\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(output);
    const std::string result = argv[2];
    QDir().mkpath(QFile::decodeName(result.c_str()));
    const std::vector<std::string> paths(argv + 3, argv + argc);

    bool ok = true;
    {
        Window window;
        window.Main().show();
        ok = Save(window.Main(), output + "/start.png") && ok;
        window.All().AboutForm.show();
        ok = Save(window.All().AboutForm, output + "/about.png") && ok;
        window.All().AboutForm.hide();
    }
    for (const auto& [language, name] : {std::pair{0, "/main.png"}, std::pair{1, "/main-en.png"}}) {
        Window window(paths, "LangBox=" + std::to_string(language) + "\n");
        window.Main().show();
        ok = Save(window.Main(), output + name) && ok;
    }
    ok = SaveSettingsDialog(output + "/settings.png", 0) && ok;
    ok = SaveSettingsDialog(output + "/settings-en.png", 1) && ok;
    ok = SaveDatesList(output + "/dates-list.png") && ok;
    ok = SavePreview(output + "/preview.png", paths, result) && ok;
    ok = SaveFailures(output + "/failures.png", paths, result) && ok;
    return ok ? 0 : 1;
}
