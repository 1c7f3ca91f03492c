// The leaderboards over HTTPS: every board type, weekly rules and reset, ties, privacy and refused entries.
#include <gtest/gtest.h>

#include <fstream>

#include "db_peek.h"
#include "market_helpers.h"

namespace pawvella::testing {
namespace {

// The extra fields are written last, so they replace the defaults as well as add to them. That is
// how tests send a score of -1 or 1.5, which the unsigned parameter could not carry.
Json entry(const std::string& game, const std::string& board, uint64_t score, Json extra = Json::object()) {
  Json e{{"game", game}, {"board", board}, {"score", score}, {"title_label", "钓鱼达人"}, {"meta", {{"k", 1}}}};
  for (auto& [k, v] : extra.items()) e[k] = v;
  return e;
}
// Callers wrap entries in braces, which the JSON library turns into an array. Weekly is off unless
// asked for, so most submits here touch the all-time board alone.
Json payload(Json entries, bool weekly = false) {
  return Json{{"pet_species", "corgi"}, {"include_weekly", weekly}, {"entries", std::move(entries)}};
}

// Runs on every reply fetched through top(), so a change to the reply's shape fails nearly every
// test here and not just one.
void expect_board(const Json& body) {
  expect_record(body,
                {{"ok", Kind::kBool, true},
                 {"authenticated", Kind::kBool, true},
                 {"board_key", Kind::kString, true},
                 {"period", Kind::kString, true},
                 {"period_key", Kind::kString, true},
                 {"next_reset_at", Kind::kU64OrNull, true},
                 {"total_players", Kind::kU64, true},
                 {"entries", Kind::kArray, true},
                 {"me", Kind::kObjectOrNull, true}},
                "board");
  for (const Json& row : body.value("entries", Json::array())) {
    expect_record(row,
                  {{"rank", Kind::kU64, true},
                   {"display_name", Kind::kString, true},
                   {"avatar_color", Kind::kString, true},
                   {"pet_species", Kind::kString, true},
                   {"title_label", Kind::kString, true},
                   {"score", Kind::kU64, true},
                   {"meta", Kind::kObjectOrNull, true},
                   {"is_me", Kind::kBool, true}},
                  "row");
  }
  // Although the board's record lets "me" be null, it is checked as a full record here, so
  // signed-out replies must carry it too, with a null rank.
  expect_record(body["me"],
                {{"authenticated", Kind::kBool, true},
                 {"opt_out", Kind::kBool, true},
                 {"display_name", Kind::kString, true},
                 {"avatar_color", Kind::kString, true},
                 {"rank", Kind::kU64OrNull, true},
                 {"score", Kind::kU64, true},
                 {"meta", Kind::kObjectOrNull, true},
                 {"pet_species", Kind::kString, true},
                 {"title_label", Kind::kString, true}},
                "me");
}

// The boards' ceilings as the page tests work them out of the games (tests/fixtures/leaderboard).
const Json& ceilings() {
  // The static is filled once, on the first call, and shared by later ones. A file that cannot be
  // read gives a discarded value and no exception, so callers must check is_object before using
  // it.
  static const Json fixture = [] {
    const char* root = std::getenv("PAWVELLA_SOURCE_DIR");
    std::ifstream file(std::string(root ? root : ".") + "/tests/fixtures/leaderboard/score_ceilings.json");
    return Json::parse(file, nullptr, false);
  }();
  return fixture;
}
// Iterating a JSON object yields its values, so this works on the rhythm_charts object as well as
// on the restaurant_stages array.
uint64_t sum_of(const Json& values) {
  uint64_t sum = 0;
  for (const Json& v : values) sum += v.get<uint64_t>();
  return sum;
}

// GoogleTest builds a new fixture for each test, so each starts with its own directory, server and
// three signed-in players. The order of the members matters: server_ is built from dir_.path(), so
// dir_ has to come first, and it is destroyed after the server.
class Leaderboard : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      tokens_.push_back(sign_in(server_, "p" + std::to_string(i) + "@example.com", i + 1));
      // A fatal failure in SetUp keeps the test body from running, so the bodies may index tokens_
      // from 0 to 2 unchecked.
      ASSERT_FALSE(tokens_.back().empty());
    }
  }
  HttpReply submit(int who, const Json& body) {
    return server_.send_json("POST", "/v1/leaderboard/submit", body, tokens_[who]);
  }
  // The status is checked with EXPECT because the ASSERT macros return without a value and so
  // cannot be used in a function that returns Json. Requests meant to fail go through server_.send
  // instead. An empty token reads the board signed out.
  Json top(const std::string& query, const std::string& token = {}) {
    const HttpReply r = server_.send("GET", "/v1/leaderboard/top?" + query, {}, token);
    EXPECT_EQ(r.status, 200) << query << " " << r.raw;
    expect_board(r.body);
    return r.body;
  }
  // Keeps the order of the rows, so comparing the result also checks the ranking.
  std::vector<uint64_t> scores(const Json& board) {
    std::vector<uint64_t> out;
    for (const Json& row : board["entries"]) out.push_back(row["score"]);
    return out;
  }

  TempDir dir_;
  ServerProcess server_{dir_.path(), quick_codes()};
  std::vector<std::string> tokens_;
};

