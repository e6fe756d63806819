/*
 * Parses JSON text and reads range-checked values out of it. ParseJson limits the nesting, tries a
 * single pass that stops at a repeated key, and on any trouble parses again just to word the
 * error. The value readers write their result only on success, and otherwise return false with a
 * message, so the error pointer must not be null. JsonFields puts the key in front of those
 * messages.
 */
#include "engine/json_read.h"

#include "engine/outside_file.h"

#include <fmt/format.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <set>
#include <vector>

namespace eng {

namespace {
/// The deepest nesting of arrays and objects, strings skipped; stops counting past `limit`.
int NestingDepth(std::string_view text, int limit) {
  // Brackets inside strings do not count: [{"a":"[["}] has depth 2.
  int depth = 0, deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped character too, so an escaped quote does not end the string.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '[' || c == '{') {
      // The condition also updates deepest. It returns at limit + 1, so a huge run of opening
      // brackets is not scanned to its end.
      if (++depth > deepest && (deepest = depth) > limit) return deepest;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // Stray closing brackets never take the depth below zero, where they would hide nesting that
      // follows.
      --depth;
    }
  }
  return deepest;
}

std::string Range(double lo, double hi) { return fmt::format("from {} to {}", lo, hi); }
std::string Range(std::int64_t lo, std::int64_t hi) { return fmt::format("from {} to {}", lo, hi); }

// Builds the tree as the library's own parser does and stops at the first key an object already
// holds, so the common text with no key twice is read in one pass without keeping its keys.
class TreeWithoutRepeats {
 public:
  using Json = nlohmann::json;
  explicit TreeWithoutRepeats(Json& root) : root_(root) {}

  bool null() { return Put(nullptr); }
  bool boolean(bool v) { return Put(v); }
  bool number_integer(Json::number_integer_t v) { return Put(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return Put(v); }
  bool number_float(Json::number_float_t v, const Json::string_t&) { return Put(v); }
  bool string(Json::string_t& v) { return Put(v); }
  bool binary(Json::binary_t& v) { return Put(Json::binary(v)); }
  // The new container is placed in its parent first, then its address is pushed. That address
  // stays good because a parent gains no elements while a child is open; only the innermost
  // container grows.
  bool start_object(std::size_t) { return open_.push_back(Put(Json::value_t::object)), true; }
  bool key(Json::string_t& k) {
    // A new key gets a null value at once, and slot_ points there until Put fills it. Each key
    // sets slot_ afresh, so nothing needs restoring after a nested object closes.
    auto [it, fresh] = open_.back()->get_ref<Json::object_t&>().try_emplace(k);
    slot_ = &it->second;
    return fresh;  // false stops the parse
  }
  bool end_object() { return open_.pop_back(), true; }
  bool start_array(std::size_t) { return open_.push_back(Put(Json::value_t::array)), true; }
  bool end_array() { return open_.pop_back(), true; }
  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& e) {
    throw e;  // what the library's own parser throws
  }

 private:
  template <class V>
  Json* Put(V&& v) {
    // With nothing open the value is the root itself; in an array it is appended; in an object it
    // goes to the slot of the last key. The returned address lets the start events push a
    // container.
    if (open_.empty()) return &(root_ = Json(std::forward<V>(v)));
    Json& parent = *open_.back();
    if (parent.is_array()) return &parent.get_ref<Json::array_t&>().emplace_back(std::forward<V>(v));
    *slot_ = Json(std::forward<V>(v));
    return slot_;
  }
  Json& root_;
  std::vector<Json*> open_;  // the objects and arrays being filled, innermost last
  Json* slot_ = nullptr;     // where the value after the last key goes
};

