// The one JSON reader: no input makes it throw, and typed fields refuse what does not fit.
#include "engine/json_read.h"

#include <gmock/gmock.h>

#include <unistd.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using ::testing::HasSubstr;
using nlohmann::json;

TEST(JsonRead, EveryKindOfBadTextIsAnErrorNotAThrow) {
  // Balanced brackets, so the nesting depth is the only reason to refuse this text.
  const std::string deep = std::string(300, '[') + std::string(300, ']');
  // The texts are std::string because one row contains a NUL. Its length of 7 is given explicitly;
  // read as a C string it would end after five characters.
  const std::pair<std::string, const char*> cases[] = {
      {"7E2222", "number out of range"},                 // the library throws out_of_range here
      {"-7E2222", "number out of range"},
      {R"({"layer": 5e400})", "number out of range"},
      {R"({"a": 1,)", "not valid JSON"},                  // parse_error
      {"", "not valid JSON"},
      {"\"\xff\xfe\"", "not valid JSON"},                 // bad UTF-8 inside a string
      {std::string("{\"a\":\0}", 7), "not valid JSON"},  // a NUL byte
      {deep, "nested deeper than 256"},
  };
  for (const auto& [text, fragment] : cases) {
    SCOPED_TRACE(text.substr(0, 40));
    // Starts as a number so that the null check below proves a failed parse clears the output.
    json out = 5;
    std::string error;
    EXPECT_FALSE(eng::ParseJson(text, out, &error));
    EXPECT_THAT(error, HasSubstr(fragment));
    EXPECT_TRUE(out.is_null());
  }
  // Nesting up to the limit, and brackets inside strings, are fine.
  const std::string atLimit = std::string(256, '[') + std::string(256, ']');
  json out;
  std::string error;
  EXPECT_TRUE(eng::ParseJson(atLimit, out, &error)) << error;
  // The thousand brackets sit inside one string, followed by an escaped quote and the real closing
  // quote. Only the outer array counts towards the depth, so this passes although 1000 is far over
  // 256.
  EXPECT_TRUE(eng::ParseJson("[\"" + std::string(1000, '[') + "\\\"\"]", out, &error)) << error;
  // Both values lie near the ends of what a double can hold: a very large one and the smallest
  // subnormal. Neither may be mistaken for a number out of range.
  EXPECT_TRUE(eng::ParseJson(R"({"n": 1e308, "m": -4.9e-324})", out, &error)) << error;
}

TEST(JsonRead, TreesAreTheLibrarysAndAKeyGivenTwiceIsNamed) {
  // Every kind of value, nested both ways, reads as the library's own parser reads it.
  const std::string text = R"({"name": "shelf", "n": -3, "big": 18446744073709551615, "f": 2.5e-3, "on": true,
      "off": false, "none": null, "s": "a\"b\u00e9", "list": [1, [2, {"k": [], "m": {}}], {"deep": [null]}],
      "empty": {}, "z": [[], [[]]]})";
  json out;
  std::string error;
  ASSERT_TRUE(eng::ParseJson(text, out, &error)) << error;
  EXPECT_EQ(out, json::parse(text));
  EXPECT_TRUE(out["big"].is_number_unsigned());
  EXPECT_TRUE(out["n"].is_number_integer());
  ASSERT_TRUE(eng::ParseJson("[7]", out, &error)) << error;
  EXPECT_EQ(out, json::parse("[7]"));
  ASSERT_TRUE(eng::ParseJson("\"top\"", out, &error)) << error;
  EXPECT_EQ(out, "top");

  const std::pair<const char*, const char*> twice[] = {
      {R"({"a": 1, "a": 2})", R"(the key "a" is given twice in one object)"},
      {R"({"x": {"b": 1, "c": [{"b": 0}], "b": 2}})", R"(the key "b" is given twice in one object)"},
      // The first object to close with a repeat is named, and in it the first key in order.
      {R"({"z": 1, "z": 2, "y": {"q": 1, "r": 0, "r": 1, "q": 2}})", R"(the key "q" is given twice in one object)"},
      // Bad text after the repeat is reported as bad text.
      {R"({"a": 1, "a": 2, )", "not valid JSON"},
  };
  for (const auto& [bad, message] : twice) {
    SCOPED_TRACE(bad);
    out = 5;
    EXPECT_FALSE(eng::ParseJson(bad, out, &error));
    EXPECT_THAT(error, HasSubstr(message));
    EXPECT_TRUE(out.is_null());
  }
}

TEST(JsonRead, FileErrorsNameTheFile) {
  // The process id keeps test processes running at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("json-read-" + std::to_string(::getpid()));
  // Creates the parent directory as well, which the file written next needs. The folder has a
  // .json name so that only its being a directory makes the read fail.
  std::filesystem::create_directories(dir / "folder.json");
  // The temporary stream closes at the end of the statement, so the text is on disk before it is
  // read back.
  std::ofstream(dir / "big.json") << R"({"layer": 5e400})";
  json out;
  std::string error;
  EXPECT_FALSE(eng::ReadJsonFile(dir / "big.json", out, &error));
  EXPECT_THAT(error, HasSubstr("big.json: number out of range"));
  EXPECT_FALSE(eng::ReadJsonFile(dir / "missing.json", out, &error));
  EXPECT_THAT(error, HasSubstr("missing.json: cannot open"));
  // Whether a directory fails on opening or on reading depends on the platform, so the expected
  // text stops at "cannot".
  EXPECT_FALSE(eng::ReadJsonFile(dir / "folder.json", out, &error));
  EXPECT_THAT(error, HasSubstr("folder.json: cannot"));
  std::filesystem::remove_all(dir);
}

