#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tessavo {

struct SettingsValues;

/// Twelve month names, January first, in lower case (UTF-8).
using MonthTable = std::array<std::string_view, 12>;

/// The number of built-in month-name languages.
inline constexpr int MonthLanguageCount = 5;

/// The built-in month-name tables, by language index: 0 Russian (nominative), 1 English,
/// 2 French, 3 Spanish, 4 German. The Latin names use the letters a to z only.
inline constexpr std::array<MonthTable, MonthLanguageCount> MonthNameTables = {{
    {"январь", "февраль", "март", "апрель", "май", "июнь", "июль", "август", "сентябрь", "октябрь",
     "ноябрь", "декабрь"},
    {"january", "february", "march", "april", "may", "june", "july", "august", "september",
     "october", "november", "december"},
    {"janvier", "fevrier", "mars", "avril", "mai", "juin", "juillet", "aout", "septembre",
     "octobre", "novembre", "decembre"},
    {"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre",
     "octubre", "noviembre", "diciembre"},
    {"januar", "februar", "maerz", "april", "mai", "juni", "juli", "august", "september", "oktober",
     "november", "dezember"},
}};

/// The items of the month-language combo box (`MonthLangBox`) before translation, in the order
/// of the language index.
inline constexpr std::array<std::string_view, MonthLanguageCount> MonthLanguageItems = {
    "Русский", "Английский", "Французский", "Испанский", "Немецкий"};

/// The selection rule of the month-language combo box: the position of the last item of `items`
/// equal to `text` (exact, case-sensitive byte comparison), or 0 (Russian) when none is equal.
/// Because translated items and their translated text are compared with each other, the index
/// does not change when the interface is translated.
int MonthLanguageIndex(std::string_view text, const std::vector<std::string>& items);

/// The table of language index `index`; an index outside 0..4 gives the Russian table.
const MonthTable& MonthTableFor(int index);

/// The current month-name table: the one chosen by `values.MonthLangBox` (Russian when that
/// index is outside 0..4). The index is the only stored state, so every reader of one settings
/// snapshot sees the same table.
const MonthTable& MonthNames(const SettingsValues& values);

}  // namespace tessavo
