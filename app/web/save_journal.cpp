/*
 * Writes saved values as short tagged texts and replays a journal of such texts into a save.
 * JournalText and JournalKey make the text; ParseSaveJournal checks the JSON's shape, and
 * ReplaySaveJournal then decodes the entries and applies them in order. A wrong shape rejects the
 * whole journal, while an unreadable entry is only skipped.
 */
#include "web/save_journal.h"

#include <engine/log.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <nlohmann/json.hpp>

namespace app {
namespace {

// Length of the valid UTF-8 sequence at `i` (0: none starts there).
std::size_t Utf8Length(const std::string& s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  std::size_t n = 0;
  unsigned lo = 0x80, hi = 0xBF;  // the second byte's range
  // A NUL byte is left out of this range and ends up returning 0, so Escape writes it as %00.
  if (c >= 0x01 && c <= 0x7F) return 1;
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c >= 0xE0 && c <= 0xEF) { n = 3; if (c == 0xE0) lo = 0xA0; if (c == 0xED) hi = 0x9F; }
  else if (c >= 0xF0 && c <= 0xF4) { n = 4; if (c == 0xF0) lo = 0x90; if (c == 0xF4) hi = 0x8F; }
  else return 0;
  // The size test comes first, so the bytes read after it lie inside the string. The narrowed
  // second-byte ranges refuse overlong forms, surrogates and code points above U+10FFFF.
  if (i + n > s.size() || byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return n;
}

// The result is valid UTF-8 whatever bytes come in, as JSON text needs. '%' itself becomes %25,
// and a stray 0xFF byte becomes %FF; other valid sequences are copied unchanged.
std::string Escape(const std::string& raw) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size();) {
    const std::size_t n = raw[i] == '%' ? 0 : Utf8Length(raw, i);
    if (n == 0) {
      const auto c = static_cast<unsigned char>(raw[i++]);
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out.append(raw, i, n);
      i += n;
    }
  }
  return out;
}

// Accepts only the upper-case hex digits that Escape writes. On false, `out` may hold part of the
// text.
bool Unescape(const std::string& text, std::string& out) {
  out.clear();
  const auto hex = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return false;
    const int a = hex(text[i + 1]), b = hex(text[i + 2]);
    if (a < 0 || b < 0) return false;
    out += static_cast<char>(a * 16 + b);
    i += 2;
  }
  return true;
}

// A value's text back into the save; false if the text is not one JournalText writes.
bool ApplyText(eng::Prefs& prefs, const std::string& key, const std::string& text) {
  // A bare "-" deletes the key. A stored string "-" is written as "s:-", so the two stay apart.
  if (text == "-") {
    prefs.DeleteKey(key);
    return true;
  }
  if (text.size() < 2 || text[1] != ':') return false;
  const std::string body = text.substr(2);
  switch (text[0]) {
  case 'i': {
    // strtoll would stop at once on empty text with `*end` at '\0', and the entry would pass as 0.
    if (body.empty()) return false;
    // strtoll sets errno on overflow but does not clear it, so an old error would make a good
    // number fail.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(body.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < std::numeric_limits<int>::min() ||
        v > std::numeric_limits<int>::max())
      return false;
    prefs.SetInt(key, static_cast<int>(v));
    return true;
  }
  case 'f': {
    if (body.empty()) return false;
    char* end = nullptr;
    const float v = std::strtof(body.c_str(), &end);  // "%a" text, nan and inf included
    if (*end != '\0') return false;
    prefs.SetFloat(key, v);
    return true;
  }
  case 's': {
    std::string value;
    if (!Unescape(body, value)) return false;
    prefs.SetString(key, std::move(value));
    return true;
  }
  default:
    return false;
  }
}

}  // namespace

std::string JournalText(const eng::PrefValue* value) {
  if (!value) return "-";
  if (const int* i = std::get_if<int>(value)) return "i:" + std::to_string(*i);
  if (const float* f = std::get_if<float>(value)) {
    char text[48];
    std::snprintf(text, sizeof text, "f:%a", static_cast<double>(*f));  // exact, round trip
    return text;
  }
  return "s:" + Escape(std::get<std::string>(*value));
}

std::string JournalKey(const std::string& key) { return Escape(key); }

bool ParseSaveJournal(std::string_view json, SaveJournal& out, std::string* why) {
  out = {};
  // With exceptions off, malformed JSON gives a discarded value, which is not an object and fails
  // the next test.
  const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
  auto fail = [why](const char* text) {
    if (why) *why = text;
    return false;
  };
  if (!doc.is_object()) return fail("the journal is not a JSON object");
  const auto cleared = doc.find("cleared");
  if (cleared != doc.end() && !cleared->is_boolean()) return fail("\"cleared\" is not true or false");
  const auto entries = doc.find("entries");
  if (entries == doc.end() || !entries->is_array()) return fail("\"entries\" is not a list");
  // All entries are checked before any is copied, so on failure `out` stays empty.
  for (const nlohmann::json& entry : *entries) {
    if (!entry.is_array() || entry.size() != 2 || !entry[0].is_string() || !entry[1].is_string())
      return fail("an entry is not a [key, text] pair");
  }
  out.clearedAll = cleared != doc.end() && cleared->get<bool>();
  for (const nlohmann::json& entry : *entries)
    out.entries.emplace_back(entry[0].get<std::string>(), entry[1].get<std::string>());
  return true;
}

int ReplaySaveJournal(const SaveJournal& journal, eng::Prefs& prefs) {
  // The clearing has to come first, or it would wipe the entries replayed below.
  if (journal.clearedAll) prefs.DeleteAll();
  int applied = 0;
  std::string key;
  for (const auto& [name, text] : journal.entries) {
    if (Unescape(name, key) && ApplyText(prefs, key, text)) ++applied;
    else eng::Log::Warning("save journal: entry for \"{}\" cannot be read, skipped: {}", name.substr(0, 80), text.substr(0, 80));
  }
  // A journal that changed nothing causes no save. Deletions count as applied.
  if (journal.clearedAll || applied > 0) prefs.Save();
  return applied;
}

}  // namespace app
