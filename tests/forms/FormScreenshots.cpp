// Saves pictures of the main window and the about box as a user sees them, for the manual and
// for review: form_screenshots OUTPUT_FOLDER [PATH...]. The paths go to the main window as its
// command-line arguments; main.png shows the window as started with them, start.png (only
// written when no path is given) the window as it first opens, about.png the about box, and
// settings.png and settings-en.png the settings dialog with a few levels, in Russian and in
// English (with the shipped langs.ini).

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "forms/Forms.h"

namespace {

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

// The settings dialog of a program started on settings of its own, in interface language
// `language` (0 Russian, 1 English).
bool SaveSettingsDialog(const QString& file, int language) {
    QTemporaryDir state;
    const std::string folder = QFile::encodeName(state.path()).toStdString();
    std::ofstream(folder + "/settings.ini")
        << "[SETTINGS]\nLangBox=" << language << "\nMonthLangBox=" << language
        << "\nVideoWithPhotoCheckBox=1\nVideoPathEdit=video\nUndefFileBox=0\n"
           "UndefFileEdit=unsorted\nLevels=\"$YYYY\" \"$MM-$Month\"\n"
           "RenameExpression=$YYYY-$MM-$DD_$NAME\n";
    tessavo::Forms forms;
    forms.MainForm.SettingsPath = folder + "/settings.ini";
    forms.MainForm.EventsPath = folder + "/events.list";
    forms.MainForm.LangsPath = TESSAVO_LANGS_INI;
    forms.MainForm.show();
    forms.SettingsForm.show();
    const bool ok = Save(forms.SettingsForm, file);
    forms.SettingsForm.hide();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessavo"));
    if (argc < 2) {
        std::fprintf(stderr, "usage: form_screenshots OUTPUT_FOLDER [PATH...]\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(output);
    std::vector<std::string> paths(argv + 2, argv + argc);
    const bool started = paths.empty();

    tessavo::Forms forms(std::move(paths));
    forms.MainForm.show();
    bool ok = Save(forms.MainForm, output + (started ? "/start.png" : "/main.png"));
    forms.AboutForm.show();
    ok = Save(forms.AboutForm, output + "/about.png") && ok;
    forms.AboutForm.hide();
    if (started) {
        ok = SaveSettingsDialog(output + "/settings.png", 0) && ok;
        ok = SaveSettingsDialog(output + "/settings-en.png", 1) && ok;
    }
    return ok ? 0 : 1;
}
