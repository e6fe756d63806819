#include "render/icon_glyphs.h"

#include <array>
#include <utility>

namespace fe {
namespace {

// Code points of MaterialIcons-Regular (fonts-material-design-icons-iconfont), as UTF-8.
constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kGlyphs{{
    {"attach_money", "\xee\x88\xa7"},     // U+E227
    {"bolt", "\xee\xa8\x8b"},             // U+EA0B
    {"card_giftcard", "\xee\xa3\xb6"},    // U+E8F6
    {"casino", "\xee\xad\x80"},           // U+EB40
    {"checkroom", "\xef\x86\x9e"},        // U+F19E
    {"close", "\xee\x97\x8d"},            // U+E5CD
    {"directions_run", "\xee\x95\xa6"},   // U+E566
    {"lock_open", "\xee\xa2\x98"},        // U+E898
    {"monetization_on", "\xee\x89\xa3"},  // U+E263
    {"music_note", "\xee\x90\x85"},       // U+E405
    {"paid", "\xef\x81\x81"},             // U+F041
    {"pause", "\xee\x80\xb4"},            // U+E034
    {"person_add", "\xee\x9f\xbe"},       // U+E7FE
    {"play_arrow", "\xee\x80\xb7"},       // U+E037
    {"redeem", "\xee\xa2\xb1"},           // U+E8B1
    {"refresh", "\xee\x97\x95"},          // U+E5D5
    {"settings", "\xee\xa2\xb8"},         // U+E8B8
    {"shopping_basket", "\xee\xa3\x8b"},  // U+E8CB
    {"speed", "\xee\xa7\xa4"},            // U+E9E4
    {"star", "\xee\xa0\xb8"},             // U+E838
    {"storefront", "\xee\xa8\x92"},       // U+EA12
    {"timer", "\xee\x90\xa5"},            // U+E425
    {"trending_up", "\xee\xa3\xa5"},      // U+E8E5
    {"volume_up", "\xee\x81\x90"},        // U+E050
}};

}  // namespace

std::string_view IconGlyph(std::string_view name) {
  for (const auto& [n, glyph] : kGlyphs)
    if (n == name) return glyph;
  return {};
}

}  // namespace fe
