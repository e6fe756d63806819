#pragma once
// Names of the icon font's glyphs the game uses, so scene files and code say "settings" rather
// than a private-use code point.
#include <string_view>

namespace fe {

/// The UTF-8 of the icon font's glyph called `name`; empty when the name is not in the table.
std::string_view IconGlyph(std::string_view name);

}  // namespace fe
