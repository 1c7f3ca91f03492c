// Sessions that go unseen too long end; a session in use stays signed in.
#include <gtest/gtest.h>

#include <ctime>

#include "api_helpers.h"
#include "db_peek.h"
#include "support/eventually.h"

namespace pawvella::testing {
namespace {

// These tests check when a session that nobody uses ends, by rewriting its last-seen time instead
// of waiting. age_session writes straight into the database of the running server, moving back
// every session of the account with that email, and the test then asks over HTTPS whether the
// token still signs in. The idle limit is checked in two places: when a request presents the
// token, and in a pass at server start that deletes rows without a request. Sign in first, because
// the update only touches sessions that exist.
void age_session(const ServerProcess& server, const std::string& email, uint64_t days) {
  const auto seen = static_cast<uint64_t>(std::time(nullptr)) - days * 86'400;
  db_rows(server.database(), "UPDATE sessions SET last_seen_at = " + std::to_string(seen) +
                                 " WHERE account_id = (SELECT id FROM accounts WHERE email = '" + email + "')");
}

TEST(Retention, ASessionUnseenPastTheIdleLimitSignsOut) {
  TempDir dir;
  ServerProcess server(dir.path(), quick_codes());
  const std::string old = sign_in(server, "old@example.com", 1);
  const std::string used = sign_in(server, "used@example.com", 2);
  // The two ages sit on either side of the idle limit in force here: 91 days must be past it, 89
  // days within it.
  age_session(server, "old@example.com", 91);
  age_session(server, "used@example.com", 89);

  const HttpReply gone = server.send("GET", "/v1/auth/me", {}, old);
  EXPECT_EQ(gone.status, 401);
  EXPECT_EQ(gone.body["authenticated"], false);
  EXPECT_EQ(server.send("GET", "/v1/auth/me", {}, old).status, 401) << "the session is gone for good";
  // Optional sign-in routes read it as signed out.
  EXPECT_EQ(server.send("GET", "/v1/leaderboard/top?game=fishing&board=collection", {}, old).body["authenticated"],
            false);
  // Used within the limit, it is seen again and stays.
  EXPECT_EQ(server.send("GET", "/v1/auth/me", {}, used).status, 200);
  age_session(server, "used@example.com", 0);
  EXPECT_EQ(server.send("GET", "/v1/auth/me", {}, used).status, 200);
}

TEST(Retention, AnIdleLimitOfZeroKeepsSessions) {
  TempDir dir;
  ServerProcess server(dir.path(), {"--code-cooldown", "0", "--session-idle-days", "0"});
  const std::string token = sign_in(server, "keep@example.com", 1);
  // Ten years unseen would be past the limit of the first test, so only the zero setting can
  // explain the 200 below.
  age_session(server, "keep@example.com", 3650);
  EXPECT_EQ(server.send("GET", "/v1/auth/me", {}, token).status, 200);
}

TEST(Retention, ThePruningPassAtStartRemovesIdleSessions) {
  TempDir dir;
  ServerProcess server(dir.path(), quick_codes());
  const std::string old = sign_in(server, "old@example.com", 1);
  const std::string live = sign_in(server, "live@example.com", 2);
  age_session(server, "old@example.com", 120);
  // No request presents the old token after this, so its row can only go through the pass at
  // start, not through the check made on requests.
  server.restart();
  // The pass at start runs on its own thread.
  EXPECT_TRUE(eventually([&] { return db_number(server.database(), "SELECT COUNT(*) FROM sessions") == 1; }))
      << db_number(server.database(), "SELECT COUNT(*) FROM sessions") << " sessions";
  EXPECT_EQ(server.send("GET", "/v1/auth/me", {}, live).status, 200);
}

}  // namespace
}  // namespace pawvella::testing
