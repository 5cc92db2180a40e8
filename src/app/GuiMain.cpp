// tessavo: the desktop program. Files and folders named on the command line go into the source
// list at start-up.

#include <QApplication>
#include <QFont>
#include <QMessageBox>

#include <exception>
#include <string>
#include <vector>

#include "forms/Forms.h"
#include "platform/CommandLine.h"
#include "platform/FileSystem.h"
#include "platform/Memory.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tessavo {
namespace {

/// Shows an error that escapes an event handler in a message box instead of ending the program.
class TessavoApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            ShowError(QString::fromUtf8(error.what()));
        } catch (...) {
            ShowError(QString());
        }
        return false;
    }

    static void ShowError(const QString& text) {
        QMessageBox::critical(nullptr, QStringLiteral("Tessavo"), text);
    }
};

/// Under Wine the system's dialog font resolves to a serif font of the host, which draws the
/// interface wider than on Windows; a sans-serif font of the same size keeps the layout true.
void UseSansSerifUnderWine() {
#ifdef _WIN32
    const HMODULE system = ::GetModuleHandleW(L"ntdll.dll");
    if (system != nullptr && ::GetProcAddress(system, "wine_get_version") != nullptr) {
        QFont font = QApplication::font();
        font.setFamilies({QStringLiteral("DejaVu Sans")});
        QApplication::setFont(font);
    }
#endif
}

int Main(int argc, char** argv) {
    TessavoApplication application(argc, argv);
    UseSansSerifUnderWine();
    QApplication::setApplicationName(QStringLiteral("Tessavo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tessavo"));
    try {
        // The arguments as bytes, after Qt has taken its own options out of argv: names that are
        // not valid UTF-8 survive. Each is a path, taken into the program's form.
        std::vector<std::string> arguments = platform::CommandLineArguments(argc, argv);
        for (std::string& argument : arguments) {
            argument = platform::ProgramPath(argument);
        }
        Forms forms(std::move(arguments));
        forms.MainForm.show();
        QApplication::exec();
    } catch (const std::exception& error) {
        TessavoApplication::ShowError(QString::fromUtf8(error.what()));
    } catch (...) {
        TessavoApplication::ShowError(QString());
    }
    return 0;
}

}  // namespace
}  // namespace tessavo

int main(int argc, char** argv) {
    tessavo::platform::LimitMemoryPools();
    return tessavo::Main(argc, argv);
}
