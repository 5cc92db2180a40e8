#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessavo {

/// Reads a quoted list: the text of every item between a double quote and the next one, in
/// order. Everything outside the quotes (parentheses, blanks, other text, a carriage return, a
/// byte-order mark) is ignored. Inside an item a backslash stays in the item and takes the
/// character after it, a double quote included, into the item too. An empty item ("") is
/// kept; an item still open at the end of the text is dropped. Never fails.
std::vector<std::string> ParseQuotedList(std::string_view text);

/// True when `item` reads back unchanged from FormatQuotedList: it has no double quote that is
/// not taken by a backslash before it, and does not end with a backslash of its own.
bool IsStorableInQuotedList(std::string_view item);

/// Writes `items` as a quoted list: "(", then a blank and the item in double quotes for each
/// item, then ")"; `( "$YYYY" "$MM")` for two items, `()` for none. Items are written as they
/// are; an item that would not read back (see IsStorableInQuotedList) is first made readable,
/// so that it can never swallow the items after it: its loose double quotes are left out and
/// a backslash that ends it is doubled.
std::string FormatQuotedList(const std::vector<std::string>& items);

}  // namespace tessavo
