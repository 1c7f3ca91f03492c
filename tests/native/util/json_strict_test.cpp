/*
 * Checks a JSON reader that refuses input an ordinary parser would let through, such as repeated
 * keys or a byte-order mark, and that bounds depth, size and number of values. It answers with
 * either the parsed value or an error text, so the tests ask which one is held before they read
 * it. The limits have defaults, and a call can pass narrower ones. A second entry point differs in
 * keeping the keys in written order.
 */
#include "util/json_strict.h"

#include <gtest/gtest.h>

namespace pawvella {
namespace {

// Keys must be unique within one object only, so siblings may share a name. The nesting limit is
// inclusive: 64 open brackets pass and 70 are refused.
TEST(StrictJson, RefusesWhatRecordsMustNotContain) {
  struct Row {
    const char* name;
    std::string text;
    const char* error_part;  // null: accepted
  };
  const Row rows[] = {
      {"plain object", R"({"a":1,"b":[1,2,{"c":null}]})", nullptr},
      {"duplicate key", R"({"a":1,"a":2})", "duplicate key \"a\""},
      {"nested duplicate", R"({"a":{"x":1,"y":2,"x":3}})", "duplicate key \"x\""},
      {"same key in sibling objects", R"([{"a":1},{"a":2}])", nullptr},
      {"byte-order mark", "\xEF\xBB\xBF{}", "byte-order mark"},
      {"too deep", std::string(70, '[') + std::string(70, ']'), "nesting deeper than 64"},
      {"deep but allowed", std::string(64, '[') + std::string(64, ']'), nullptr},
      {"trailing garbage", R"({} x)", "parse error"},
      {"comment", "{/*c*/}", "parse error"},
      {"empty", "", "parse error"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto parsed = parse_json_strict(row.text);
    if (!row.error_part) {
      EXPECT_TRUE(std::holds_alternative<nlohmann::json>(parsed)) << std::get<std::string>(parsed);
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
      // Only a part is compared, because the parser's own messages carry more text around it.
      EXPECT_NE(std::get<std::string>(parsed).find(row.error_part), std::string::npos) << std::get<std::string>(parsed);
    }
  }
}

TEST(StrictJson, KeepsNumberKindsAndKeyOrder) {
  // The value of `u` is the largest 64-bit unsigned number, which neither a signed integer nor a
  // double could hold exactly.
  const auto parsed = parse_json_strict(R"({"i":120,"f":120.0,"u":18446744073709551615,"n":-5})");
  const auto& value = std::get<nlohmann::json>(parsed);
  EXPECT_TRUE(value["i"].is_number_integer());
  EXPECT_TRUE(value["f"].is_number_float());
  EXPECT_EQ(value["u"].get<uint64_t>(), 18446744073709551615ull);
  EXPECT_TRUE(value["n"].is_number_integer());
  // The plain json type sorts its keys and would write `a` first.
  const auto ordered = parse_ordered_json_strict(R"({"z":1,"a":2})");
  EXPECT_EQ(std::get<nlohmann::ordered_json>(ordered).dump(), R"({"z":1,"a":2})");
}

TEST(StrictJson, SizeLimit) {
  StrictJsonLimits limits;
  limits.max_bytes = 8;
  // The text is 12 bytes long, 4 above the limit.
  const auto parsed = parse_json_strict(R"({"a":"long"})", limits);
  ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
  EXPECT_EQ(std::get<std::string>(parsed), "larger than 8 bytes");
}

// Every value counts, containers and empty ones too: `[{},{}]` is three.
TEST(StrictJson, ValueBudget) {
  StrictJsonLimits limits;
  limits.max_values = 3;
  EXPECT_TRUE(std::holds_alternative<nlohmann::json>(parse_json_strict("[{},{}]", limits)));
  // Keys are not counted: the object and its two values make three.
  EXPECT_TRUE(std::holds_alternative<nlohmann::json>(parse_json_strict(R"({"a":1,"b":"x"})", limits)));
  // Each text holds four values. In the last one they are the object, the array, `true` and
  // `null`.
  for (const char* text : {"[{},{},{}]", "[1,2,3]", R"({"a":[true]," b":null})"}) {
    SCOPED_TRACE(text);
    const auto parsed = parse_json_strict(text, limits);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    EXPECT_EQ(std::get<std::string>(parsed), "more than 3 values");
  }
}

}  // namespace
}  // namespace pawvella
