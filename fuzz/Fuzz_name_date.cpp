// NameDateText on any bytes as a file name, and its promise: a date it gives is a real date text
// in the one shape the engine passes around, and only the name after the last '/' counts.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "metadata/DateValue.h"
#include "metadata/NameDate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> date = tessavo::metadata::NameDateText(name);
    if (date && (date->size() != 19 || tessavo::metadata::ExifDateText(*date) != date)) {
        std::abort();
    }
    if (tessavo::metadata::NameDateText("20180725_163423/" + std::string(name)) != date) {
        std::abort();
    }
    return 0;
}