// The parse that keeps every key, to name the one given twice exactly as always.
bool ParseNamingRepeatedKey(std::string_view text, nlohmann::json& out, std::string* error) {
  // The keys of the open objects, innermost last; each object's are checked when it closes.
  std::vector<std::string> keys;
  // Where each open object's keys begin in keys. For {"a":{"b":1,"b":2}} the inner object starts
  // at 1 with keys a, b, b; when it closes, only the two b's are compared, and keys shrinks back
  // to a.
  std::vector<std::size_t> firstKey;
  std::string duplicate;
  const auto checkKeys = [&](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    if (event == Event::object_start) firstKey.push_back(keys.size());
    else if (event == Event::key && !firstKey.empty() && parsed.is_string())
      keys.push_back(parsed.get<std::string>());
    else if (event == Event::object_end && !firstKey.empty()) {
      const auto from = keys.begin() + std::ptrdiff_t(firstKey.back());
      std::sort(from, keys.end());
      // Sorting has put equal keys side by side. The first repeat found is kept, and as inner
      // objects close first, theirs is named before their parent's.
      if (const auto twice = std::adjacent_find(from, keys.end()); twice != keys.end() && duplicate.empty())
        duplicate = *twice;
      keys.erase(from, keys.end());
      firstKey.pop_back();
    }
    // True keeps the value in the tree; this callback only watches.
    return true;
  };
  try {
    out = nlohmann::json::parse(text.begin(), text.end(), checkKeys);
    if (!duplicate.empty()) {
      out = nullptr;
      *error = "the key \"" + duplicate + "\" is given twice in one object";
      return false;
    }
    return true;
  } catch (const nlohmann::json::parse_error& e) {
    // The library's text names the byte; drop its "[json.exception.parse_error.101] " prefix.
    std::string what = e.what();
    if (auto end = what.find("] "); what.rfind("[json.exception.", 0) == 0 && end != std::string::npos)
      what = what.substr(end + 2);
    *error = "not valid JSON: " + what;
  } catch (const nlohmann::json::out_of_range& e) {
    // "number overflow parsing '7E2222'"
    std::string what = e.what();
    if (auto end = what.find("] "); end != std::string::npos) what = what.substr(end + 2);
    *error = "number out of range: " + what;
  } catch (const std::exception& e) {
    *error = std::string("cannot read JSON: ") + e.what();
  }
  // Every caught error ends here, so no partly built tree is left in out.
  out = nullptr;
  return false;
}

}  // namespace

// On false, out is null and error says why. The depth is checked before either parse runs.
bool ParseJson(std::string_view text, nlohmann::json& out, std::string* error) {
  if (NestingDepth(text, kMaxJsonDepth) > kMaxJsonDepth) {
    out = nullptr;
    *error = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    return false;
  }
  // A key given twice in one object is refused: the library would keep the last silently, so
  // {"cmd":"step","cmd":"quit"} would quit. A text that has one is read again by the parse
  // that names it.
  try {
    // Built apart from out, which receives only a finished tree.
    nlohmann::json tree;
    TreeWithoutRepeats builder(tree);
    if (nlohmann::json::sax_parse(text.begin(), text.end(), &builder)) {
      out = std::move(tree);
      return true;
    }
  } catch (const std::exception&) {
    // Bad text: the parse below reports it in the library's words.
  }
  return ParseNamingRepeatedKey(text, out, error);
}

std::string DumpJson(const nlohmann::json& j) {
  // No indent gives one line. With replace, bytes that are not valid UTF-8 become the replacement
  // character instead of making dump throw.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool ReadJsonFile(const std::filesystem::path& path, nlohmann::json& out, std::string* error) {
  const std::string name = path.filename().string();
  std::string text, err;
  // A file that cannot be read leaves out untouched, while bad JSON sets it to null. Messages
  // carry the file name without its folder.
  if (!ReadOutsideFile(path, kMaxJsonFileBytes, text, &err)) {
    *error = name + ": " + err;
    return false;
  }
  if (!ParseJson(text, out, &err)) {
    *error = name + ": " + err;
    return false;
  }
  return true;
}

bool ReadJsonInt(const nlohmann::json& j, std::int64_t lo, std::int64_t hi, std::int64_t& out, std::string* error) {
  auto fail = [&] {
    *error = "expected a whole number " + Range(lo, hi);
    return false;
  };
  auto outOfRange = [&] {
    *error = "out of range: expected a whole number " + Range(lo, hi);
    return false;
  };
  // Must come before the integer check, which is true for unsigned values as well.
  if (j.is_number_unsigned()) {
    const std::uint64_t u = j.get<std::uint64_t>();
    // A negative hi is ruled out first: cast to unsigned, -1 would become the largest value and
    // let every number pass. Once u is at most hi, its cast to signed cannot overflow.
    if (hi < 0 || u > std::uint64_t(hi) || std::int64_t(u) < lo) return outOfRange();
    out = std::int64_t(u);
    return true;
  }
  if (j.is_number_integer()) {
    const std::int64_t v = j.get<std::int64_t>();
    if (v < lo || v > hi) return outOfRange();
    out = v;
    return true;
  }
  if (j.is_number_float()) {
    // 3.0 and 1e3 are whole numbers; anything beyond the 64-bit range is refused before the cast.
    const double d = j.get<double>();
    if (!std::isfinite(d) || d != std::floor(d)) return fail();
    // The upper test is >= because 2^63 itself does not fit, while -2^63 does.
    if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) return outOfRange();
    const auto v = std::int64_t(d);
    if (v < lo || v > hi) return outOfRange();
    out = v;
    return true;
  }
  return fail();
}

