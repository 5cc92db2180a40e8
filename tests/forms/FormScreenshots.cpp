// Saves pictures of the main window and the about box as a user sees them, for the manual and
// for review: form_screenshots OUTPUT_FOLDER [PATH...]. The paths go to the main window as its
// command-line arguments; main.png shows the window as started with them, start.png (only
// written when no path is given) the window as it first opens, about.png the about box.

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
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
    return ok ? 0 : 1;
}
