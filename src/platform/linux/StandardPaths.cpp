#include "platform/StandardPaths.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "platform/FileSystem.h"

namespace tessavo::platform {
namespace {

std::string WithTrailingSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != Separator) {
        folder.push_back(Separator);
    }
    return folder;
}

std::string FromQt(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

/// An installed program: its folder is the bin folder of a prefix whose share/tessavo holds the
/// translations, and none lie beside it. Such a folder is never a place for a user's state, even
/// when it can be written (root, or a prefix in the user's home).
bool IsInstalled(const std::string& program) {
    return !IsRegularFile(program + "langs.ini") &&
           IsRegularFile(program + "../share/tessavo/langs.ini");
}

}  // namespace

std::string ProgramFolder() {
    std::string exe(4096, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
        if (n < 0) {
            return "./";
        }
        if (static_cast<std::size_t>(n) < exe.size()) {
            exe.resize(static_cast<std::size_t>(n));
            break;
        }
        exe.resize(exe.size() * 2);
    }
    return std::string(FolderPart(exe));
}

std::string DocumentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty()) {
        const std::string folder = FromQt(documents);
        if (CreateDirectories(folder)) {
            return folder;
        }
    }
    return ProgramFolder();
}

std::string UserConfigFolder() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const std::string base =
        config.isEmpty() ? FromQt(QDir::homePath()) + "/.config" : FromQt(config);
    return WithTrailingSeparator(base) + "tessavo/";
}

std::string StateFilePath(const std::string& name) {
    const std::string program = ProgramFolder();
    if (!IsInstalled(program) && ::access(program.c_str(), W_OK) == 0) {
        return program + name;
    }
    const std::string user = UserConfigFolder();
    CreateDirectories(user);
    return user + name;
}

std::string LangsFilePath() {
    const std::string program = ProgramFolder();
    const std::string candidates[] = {
        program + "langs.ini",
        UserConfigFolder() + "langs.ini",
        program + "../share/tessavo/langs.ini",
    };
    for (const std::string& candidate : candidates) {
        if (IsRegularFile(candidate)) {
            return candidate;
        }
    }
    return candidates[0];
}

}  // namespace tessavo::platform
