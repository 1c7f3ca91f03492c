// The leaderboard commands against a scripted HTTPS server: the query rules, the answers judged, the
// payload carried unchanged, and what a signed-out player sends (nothing, except the top list).
#include "account/leaderboard_cmds.h"
#include "account_cmds_fixture.h"

namespace pawvella::testing {
namespace {

// Builds a query from only the parts a row cares about. A part left at nullopt is absent, which
// the builder treats differently from a limit of 0 or a text such as a bad track.
LeaderboardQuery q(std::string game, std::string board, std::optional<std::string> period = std::nullopt,
                   std::optional<std::string> track = std::nullopt, std::optional<std::string> difficulty = std::nullopt,
                   std::optional<uint32_t> limit = std::nullopt) {
  return LeaderboardQuery{std::move(game), std::move(board), std::move(period), std::move(track), std::move(difficulty), limit};
}

// Turns either outcome into one text, so the table can compare paths and refusals alike. The
// prefix keeps a refusal from being mistaken for a path.
std::string built(const LeaderboardQuery& query) {
  auto result = build_leaderboard_query(query);
  if (auto* error = std::get_if<LeaderboardQueryError>(&result)) return "error: " + error->text;
  return std::get<std::string>(result);
}

// Texts are trimmed and lower-cased before they are checked, so " Fishing " passes while a dot,
// slash, ampersand or exclamation mark is refused.
TEST(LeaderboardQuery, PathsAndRefusals) {
  const std::string base = "/v1/leaderboard/top?game=fishing&board=collection";
  struct Row {
    const char* name;
    LeaderboardQuery query;
    std::string want;
  };
  // Limits are moved into 1 to 50 rather than refused: 0 becomes 1 and 51 becomes 50. A period
  // other than weekly becomes all. A blank track is left out, but a blank game is refused. A board
  // may have 48 characters and not 49. Track and difficulty are refused with texts of their own.
  const Row rows[] = {
      {"trimmed, lower-cased", q(" Fishing ", "COLLECTION"), base + "&period=all&limit=50"},
      {"weekly in capitals", q("fishing", "collection", " WEEKLY "), base + "&period=weekly&limit=50"},
      {"other period", q("fishing", "collection", "daily"), base + "&period=all&limit=50"},
      {"limit 0", q("fishing", "collection", std::nullopt, std::nullopt, std::nullopt, 0u), base + "&period=all&limit=1"},
      {"limit 51", q("fishing", "collection", std::nullopt, std::nullopt, std::nullopt, 51u), base + "&period=all&limit=50"},
      {"limit 7", q("fishing", "collection", std::nullopt, std::nullopt, std::nullopt, 7u), base + "&period=all&limit=7"},
      {"blank track left out", q("fishing", "collection", std::nullopt, "   ", std::nullopt), base + "&period=all&limit=50"},
      {"track and difficulty on any board", q("rhythm", "chart", "all", " Vinyl_Morning ", "Groove"),
       "/v1/leaderboard/top?game=rhythm&board=chart&period=all&limit=50&track=vinyl_morning&difficulty=groove"},
      {"board of 48", q("fishing", std::string(48, 'b')), "/v1/leaderboard/top?game=fishing&board=" + std::string(48, 'b') + "&period=all&limit=50"},
      {"board of 49", q("fishing", std::string(49, 'b')), "error: 排行榜参数无效"},
      {"board with a dot", q("fishing", "col.lection"), "error: 排行榜参数无效"},
      {"empty game", q("  ", "collection"), "error: 排行榜参数无效"},
      {"query in the game", q("fishing&x=1", "collection"), "error: 排行榜参数无效"},
      {"track with a slash", q("rhythm", "chart", std::nullopt, "a/b"), "error: 曲目参数无效"},
      {"difficulty with !", q("rhythm", "chart", std::nullopt, "vinyl_morning", "fever!"), "error: 难度参数无效"},
  };
  // EXPECT with the row name lets all rows run and names each one that fails.
  for (const auto& row : rows) EXPECT_EQ(built(row.query), row.want) << row.name;
}

class LeaderboardCmdsTest : public AccountCmdsTest {};

TEST_F(LeaderboardCmdsTest, FetchSendsTheTokenOnlyWhenSignedInAndSetsAuthenticated) {
  // The scripted server claims authenticated although nobody is signed in, so the result shows
  // whose word counts.
  answer(200, R"({"ok":true,"board_key":"fishing:collection","authenticated":true,"entries":[],"me":null})");
  auto outcome = leaderboard_fetch(client_, manager_, q("Fishing", "collection"));
  ASSERT_TRUE(outcome.is_ok()) << error_of(outcome);
  // Only the value changes to false; the key stays in its place between board_key and entries.
  EXPECT_EQ(outcome.to_json_text(),
            R"({"ok":true,"board_key":"fishing:collection","authenticated":false,"entries":[],"me":null})")
      << "the server's key order, its own `authenticated` replaced";
  ASSERT_EQ(requests().size(), 1u);
  EXPECT_EQ(requests()[0].method, "GET");
  // The default period and limit are written into the path, and the capital in Fishing has become
  // lower case.
  EXPECT_EQ(requests()[0].path, "/one/v1/leaderboard/top?game=fishing&board=collection&period=all&limit=50");
  EXPECT_FALSE(requests()[0].has_header("authorization"));

  sign_in_as("u1");
  outcome = leaderboard_fetch(client_, manager_, q("fishing", "collection"));
  ASSERT_TRUE(outcome.is_ok());
  // The same scripted answer is read again, now with a session, and the flag follows the local
  // sign-in.
  EXPECT_EQ(outcome.value().at("authenticated"), true);
  EXPECT_EQ(requests().back().headers.at("authorization"), "Bearer tok-u1");

  outcome = leaderboard_fetch(client_, manager_, q("fishing", "bad.board"));
  EXPECT_EQ(error_of(outcome), kLeaderboardParamsText);
  EXPECT_EQ(requests().size(), 2u) << "a refused query sends nothing";
}

// The limit is applied to the reply as well as to the request, so a server that sends too many
// rows cannot make the result longer than asked.
TEST_F(LeaderboardCmdsTest, FetchHandsOnAtMostTheRowsAskedFor) {
  // Gives the rows ranks 1 to count, so a row's rank tells its position after the list has been
  // cut.
  const auto reply = [](int count) {
    std::string rows;
    for (int rank = 1; rank <= count; ++rank)
      rows += (rank > 1 ? "," : "") + std::string(R"({"rank":)") + std::to_string(rank) + R"(,"display_name":"p"})";
    return R"({"ok":true,"total_players":5000,"entries":[)" + rows + R"(],"me":null})";
  };
  struct Row {
    const char* name;
    int sent;
    std::optional<uint32_t> limit;
    size_t rows;
  };
  // No limit means 50, and 500 is brought down to 50. Fewer rows than the limit pass unchanged: 3
  // sent for a limit of 7 stay 3.
  const Row table[] = {
      {"5000 for the default", 5000, std::nullopt, 50}, {"one more than the default", 51, std::nullopt, 50},
      {"one more than seven", 8, 7u, 7},                {"seven of seven", 7, 7u, 7},
      {"fewer than asked", 3, 7u, 3},                   {"5000 above the cap", 5000, 500u, 50},
  };
  for (const Row& row : table) {
    answer(200, reply(row.sent));
    auto outcome = leaderboard_fetch(client_, manager_, q("fishing", "collection", std::nullopt, std::nullopt, std::nullopt, row.limit));
    ASSERT_TRUE(outcome.is_ok()) << row.name << ": " << error_of(outcome);
    const auto entries = outcome.value().at("entries");
    ASSERT_EQ(entries.size(), row.rows) << row.name;
    // With ranks counted from 1, the last rank equals the row count only if the front of the list
    // was kept: 8 rows cut to 7 must end at rank 7, not 8.
    EXPECT_EQ(entries.back().at("rank"), row.rows) << row.name << ": the first rows, in order";
    // The total is the server's figure and is not recounted from the shortened list.
    EXPECT_EQ(outcome.value().at("total_players"), 5000) << row.name;
  }
}

TEST_F(LeaderboardCmdsTest, RefusedAnswersGiveTheServerTextElseTheFallback) {
  // Submit and privacy send nothing without a session, so the refusals below would not be reached.
  sign_in_as("u1");
  struct Row {
    const char* name;
    int status;
    const char* body;
    // The next three columns give the text each command must return for the same answer. They
    // differ only where a command uses its own fallback.
    const char* fetch;
    const char* submit;
    const char* privacy;
  };
  // Success takes both a good status and ok true: ok true at 400 is refused, and so is ok false at
  // 200. A message that is a text wins even when empty, and only a missing or non-text one brings
  // the fallback. For 503 and for HTML the client's own text is returned, so the message "x" does
  // not appear.
  const Row rows[] = {
      {"ok false at 200", 200, R"({"ok":false,"message":"榜单维护中"})", "榜单维护中", "榜单维护中", "榜单维护中"},
      {"404 without message", 404, R"({"ok":false})", kLeaderboardFetchFailedText, kLeaderboardSubmitFailedText,
       kLeaderboardPrivacyFailedText},
      {"ok true at 400", 400, R"({"ok":true})", kLeaderboardFetchFailedText, kLeaderboardSubmitFailedText,
       kLeaderboardPrivacyFailedText},
      {"empty message", 409, R"({"ok":false,"message":""})", "", "", ""},
      {"message not a text", 422, R"({"ok":false,"message":5})", kLeaderboardFetchFailedText,
       kLeaderboardSubmitFailedText, kLeaderboardPrivacyFailedText},
      {"busy server", 503, R"({"ok":false,"message":"x"})", "服务器暂时繁忙（HTTP 503），请稍后重试",
       "服务器暂时繁忙（HTTP 503），请稍后重试", "服务器暂时繁忙（HTTP 503），请稍后重试"},
      {"not JSON", 200, "<html>", kApiUnexpectedText, kApiUnexpectedText, kApiUnexpectedText},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Set once for each row and used by all three commands.
    answer(row.status, row.body);
    EXPECT_EQ(error_of(leaderboard_fetch(client_, manager_, q("fishing", "collection"))), row.fetch);
    EXPECT_EQ(error_of(leaderboard_submit(client_, manager_, nlohmann::ordered_json::parse(R"({"entries":[1]})"))),
              row.submit);
    EXPECT_EQ(error_of(leaderboard_set_privacy(client_, manager_, true)), row.privacy);
  }
}

// The payload uses ordered_json, which keeps insertion order. Its keys are deliberately out of
// alphabetical order, with z before a inside meta, so a pass through the sorting json type would
// change the body.
TEST_F(LeaderboardCmdsTest, SubmitCarriesThePayloadUnchangedAndSendsNothingSignedOut) {
  const auto payload = nlohmann::ordered_json::parse(
      R"({"pet_species":"cat","include_weekly":true,"entries":[{"game":"fishing","board":"manual_catches","score":3,"title_label":"<b>","meta":{"z":1,"a":2}}]})");
  auto outcome = leaderboard_submit(client_, manager_, payload);
  ASSERT_TRUE(outcome.is_ok());
  // Being signed out is not an error for submit: the outcome is ok, and the object inside it says
  // that the upload was skipped and nothing accepted.
  EXPECT_EQ(outcome.to_json_text(), R"({"ok":false,"skipped":"unauthenticated","accepted":0})");
  EXPECT_TRUE(requests().empty());

  sign_in_as("u1");
  answer(200, R"({"ok":true,"accepted":1})");
  outcome = leaderboard_submit(client_, manager_, payload);
  ASSERT_TRUE(outcome.is_ok()) << error_of(outcome);
  EXPECT_EQ(outcome.to_json_text(), R"({"ok":true,"accepted":1})");
  ASSERT_EQ(requests().size(), 1u);
  EXPECT_EQ(requests()[0].method, "POST");
  EXPECT_EQ(requests()[0].path, "/one/v1/leaderboard/submit");
  EXPECT_EQ(requests()[0].body, payload.dump()) << "key order as the page gave it";
  EXPECT_EQ(requests()[0].headers.at("authorization"), "Bearer tok-u1");
}

// Signed out, this command fails with a text for the player, where submit quietly reports a skip.
TEST_F(LeaderboardCmdsTest, PrivacyNeedsASession) {
  EXPECT_EQ(error_of(leaderboard_set_privacy(client_, manager_, true)), "请先登录帕维账号后再调整排行隐私设置");
  EXPECT_TRUE(requests().empty());
  sign_in_as("u1");
  answer(200, R"({"ok":true,"opt_out":false})");
  auto outcome = leaderboard_set_privacy(client_, manager_, false);
  ASSERT_TRUE(outcome.is_ok());
  // Index 0 is the signed-in call, because the refused one before it sent nothing.
  EXPECT_EQ(requests()[0].method, "PATCH");
  EXPECT_EQ(requests()[0].path, "/one/v1/leaderboard/privacy");
  // The argument is sent as opt_out without being inverted: false gives false.
  EXPECT_EQ(requests()[0].body, R"({"opt_out":false})");
}

}  // namespace
}  // namespace pawvella::testing
