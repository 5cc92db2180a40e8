#pragma once

#include <QString>

#include <functional>
#include <string>

class QComboBox;

namespace tessavo {

/// Gives an interface text (its Russian wording) in the interface language.
using TextTranslation = std::function<QString(const QString& russian)>;

/// Translates the items and the shown text of `box`; its item order does not change.
void TranslateComboBox(QComboBox* box, const TextTranslation& translate);

/// `message` (UTF-8) in the interface language, as UTF-8.
std::string TranslateUtf8(const std::string& message, const TextTranslation& translate);

}  // namespace tessavo
