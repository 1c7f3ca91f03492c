// Bounds on the progress texts the merges take in.
#include <string>

#include <gtest/gtest.h>

#include "account/merge/progress_json.h"

namespace pawvella::merge {
namespace {

// Depth 3 gives "[[[]]]". The brackets balance, so the nesting alone decides whether such a text
// is accepted; depth 0 gives the empty text, which is refused.
std::string nested_arrays(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(ProgressJson, RefusesWhatAMergeMustNotSee) {
  struct Row {
    const char* name;
    std::string text;
    bool accepted;
  };
  // The oversized row is a well-formed JSON string of kProgressMaxBytes letters plus two quotes,
  // so it is two bytes over the limit and has no other defect.
  const Row rows[] = {
      {"plain record", R"({"version":5,"stars":120.0})", true},
      {"nesting at the limit", nested_arrays(kProgressMaxDepth), true},
      {"nesting past the limit", nested_arrays(kProgressMaxDepth + 1), false},
      {"deep enough to break a recursive reader", nested_arrays(100000), false},
      {"larger than the size limit", "\"" + std::string(kProgressMaxBytes, 'a') + "\"", false},
      {"not JSON", "{\"a\":", false},
      {"empty text", "", false},
      {"duplicate keys", R"({"stars":1,"stars":900})", false},
      {"byte-order mark", "\xEF\xBB\xBF{}", false},
      {"invalid UTF-8 in a text", "{\"a\":\"\xFF\"}", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(parse_progress_json(row.text).has_value(), row.accepted);
  }
}

TEST(ProgressJson, DepthCheckMatchesTheParser) {
  const auto at_limit = parse_progress_json(nested_arrays(kProgressMaxDepth));
  ASSERT_TRUE(at_limit.has_value());
  EXPECT_TRUE(within_progress_depth(*at_limit));
  // One more array around the value makes it kProgressMaxDepth + 1 levels deep without a parse,
  // which checks the depth test on a value built in memory.
  EXPECT_FALSE(within_progress_depth(Json::array({*at_limit})));
  EXPECT_TRUE(within_progress_depth(Json(3)));
}

TEST(ProgressJson, DumpReplacesBrokenTextInsteadOfThrowing) {
  const Json value = {{"name", std::string("a\xFFz")}};
  std::string text;
  ASSERT_NO_THROW(text = dump_progress_json(value));
  // The single bad byte becomes U+FFFD, three bytes in UTF-8, and its neighbours stay as they
  // were.
  EXPECT_EQ(text, "{\"name\":\"a\xEF\xBF\xBDz\"}");
}

}  // namespace
}  // namespace pawvella::merge