// Two kinds of refusal are told apart. A whole number outside the limits, such as -1, says "out of
// range"; a value that is not whole, such as 1.5, or not a number goes straight from the field
// name to what was expected.
TEST(JsonRead, IntFieldsTakeWholeNumbersInTheirRangeOnly) {
  struct Case {
    const char* value;  // the JSON text of field "n", read as a whole number from 0 to 216000
    bool ok;
    const char* fragment;
  } cases[] = {
      {"0", true, ""},
      {"216000", true, ""},
      {"3.0", true, ""},  // a whole number written as a float
      {"1e3", true, ""},
      {"-1", false, "out of range: expected a whole number from 0 to 216000"},
      {"216001", false, "out of range"},
      {"1.5", false, "\"n\": expected a whole number from 0 to 216000"},
      {"1e300", false, "out of range"},
      {"9223372036854775807", false, "out of range"},
      {"9223372036854775808", false, "out of range"},   // unsigned 64-bit
      {"18446744073709551616", false, "out of range"},  // past 64 bits: a float
      {"-9223372036854775809", false, "out of range"},
      {"\"12\"", false, "\"n\": expected a whole number"},
      {"true", false, "expected a whole number"},
      {"null", false, "expected a whole number"},
      {"[1]", false, "expected a whole number"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value);
    json doc;
    std::string error;
    // Every row is valid JSON, so any refusal further down comes from Int and not from the parser.
    ASSERT_TRUE(eng::ParseJson(std::string(R"({"n": )") + k.value + "}", doc, &error)) << error;
    // Outside the allowed 0 to 216000, so an unwanted write would show.
    int n = -7;
    EXPECT_EQ(eng::JsonFields(doc).Int("n", 0, 216000, n, &error), k.ok) << error;
    if (k.ok) {
      // Reading through double gives one comparison for every spelling: 1e3 and 3.0 must arrive as
      // 1000 and 3.
      EXPECT_EQ(n, int(doc["n"].get<double>()));
    } else {
      EXPECT_THAT(error, HasSubstr(k.fragment));
      EXPECT_EQ(n, -7) << "a refused value is not written";
    }
  }
  // The int32 limits themselves, and a missing field.
  json doc = {{"a", 2147483647}, {"b", -2147483648LL}, {"c", 2147483648LL}};
  std::string error;
  int v = 0;
  EXPECT_TRUE(eng::JsonFields(doc).Int("a", INT_MIN, INT_MAX, v, &error));
  EXPECT_EQ(v, INT_MAX);
  EXPECT_TRUE(eng::JsonFields(doc).Int("b", INT_MIN, INT_MAX, v, &error));
  EXPECT_EQ(v, INT_MIN);
  // One more than INT_MAX; it must be refused, not wrapped to a negative number.
  EXPECT_FALSE(eng::JsonFields(doc).Int("c", INT_MIN, INT_MAX, v, &error));
  EXPECT_THAT(error, HasSubstr("\"c\": out of range: expected a whole number from -2147483648 to 2147483647"));
  // The document has no "d". A missing field is an error and does not read as 0.
  EXPECT_FALSE(eng::JsonFields(doc).Int("d", 0, 1, v, &error));
  EXPECT_THAT(error, HasSubstr("\"d\": missing"));
}

TEST(JsonRead, NumberAndFloatFieldsRefuseNaNInfinityAndWhatDoesNotFit) {
  // Values a document built in code can hold, though no parsed text can.
  json doc = {{"nan", NAN}, {"inf", INFINITY}, {"big", 1e300}, {"ok", 2.5}, {"top", 3600}, {"text", "1"}};
  std::string error;
  double d = 0;
  // The string "1" is not converted to a number, and 1e300 is finite but above 3600. Number words
  // all four refusals the same way.
  for (const char* key : {"nan", "inf", "big", "text"}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(eng::JsonFields(doc).Number(key, 0, 3600, d, &error));
    EXPECT_THAT(error, HasSubstr(std::string("\"") + key + "\": expected a number from 0 to 3600"));
  }
  EXPECT_TRUE(eng::JsonFields(doc).Number("ok", 0, 3600, d, &error));
  EXPECT_EQ(d, 2.5);
  // The upper limit is included, and a value stored as an integer is accepted as a number.
  EXPECT_TRUE(eng::JsonFields(doc).Number("top", 0, 3600, d, &error));

  float f = 1;
  // 1e300 fits a double but not a float, whose largest value is about 3.4028e38.
  EXPECT_FALSE(eng::ReadJsonFloat(doc["big"], f, &error));
  EXPECT_THAT(error, HasSubstr("out of range"));
  EXPECT_FALSE(eng::ReadJsonFloat(doc["nan"], f, &error));
  EXPECT_FALSE(eng::ReadJsonFloat(doc["text"], f, &error));
  EXPECT_EQ(f, 1) << "a refused value is not written";
  // Just below the float maximum, so it is accepted. This call overwrites f, so it has to follow
  // the check that f is still 1.
  EXPECT_TRUE(eng::ReadJsonFloat(json(3.4e38), f, &error));
}

}  // namespace