TEST_F(Leaderboard, EveryBoardKeepsItsBestAndRanksIt) {
  // One submit covers the six kinds of board. The endless entry also describes the run just
  // played, and the chart entry needs a track and a difficulty to name its board.
  const Json all = Json::array({entry("fishing", "collection", 55), entry("fishing", "manual_catches", 7),
                                entry("restaurant", "endless", 12, {{"run_score", 12}, {"run_combo", 3}}),
                                entry("restaurant", "campaign", 900), entry("rhythm", "overall", 5000),
                                entry("rhythm", "chart", 4000, {{"track", "neon_alley"}, {"difficulty", "fever"}})});
  const HttpReply first = submit(0, payload(all));
  ASSERT_EQ(first.status, 200) << first.raw;
  EXPECT_EQ(first.body, (Json{{"ok", true}, {"accepted", 6}}));
  // A lower score later never replaces the best.
  ASSERT_EQ(submit(0, payload({entry("fishing", "collection", 20)})).status, 200);
  // A second player above the first gives the ranking below something to order: 80, then 55. Had
  // the 20 replaced the best, the second row would show it.
  ASSERT_EQ(submit(1, payload({entry("fishing", "collection", 80)})).status, 200);

  struct Row {
    std::string query;
    std::string key;
  };
  const std::vector<Row> rows = {
      {"game=fishing&board=collection", "fishing:collection"},
      {"game=Fishing&board=manual_catches", "fishing:manual_catches"},
      {"game=restaurant&board=endless", "restaurant:endless"},
      {"game=restaurant&board=campaign", "restaurant:campaign"},
      {"game=rhythm&board=overall", "rhythm:overall"},
      {"game=rhythm&board=chart&track=Neon_Alley&difficulty=FEVER", "rhythm:chart:neon_alley:fever"},
  };
  // Some queries mix upper and lower case while the expected keys are lowercase, so the lookup
  // must normalise names as submitting does.
  for (const Row& row : rows) {
    const Json board = top(row.query + "&period=all&limit=50", tokens_[0]);
    EXPECT_EQ(board["board_key"], row.key);
    EXPECT_EQ(board["period_key"], "all");
    EXPECT_TRUE(board["next_reset_at"].is_null());
    EXPECT_TRUE(board["authenticated"]);
    ASSERT_FALSE(board["entries"].empty()) << row.key;
    EXPECT_EQ(board["entries"][0]["pet_species"], "corgi");
  }
  // No period is given here, and the submits above were not weekly, so these rows come from the
  // all-time board.
  const Json collection = top("game=fishing&board=collection", tokens_[0]);
  EXPECT_EQ(scores(collection), (std::vector<uint64_t>{80, 55}));
  EXPECT_EQ(collection["total_players"], 2);
  EXPECT_EQ(collection["entries"][1]["is_me"], true);
  EXPECT_EQ(collection["entries"][1]["meta"], (Json{{"k", 1}}));
  EXPECT_EQ(collection["me"]["rank"], 2);
  EXPECT_EQ(collection["me"]["score"], 55);
  EXPECT_EQ(collection["me"]["title_label"], "钓鱼达人");
  // Signed out, or with a token that is no session: the board, not a 401.
  for (const std::string token : {"", "made-up"}) {
    const Json out = top("game=fishing&board=collection", token);
    EXPECT_FALSE(out["authenticated"]);
    EXPECT_FALSE(out["me"]["authenticated"]);
    EXPECT_TRUE(out["me"]["rank"].is_null());
  }
  // Two players are on this board, so a single row shows that a limit of 0 is raised to 1, neither
  // refused nor taken as no limit.
  EXPECT_EQ(scores(top("game=fishing&board=collection&limit=0")).size(), 1u);
  // An unknown board, difficulty or track, a chart without its track and a game name with a dot
  // are refused with 422, not answered with an empty board.
  for (const char* bad : {"game=fishing&board=whales", "game=rhythm&board=chart&track=neon_alley&difficulty=hard",
                          "game=rhythm&board=chart&track=sunrise&difficulty=fever",
                          "game=rhythm&board=chart&difficulty=fever", "game=fish.ing&board=collection"}) {
    EXPECT_EQ(server_.send("GET", std::string("/v1/leaderboard/top?") + bad, {}, {}).status, 422) << bad;
  }
}

