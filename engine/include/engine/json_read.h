#pragma once
// Every JSON text the game reads goes through here: scene and template files, the build list,
// driver commands and any later document. The JSON library reports bad input by throwing
// (parse_error, out_of_range for "7E2222", type_error...); these functions never throw and turn
// every such failure into false and one message. The typed getters check the value's type and
// range, so a 1e300 in an int field is an error naming the field, never a wrapped number.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace eng {

/// Nesting deeper than this is refused before parsing: every later walk over the tree recurses.
inline constexpr int kMaxJsonDepth = 256;

/// A JSON file (a scene, a template) larger than this is refused.
inline constexpr std::size_t kMaxJsonFileBytes = 64u * 1024 * 1024;

/// Parses one JSON text; false and a message on any failure (bad text, a number out of range,
/// nesting deeper than kMaxJsonDepth, checked by a flat scan before the library's parser runs; a
/// key given twice in one object).
bool ParseJson(std::string_view text, nlohmann::json& out, std::string* error);
/// Text that came from outside as JSON: bytes that are not UTF-8 are replaced, never thrown on.
std::string DumpJson(const nlohmann::json& j);
/// Reads (a regular file of at most kMaxJsonFileBytes) and parses a file; messages start with
/// the file's name.
bool ReadJsonFile(const std::filesystem::path& path, nlohmann::json& out, std::string* error);

/// A whole number from lo to hi. Refuses fractions, floats too large for the type and numbers
/// outside the range, with a message naming the range ("expected a whole number from 0 to 31").
bool ReadJsonInt(const nlohmann::json& j, std::int64_t lo, std::int64_t hi, std::int64_t& out, std::string* error);
bool ReadJsonInt(const nlohmann::json& j, int lo, int hi, int& out, std::string* error);
/// A finite number from lo to hi (NaN never passes).
bool ReadJsonNumber(const nlohmann::json& j, double lo, double hi, double& out, std::string* error);
/// A finite number that fits a float.
bool ReadJsonFloat(const nlohmann::json& j, float& out, std::string* error);

/// Typed fields of one JSON object; every message names the field:
///   "\"n\": expected a whole number from 0 to 216000"
class JsonFields {
 public:
  explicit JsonFields(const nlohmann::json& object) : j_(object) {}

  bool IsObject() const { return j_.is_object(); }
  bool Has(const char* key) const { return j_.is_object() && j_.contains(key); }

  bool Int(const char* key, int lo, int hi, int& out, std::string* error) const;
  bool Int64(const char* key, std::int64_t lo, std::int64_t hi, std::int64_t& out, std::string* error) const;
  bool Number(const char* key, double lo, double hi, double& out, std::string* error) const;
  bool String(const char* key, std::string& out, std::string* error) const;
  bool Bool(const char* key, bool& out, std::string* error) const;

 private:
  const nlohmann::json* Field(const char* key, std::string* error) const;
  const nlohmann::json& j_;
};

}  // namespace eng