bool ReadJsonInt(const nlohmann::json& j, int lo, int hi, int& out, std::string* error) {
  std::int64_t v = 0;
  if (!ReadJsonInt(j, std::int64_t(lo), std::int64_t(hi), v, error)) return false;
  // Loses nothing, as v lies between two int bounds.
  out = int(v);
  return true;
}

bool ReadJsonNumber(const nlohmann::json& j, double lo, double hi, double& out, std::string* error) {
  // Anything but a number becomes NaN, which fails the range test, so one message serves both
  // cases. Both ends are included.
  const double d = j.is_number() ? j.get<double>() : NAN;
  if (!(d >= lo && d <= hi)) {  // also false for NaN
    *error = "expected a number " + Range(lo, hi);
    return false;
  }
  out = d;
  return true;
}

bool ReadJsonFloat(const nlohmann::json& j, float& out, std::string* error) {
  double d = 0;
  if (!j.is_number() || !std::isfinite(d = j.get<double>())) {
    *error = "expected a number";
    return false;
  }
  // A finite double such as 1e39 is still too large for a float, so it is refused before the cast.
  if (std::fabs(d) > double(FLT_MAX)) {
    *error = "number out of range";
    return false;
  }
  out = float(d);
  return true;
}

// Fails in two ways, and callers ask is_object() again to tell them apart: only a missing key gets
// the expected kind added, as in "count": missing: expected a whole number from 0 to 9.
const nlohmann::json* JsonFields::Field(const char* key, std::string* error) const {
  if (!j_.is_object()) {
    *error = "expected a JSON object";
    return nullptr;
  }
  auto it = j_.find(key);
  if (it == j_.end()) {
    *error = std::string("\"") + key + "\": missing";
    return nullptr;
  }
  return &*it;
}

bool JsonFields::Int(const char* key, int lo, int hi, int& out, std::string* error) const {
  std::int64_t v = 0;
  if (!Int64(key, lo, hi, v, error)) return false;
  out = int(v);
  return true;
}

bool JsonFields::Int64(const char* key, std::int64_t lo, std::int64_t hi, std::int64_t& out, std::string* error) const {
  const nlohmann::json* f = Field(key, error);
  if (!f) {
    if (j_.is_object()) *error += ": expected a whole number " + Range(lo, hi);
    return false;
  }
  std::string e;
  if (!ReadJsonInt(*f, lo, hi, out, &e)) return *error = std::string("\"") + key + "\": " + e, false;
  return true;
}

bool JsonFields::Number(const char* key, double lo, double hi, double& out, std::string* error) const {
  const nlohmann::json* f = Field(key, error);
  if (!f) {
    if (j_.is_object()) *error += ": expected a number " + Range(lo, hi);
    return false;
  }
  std::string e;
  if (!ReadJsonNumber(*f, lo, hi, out, &e)) return *error = std::string("\"") + key + "\": " + e, false;
  return true;
}

bool JsonFields::String(const char* key, std::string& out, std::string* error) const {
  const nlohmann::json* f = Field(key, error);
  if (!f) {
    if (j_.is_object()) *error += ": expected a text";
    return false;
  }
  // Nothing is converted: the number 5 is refused, not read as "5".
  if (!f->is_string()) return *error = std::string("\"") + key + "\": expected a text", false;
  out = f->get<std::string>();
  return true;
}

bool JsonFields::Bool(const char* key, bool& out, std::string* error) const {
  const nlohmann::json* f = Field(key, error);
  if (!f) {
    if (j_.is_object()) *error += ": expected true or false";
    return false;
  }
  // Likewise strict: 0, 1 and "true" are refused.
  if (!f->is_boolean()) return *error = std::string("\"") + key + "\": expected true or false", false;
  out = f->get<bool>();
  return true;
}

}  // namespace eng
