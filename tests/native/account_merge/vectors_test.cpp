// Runs the shared progress vectors against the native merges and helpers.
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "account/merge/fishing_merge.h"
#include "account/merge/fishing_workshop.h"
#include "account/merge/merge_common.h"
#include "account/merge/progress_json.h"
#include "account/merge/restaurant_merge.h"
#include "account/merge/rhythm_merge.h"
#include "account/merge/shop_merge.h"

namespace pawvella::merge {
namespace {

using Runner = std::function<std::optional<Json>(const Json& args)>;

// Keeps two cases apart that arg merges: a missing key gives no value, while a key holding JSON
// null gives a value that is null. The merges treat an absent local copy through the optional, so
// the vectors can express both.
std::optional<Json> optional_arg(const Json& args, const char* key) {
  const auto it = args.find(key);
  return it == args.end() ? std::nullopt : std::optional<Json>(*it);
}

// Returns a reference into args, or to a shared null for a missing key, so the result must not be
// used after args is gone. A runner that then asks the null for text or a number gets an
// exception, and the test fails.
const Json& arg(const Json& args, const char* key) {
  // Static so that the returned reference stays valid after the call.
  static const Json kNull;
  const auto it = args.find(key);
  return it == args.end() ? kNull : *it;
}

std::vector<std::string> string_list(const Json& value) { return value.get<std::vector<std::string>>(); }

// Maps the "fn" name of a vector to an adapter that unpacks the named arguments and wraps the
// answer as JSON. It is built on first use. A function newly named in the vector files needs an
// entry, or run_vectors reports it as unknown.
const std::map<std::string, Runner>& runners() {
  static const std::map<std::string, Runner> table = {
      {"read_counter_field",
       [](const Json& a) { return Json(read_counter_field(arg(a, "object"), arg(a, "key").get<std::string>())); }},
      {"read_date_key",
       [](const Json& a) { return Json(read_date_key(arg(a, "object"), arg(a, "key").get<std::string>())); }},
      {"merge_daily_counter",
       [](const Json& a) {
         const DailyCounter c =
             merge_daily_counter(arg(a, "first"), arg(a, "second"), arg(a, "dateKey").get<std::string>(),
                                 arg(a, "countKey").get<std::string>(), arg(a, "cap").get<uint64_t>());
         return Json{{"date", c.date}, {"count", c.count}};
       }},
      {"pick_tied_preference",
       [](const Json& a) {
         return Json(pick_tied_preference(arg(a, "first").get<std::string>(), arg(a, "second").get<std::string>(),
                                          arg(a, "fallback").get<std::string>()));
       }},
      {"parse_chart_record_key",
       [](const Json& a) -> std::optional<Json> {
         const auto key = parse_chart_record_key(arg(a, "key").get<std::string>());
         // No value is how a runner says the function gave no answer; a case expects that with
         // expectNone, which differs from expecting JSON null.
         if (!key) return std::nullopt;
         return Json{{"trackId", key->track_id}, {"difficulty", key->difficulty}};
       }},
      {"best_dish_grade", [](const Json& a) { return Json(best_dish_grade(string_list(arg(a, "grades")))); }},
      {"count_fishing_discovered", [](const Json& a) { return Json(count_fishing_discovered(arg(a, "record"))); }},
      {"count_fishing_workshop_levels",
       [](const Json& a) { return Json(count_fishing_workshop_levels(arg(a, "record"))); }},
      {"count_restaurant_cleared_stages",
       [](const Json& a) { return Json(count_restaurant_cleared_stages(arg(a, "record"))); }},
      {"count_rhythm_cleared_charts",
       [](const Json& a) { return Json(count_rhythm_cleared_charts(arg(a, "record"))); }},
      {"sanitize_fishing_workshop", [](const Json& a) { return sanitize_fishing_workshop(arg(a, "workshop")); }},
      {"merge_fishing_state",
       [](const Json& a) { return merge_fishing_state(optional_arg(a, "local"), arg(a, "cloud")); }},
      {"merge_restaurant_state",
       [](const Json& a) { return merge_restaurant_state(optional_arg(a, "local"), arg(a, "cloud")); }},
      {"merge_rhythm_game_state",
       [](const Json& a) { return merge_rhythm_game_state(optional_arg(a, "local"), arg(a, "cloud")); }},
      {"merge_shop_state",
       [](const Json& a) {
         // Calls the variant that takes the time as an argument, so the expected result of a case
         // does not depend on when the test runs.
         return Json(merge_shop_state_at(optional_arg(a, "pushed"), optional_arg(a, "current"), arg(a, "cloud"),
                                         arg(a, "includeCosmetics").get<bool>(), arg(a, "nowMs").get<uint64_t>()));
       }},
      {"apply_pulled_cosmetics",
       [](const Json& a) {
         return Json(
             apply_pulled_cosmetics_at(optional_arg(a, "local"), arg(a, "pulled"), arg(a, "nowMs").get<uint64_t>()));
       }},
      {"shop_state_version",
       [](const Json& a) { return Json(shop_state_version(arg(a, "localVersion").get<uint64_t>(), arg(a, "cloud"))); }},
  };
  return table;
}

Json load_vectors(const std::string& file) {
  std::ifstream in(std::string(PAWVELLA_PROGRESS_FIXTURES) + "/" + file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  auto parsed = parse_progress_json(text.str());
  // Also catches a file that parses to something other than an object, because contains is false
  // for those.
  if (!parsed || !parsed->contains("cases")) {
    // ADD_FAILURE records the failure and goes on, which is needed in a function that returns a
    // value; the ASSERT macros need a void one. The empty array then stops run_vectors at its
    // first check.
    ADD_FAILURE() << "cannot read " << file;
    return Json::array();
  }
  return (*parsed)["cases"];
}

void run_vectors(const std::string& file) {
  const Json cases = load_vectors(file);
  // Without this, a file with an empty case list would pass having tested nothing.
  ASSERT_FALSE(cases.empty()) << file;
  for (const Json& row : cases) {
    const std::string name = row.value("name", "(unnamed)");
    SCOPED_TRACE(file + ": " + name);
    if (row.value("pageRule", "") == "differs") {
      EXPECT_TRUE(row.contains("pageNote")) << "a difference needs its note";
    }
    const auto runner = runners().find(row.value("fn", ""));
    if (runner == runners().end()) {
      ADD_FAILURE() << "unknown function " << row.value("fn", "");
      // An unknown function spoils only its own case, and the rest of the file still runs.
      continue;
    }
    const std::optional<Json> answer = runner->second(row.at("args"));
    if (row.value("expectNone", false)) {
      // The message is evaluated only when the check fails, which is when answer holds a value, so
      // the dereference is valid.
      EXPECT_FALSE(answer.has_value()) << answer->dump();
      continue;
    }
    // This ASSERT and the next one leave run_vectors, so the remaining cases of the file are not
    // run after such a failure.
    ASSERT_TRUE(row.contains("expect")) << "a case needs expect or expectNone";
    ASSERT_TRUE(answer.has_value());
    // JSON equality compares numbers by value, so 5 and 5.0 count as equal. The two dumps in the
    // message show how each number is actually stored.
    EXPECT_EQ(*answer, row.at("expect")) << "got      " << answer->dump() << "\nexpected " << row.at("expect").dump();
  }
}

// One test for each file, so a fatal failure in one set of vectors does not hide the results of
// the others.
TEST(ProgressVectors, Helpers) { run_vectors("helpers.json"); }
TEST(ProgressVectors, Fishing) { run_vectors("fishing.json"); }
TEST(ProgressVectors, Restaurant) { run_vectors("restaurant.json"); }
TEST(ProgressVectors, Rhythm) { run_vectors("rhythm.json"); }
TEST(ProgressVectors, Shop) { run_vectors("shop.json"); }

}  // namespace
}  // namespace pawvella::merge