TEST_F(Leaderboard, WeeklyBoardsFollowTheirRulesAndResetOnMonday) {
  // The total is the player's all-time count, while weekly_delta is what this submit adds to the
  // week. The two are stored apart, which the end of the test relies on.
  const auto catches = [](uint64_t total, uint64_t delta) {
    return payload({entry("fishing", "manual_catches", total, {{"weekly_delta", delta}, {"weekly_legendary_delta", 0}})},
                   true);
  };
  ASSERT_EQ(submit(0, catches(40, 1)).status, 200);
  // The same body resent within seconds counts once.
  ASSERT_EQ(submit(0, catches(40, 1)).status, 200);
  // The total moves to 41, so this body differs from the last one and counts as a new submit even
  // though its delta is the same.
  ASSERT_EQ(submit(0, catches(41, 1)).status, 200);
  // Without include_weekly (a backfill) nothing is added to the week.
  ASSERT_EQ(submit(0, payload({entry("fishing", "manual_catches", 41, {{"weekly_delta", 5}})})).status, 200);
  // An endless week keeps the best run and does not add runs up: 30 and then 12 leave 30, not 42.
  const auto endless = [](uint64_t best, uint64_t run) {
    return payload({entry("restaurant", "endless", best, {{"run_score", run}, {"run_combo", 2}})}, true);
  };
  ASSERT_EQ(submit(1, endless(30, 30)).status, 200);
  ASSERT_EQ(submit(1, endless(30, 12)).status, 200);

  const Json week = top("game=fishing&board=manual_catches&period=WEEKLY", tokens_[0]);
  EXPECT_EQ(week["period"], "weekly");
  // The four submits add 1, 0 for the resend, 1, and 0 for the one without include_weekly, which
  // makes 2. Counting the resend would give 3, and counting the backfill 7.
  EXPECT_EQ(scores(week), (std::vector<uint64_t>{2}));
  const std::string key = week["period_key"];
  // A key such as "2026-W53" has four digits for the year, "-W" and two for the week.
  EXPECT_EQ(key.size(), 8u);
  EXPECT_EQ(key.substr(4, 2), "-W");
  const uint64_t reset = week["next_reset_at"];
  // The clock is read after the reply, so the upper bound below holds even for a reply made in the
  // first second of a week, when the reset is a full seven days off.
  const auto now = static_cast<uint64_t>(std::time(nullptr));
  EXPECT_GT(reset, now);
  EXPECT_LE(reset, now + 7 * 86'400);
  // The Unix epoch fell on a Thursday, so Mondays lie 4 days into each 7-day block. For
  // 1798387200, adding 8 hours gives 1798416000, which is day 20815, and 20815 mod 7 is 4.
  EXPECT_EQ((reset + 8 * 3600) % (7 * 86'400), 4 * 86'400u) << "not a Monday 00:00 in UTC+8";
  EXPECT_EQ(scores(top("game=fishing&board=manual_catches&period=all")), (std::vector<uint64_t>{41}));
  EXPECT_EQ(scores(top("game=restaurant&board=endless&period=weekly")), (std::vector<uint64_t>{30}));

  // Last week's rows are not this week's board.
  db_rows(server_.database(), "UPDATE lb_entries SET period_key = '2000-W01' WHERE period_key <> 'all'");
  // Moving the stored weekly rows to an old key stands in for a week going by without touching the
  // clock. The server asks for the current week's key, finds nothing, and the player has no rank.
  const Json fresh = top("game=fishing&board=manual_catches&period=weekly", tokens_[0]);
  EXPECT_EQ(fresh["entries"], Json::array());
  EXPECT_EQ(fresh["total_players"], 0);
  EXPECT_TRUE(fresh["me"]["rank"].is_null());
}

TEST_F(Leaderboard, TiesGoToTheEarlierScoreAndEndlessTiesToTheCombo) {
  ASSERT_EQ(submit(1, payload({entry("fishing", "collection", 50)})).status, 200);
  // Both submits could land in the same second and tie on time as well. Moving the first player's
  // row 100 seconds back makes it clearly the earlier one.
  db_rows(server_.database(), "UPDATE lb_entries SET achieved_at = achieved_at - 100");
  ASSERT_EQ(submit(0, payload({entry("fishing", "collection", 50)})).status, 200);
  const Json board = top("game=fishing&board=collection", tokens_[0]);
  EXPECT_EQ(board["entries"][0]["is_me"], false);
  EXPECT_EQ(board["me"]["rank"], 2);

  // The run fields are 0 and only meta.maxCombo differs, so the combo alone can separate two
  // scores of 20.
  const auto endless = [](uint64_t combo) {
    return payload({entry("restaurant", "endless", 20, {{"run_score", 0}, {"run_combo", 0}, {"meta", {{"maxCombo", combo}}}})});
  };
  ASSERT_EQ(submit(1, endless(4)).status, 200);
  // The player with combo 9 submits second and still ranks first, so the combo is compared before
  // the time. By time alone the rank would be 2.
  ASSERT_EQ(submit(0, endless(9)).status, 200);
  EXPECT_EQ(top("game=restaurant&board=endless", tokens_[0])["me"]["rank"], 1);
}

TEST_F(Leaderboard, OptedOutPlayersLeaveTheBoard) {
  ASSERT_EQ(submit(0, payload({entry("fishing", "collection", 90)})).status, 200);
  ASSERT_EQ(submit(1, payload({entry("fishing", "collection", 10)})).status, 200);
  const HttpReply hide = server_.send_json("PATCH", "/v1/leaderboard/privacy", {{"opt_out", true}}, tokens_[0]);
  ASSERT_EQ(hide.status, 200);
  expect_simple_ok(hide.body);
  // The hidden row is left out of the count and the ranking as well as the list, so the player
  // with 10 moves up to rank 1 of 1.
  const Json seen_by_other = top("game=fishing&board=collection", tokens_[1]);
  EXPECT_EQ(scores(seen_by_other), (std::vector<uint64_t>{10}));
  EXPECT_EQ(seen_by_other["total_players"], 1);
  EXPECT_EQ(seen_by_other["me"]["rank"], 1);
  // The hidden player still sees their own score but gets no rank.
  const Json mine = top("game=fishing&board=collection", tokens_[0]);
  EXPECT_TRUE(mine["me"]["opt_out"]);
  EXPECT_TRUE(mine["me"]["rank"].is_null());
  EXPECT_EQ(mine["me"]["score"], 90);
  // Opting back in restores the rank with no new submit, so hiding must not delete the score.
  ASSERT_EQ(server_.send_json("PATCH", "/v1/leaderboard/privacy", {{"opt_out", false}}, tokens_[0]).status, 200);
  EXPECT_EQ(top("game=fishing&board=collection", tokens_[0])["me"]["rank"], 1);
  // The flag must be a JSON boolean: the number 1 is refused and not read as true.
  EXPECT_EQ(server_.send_json("PATCH", "/v1/leaderboard/privacy", {{"opt_out", 1}}, tokens_[0]).status, 422);
  EXPECT_EQ(server_.send_json("PATCH", "/v1/leaderboard/privacy", {{"opt_out", true}}, "").status, 401);
}

TEST_F(Leaderboard, RefusedSubmitsStoreNothing) {
  Json many = Json::array();
  // Each entry here would be valid alone, so it is the list that gets the submit refused.
  for (int i = 0; i < 31; ++i) many.push_back(entry("fishing", "collection", 1));
  Json big_meta = entry("fishing", "collection", 1);
  big_meta["meta"] = {{"pad", std::string(1100, 'x')}};
  struct Row {
    const char* name;
    Json body;
  };
  // In the other rows one field is out of bounds while the rest keep the defaults from entry().
  // The last row pairs a valid entry with a chart that names no track, to show that one bad entry
  // refuses the whole submit.
  const std::vector<Row> rows = {
      {"no entries", payload(Json::array())},
      {"31 entries", payload(many)},
      {"unknown board", payload({entry("fishing", "whales", 1)})},
      {"collection above its cap", payload({entry("fishing", "collection", 7501)})},
      {"negative score", payload({entry("fishing", "collection", 1, {{"score", -1}})})},
      {"fractional score", payload({entry("fishing", "collection", 1, {{"score", 1.5}})})},
      {"long title", payload({entry("fishing", "collection", 1, {{"title_label", std::string(33, 'a')}})})},
      {"large meta", payload({big_meta})},
      {"run stars above 3", payload({entry("restaurant", "campaign", 1, {{"weekly_run_stars", 4}})})},
      {"campaign stars above 60", payload({entry("restaurant", "campaign", 1, {{"meta", {{"totalStars", 61}}}})})},
      {"zero-width space in a title", payload({entry("fishing", "collection", 1, {{"title_label", "钓鱼\u200b达人"}})})},
      {"direction override in a title",
       payload({entry("fishing", "collection", 1, {{"title_label", "\u202e人达鱼钓"}})})},
      {"byte order mark in a title", payload({entry("fishing", "collection", 1, {{"title_label", "\ufeff达人"}})})},
      {"good entry beside a bad one", payload({entry("fishing", "collection", 3), entry("rhythm", "chart", 1)})},
  };
  // The rows share one server, so the single count after the loop covers them all. It would also
  // catch the valid entry of the last row if that had been written before its neighbour was
  // refused.
  for (const Row& row : rows) {
    const HttpReply r = submit(0, row.body);
    EXPECT_EQ(r.status, 422) << row.name << " " << r.raw;
    EXPECT_EQ(r.body["ok"], false) << row.name;
    EXPECT_TRUE(r.body["message"].is_string()) << row.name;
  }
  EXPECT_EQ(db_number(server_.database(), "SELECT COUNT(*) FROM lb_entries"), 0);
  // Exactly the cap is accepted where 7501 was refused, so the bound is inclusive.
  EXPECT_EQ(submit(0, payload({entry("fishing", "collection", 7500)})).status, 200);
  // At the limits: 60 campaign stars are taken.
  EXPECT_EQ(submit(1, payload({entry("restaurant", "campaign", 60, {{"meta", {{"totalStars", 60}}}})})).status, 200);
  // With no token the submit gets 401 even though its body is valid.
  EXPECT_EQ(server_.send_json("POST", "/v1/leaderboard/submit", payload({entry("fishing", "collection", 1)})).status, 401);
}

TEST_F(Leaderboard, TitlesAreLimitedInCharactersNotBytes) {
  std::string title32;
  for (int i = 0; i < 32; ++i) title32 += "鱼";  // 96 bytes
  const HttpReply taken = submit(0, payload({entry("fishing", "collection", 9, {{"title_label", title32}})}));
  ASSERT_EQ(taken.status, 200) << taken.raw;
  EXPECT_EQ(top("game=fishing&board=collection", tokens_[0])["me"]["title_label"], title32);
  // One character more than the accepted title, 33 in all, is refused rather than cut. The count
  // of one player below confirms that the second player's entry was not stored.
  const HttpReply refused = submit(1, payload({entry("fishing", "collection", 9, {{"title_label", title32 + "鱼"}})}));
  EXPECT_EQ(refused.status, 422) << refused.raw;
  EXPECT_EQ(top("game=fishing&board=collection")["total_players"], 1);
}

// Each board takes a score up to its game's ceiling and refuses one above it, and nothing of a refused
// submit is stored.
TEST_F(Leaderboard, OnlyPossibleScoresReachABoard) {
  const Json& c = ceilings();
  ASSERT_TRUE(c.is_object()) << "score_ceilings.json not found";
  // The limits are worked out from the fixture, not from the server's constants, so a wrong number
  // in the server's table cannot agree with itself here.
  const uint64_t chart = c["rhythm_charts"]["midnight_encore:fever"];
  const uint64_t overall = sum_of(c["rhythm_charts"]);
  const uint64_t campaign = sum_of(c["restaurant_stages"]);
  uint64_t stage_run = 0;
  // A week's campaign score grows by one run at a time, so its step is bounded by the best single
  // stage, while the campaign total is bounded by the sum of the stages.
  for (const Json& v : c["restaurant_stages"]) stage_run = std::max(stage_run, v.get<uint64_t>());
  const uint64_t collection = c["fishing_collection"];
  constexpr uint64_t kHuge = 9007199254740991;  // 2^53 - 1
  const auto chart_entry = [](uint64_t score, const char* track = "midnight_encore") {
    return entry("rhythm", "chart", score, {{"track", track}, {"difficulty", "fever"}});
  };
  // The total stays at a modest 100, so an outcome depends on the weekly step alone.
  const auto step = [](uint64_t delta, uint64_t total = 100) {
    return entry("restaurant", "campaign", total, {{"weekly_delta", delta}, {"weekly_run_stars", 3}});
  };
  // One submit can add at most one catch to the week, and the legendary count cannot exceed it:
  // (1, 1) passes, while (2, 0) and (0, 1) are refused.
  const auto catch_of = [](uint64_t delta, uint64_t legendary) {
    return entry("fishing", "manual_catches", 50, {{"weekly_delta", delta}, {"weekly_legendary_delta", legendary}});
  };
  // The message is compared only for refused rows. Its default is the one for an impossible score,
  // and a row that names an unknown track overrides it.
  struct Row {
    const char* name;
    Json entry;
    bool weekly;
    int status;
    const char* message = "排行榜分数无效";
  };
  // Most limits are tried at the ceiling and one above it. Sending one chart's ceiling to
  // vinyl_morning shows that charts are held to their own limit and not to a shared maximum. In
  // the endless rows a combo of 6 exceeds a run of 5, and a best combo of 13 exceeds a best run of
  // 12.
  const std::vector<Row> rows = {
      {"chart at its ceiling", chart_entry(chart), true, 200},
      {"chart one above", chart_entry(chart + 1), true, 422},
      {"chart at 2^53-1", chart_entry(kHuge), true, 422},
      {"another chart's ceiling", chart_entry(chart, "vinyl_morning"), true, 422},
      {"a track the game lacks", chart_entry(10, "sunrise"), true, 422, "排行榜参数无效"},
      {"overall at its ceiling", entry("rhythm", "overall", overall), false, 200},
      {"overall one above", entry("rhythm", "overall", overall + 1), false, 422},
      {"overall with 25 cleared charts", entry("rhythm", "overall", 10, {{"meta", {{"clearedCharts", 25}}}}), false, 422},
      {"campaign at its ceiling", entry("restaurant", "campaign", campaign), false, 200},
      {"campaign one above", entry("restaurant", "campaign", campaign + 1), false, 422},
      {"weekly step of the best stage", step(stage_run), true, 200},
      {"weekly step one above", step(stage_run + 1), true, 422},
      {"weekly step of 2^53-1", step(kHuge), true, 422},
      {"21 cleared stages", entry("restaurant", "campaign", 10, {{"meta", {{"clearedStages", 21}}}}), false, 422},
      {"collection at its ceiling", entry("fishing", "collection", collection), false, 200},
      {"collection one above", entry("fishing", "collection", collection + 1), false, 422},
      {"one catch added to the week", catch_of(1, 1), true, 200},
      {"two catches in one submit", catch_of(2, 0), true, 422},
      {"a legendary that was not caught", catch_of(0, 1), true, 422},
      {"endless combo above its dishes",
       entry("restaurant", "endless", 12, {{"run_score", 5}, {"run_combo", 6}}), true, 422},
      {"endless best combo above the best run",
       entry("restaurant", "endless", 12, {{"run_score", 5}, {"run_combo", 5}, {"meta", {{"maxCombo", 13}}}}), true, 422},
  };
  for (const Row& row : rows) {
    // Accepted rows leave entries behind, so the count is taken anew before each submit and a
    // refusal is measured against that, not against zero.
    const long long before = db_number(server_.database(), "SELECT COUNT(*) FROM lb_entries");
    const HttpReply r = submit(0, payload({row.entry}, row.weekly));
    EXPECT_EQ(r.status, row.status) << row.name << " " << r.raw;
    if (row.status != 200) {
      EXPECT_EQ(r.body["message"], row.message) << row.name;
      EXPECT_EQ(db_number(server_.database(), "SELECT COUNT(*) FROM lb_entries"), before) << row.name;
    }
    // Every row is its own request, not a resent one.
    db_rows(server_.database(), "DELETE FROM request_replies");
  }
  // The counts above would miss a refused score that overwrote an existing row, so the values are
  // checked too: the chart still holds its ceiling.
  EXPECT_EQ(top("game=rhythm&board=chart&track=midnight_encore&difficulty=fever")["entries"][0]["score"], chart);
  // Weekly steps add up, so anything above stage_run would mean that a refused step had been
  // counted.
  EXPECT_EQ(top("game=restaurant&board=campaign&period=weekly")["entries"][0]["score"], stage_run);
  // Only the 29 real boards exist.
  EXPECT_LE(db_number(server_.database(), "SELECT COUNT(DISTINCT board_key) FROM lb_entries"), 29);
}

// Titles and score notes are shown beside other players' names: control characters go, invisible marks and
// overlong notes are refused, and rows stored before the rules are cleaned when read.
TEST_F(Leaderboard, TitlesAndScoreNotesAreCleanedBeforeAnyoneSeesThem) {
  // The NUL is appended as a separate string because building a std::string from a literal stops
  // at the first NUL, which would drop it before it was ever sent.
  const Json sent = entry("rhythm", "chart", 900,
                          {{"track", "neon_alley"},
                           {"difficulty", "chill"},
                           {"title_label", std::string("\a节奏\x1b[31m\r\n大师") + std::string(1, '\0')},
                           {"meta", {{"rank", "S+\r\n"}, {"accuracy", 97.5}}}});
  ASSERT_EQ(submit(0, payload({sent})).status, 200);
  const Json board = top("game=rhythm&board=chart&track=neon_alley&difficulty=chill");
  // Only the control characters go. The escape byte is removed but the printable "[31m" after it
  // stays as plain text.
  EXPECT_EQ(board["entries"][0]["title_label"], "节奏[31m大师");
  EXPECT_EQ(board["entries"][0]["meta"]["rank"], "S+");
  EXPECT_EQ(board["entries"][0]["meta"]["accuracy"], 97.5);

  struct Row {
    const char* name;
    Json meta;
  };
  // Unlike control characters, which are dropped, these make the server refuse the submit. The
  // nested row hides its mark one level down, in an inner object.
  const std::vector<Row> refused = {
      {"350-character note", {{"rank", std::string(350, 'S')}}},
      {"right-to-left override", {{"rank", "\u202eS+"}}},
      {"zero-width joiner", {{"rank", "S\u200d+"}}},
      {"nested note", {{"rank", {{"deep", "\u2066x"}}}}},
  };
  for (const Row& row : refused) {
    const HttpReply r = submit(1, payload({entry("fishing", "collection", 10, {{"meta", row.meta}})}));
    EXPECT_EQ(r.status, 422) << row.name << " " << r.raw;
  }
  // The title's limit counts characters: 33 letters are refused, 32 Chinese characters (96 bytes) taken.
  EXPECT_EQ(submit(1, payload({entry("fishing", "collection", 10, {{"title_label", std::string(33, 'x')}})})).status,
            422);
  std::string wide;
  for (int i = 0; i < 32; ++i) wide += "鱼";
  // This also creates the fishing:collection row that the UPDATE below rewrites.
  ASSERT_EQ(submit(1, payload({entry("fishing", "collection", 10, {{"title_label", wide}})})).status, 200);

  // Rows stored by an older server: what they hold is cleaned and cut when shown.
  std::string long_title;
  for (int i = 0; i < 40; ++i) long_title += "长";
  // Writing straight to the database gets round the checks made on submit, which would refuse this
  // title and note. Only the cleaning done on reading is left to act.
  db_rows(server_.database(), "UPDATE lb_entries SET title_label = '\u202e" + long_title + "', meta = '{\"rank\":\"" +
                                  std::string(350, 'S') + "\"}' WHERE board_key = 'fishing:collection'");
  const Json old = top("game=fishing&board=collection", tokens_[1]);
  const std::string title = old["entries"][0]["title_label"];
  // The 96 bytes are 32 whole characters of 3 bytes each. The direction mark is removed before the
  // cut: had it been counted, only 31 characters would remain.
  EXPECT_EQ(title, long_title.substr(0, 32 * 3));
  // The overlong rank is shortened to 8 characters when shown, not dropped.
  EXPECT_EQ(old["entries"][0]["meta"]["rank"], std::string(8, 'S'));
  // The player's own record is compared separately, so it has to be cleaned in the same way as the
  // rows.
  EXPECT_EQ(old["me"]["title_label"], title);
}

TEST(LeaderboardLimits, SubmitsPerAccountAreLimited) {
  TempDir dir;
  // This test starts its own server to set a limit of 3 submits. The window outlasts the test, so
  // the allowance cannot refill halfway through.
  ServerProcess server(dir.path(), {"--code-cooldown", "0", "--submits-per-account", "3",
                                    "--submits-per-account-window", kWindowPastTheTest});
  const std::string busy = sign_in(server, "busy@example.com", 1);
  const std::string calm = sign_in(server, "calm@example.com", 2);
  for (int i = 0; i < 3; ++i) {
    // The scores 10, 11 and 12 make the bodies differ, so none of them is taken for a resend of
    // the one before.
    const Json body = payload({entry("fishing", "collection", 10 + i)});
    ASSERT_EQ(server.send_json("POST", "/v1/leaderboard/submit", body, busy).status, 200) << i;
  }
  const HttpReply limited = server.send_json("POST", "/v1/leaderboard/submit", payload({entry("fishing", "collection", 20)}), busy);
  EXPECT_EQ(limited.status, 429) << limited.raw;
  EXPECT_EQ(limited.body["ok"], false);
  // The header map is searched by exact spelling, so both forms are tried.
  EXPECT_TRUE(limited.headers.count("Retry-After") || limited.headers.count("retry-after"));
  // The same body from the other account passes, so the count is kept per account and not for the
  // server as a whole.
  EXPECT_EQ(server.send_json("POST", "/v1/leaderboard/submit", payload({entry("fishing", "collection", 20)}), calm).status,
            200);
  // The query is tied to the limited account because the other one now holds a 20. A maximum of
  // 12, the last accepted score, shows that the 429 stored nothing.
  EXPECT_EQ(db_number(server.database(), "SELECT MAX(score) FROM lb_entries WHERE account_id = "
                                         "(SELECT id FROM accounts WHERE email = 'busy@example.com')"),
            12);
}

}  // namespace
}  // namespace pawvella::testing
