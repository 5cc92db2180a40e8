#pragma once

// Paths held as bytes, shown and passed through Qt: the file system's own encoding both ways,
// so that no byte of a name is lost.

#include <QString>
#include <QUrl>

#include <string>

namespace tessavo {

/// `bytes`, a path in the file system's encoding, as a Qt string.
QString FromBytes(const std::string& bytes);

/// `text` as a path in the file system's encoding.
std::string ToBytes(const QString& text);

/// A file:// URL for a local path given as bytes; every byte survives, whatever its encoding.
/// A relative path is taken from the working folder.
QUrl LocalFileUrl(std::string path);

}  // namespace tessavo
