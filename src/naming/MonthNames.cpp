/*
 * Maps a month-language combo-box item text to a language index, and an index to one of the
 * built-in month-name tables; any text or index that matches nothing falls back to index 0.
 */
#include "naming/MonthNames.h"

#include "settings/Settings.h"

namespace tessavo {

int MonthLanguageIndex(std::string_view text, const std::vector<std::string>& items) {
    int index = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i] == text) {
            index = static_cast<int>(i);
        }
    }
    return index;
}

const MonthTable& MonthTableFor(int index) {
    if (index < 0 || index >= MonthLanguageCount) {
        index = 0;
    }
    return MonthNameTables[static_cast<std::size_t>(index)];
}

const MonthTable& MonthNames(const SettingsValues& values) {
    return MonthTableFor(values.MonthLangBox);
}

}  // namespace tessavo
