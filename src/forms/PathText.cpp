/*
 * Converts paths between the file system's byte encoding and Qt strings through QFile's name
 * codec, and builds file URLs from byte paths.
 */
#include "forms/PathText.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include "platform/FileSystem.h"

namespace tessavo {

QString FromBytes(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

std::string ToBytes(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

QUrl LocalFileUrl(std::string path) {
    if (path.empty() || path.front() != platform::Separator) {
        path = platform::JoinPath(ToBytes(QDir::currentPath()), path);
    }
    // The "/" exclusion keeps separators literal while every other reserved or non-ASCII byte is
    // percent-escaped.
    return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
}

}  // namespace tessavo
