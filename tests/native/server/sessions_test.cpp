// Signed-in devices: the list, revoking, the desktop limit and signing out.
#include <gtest/gtest.h>

#include "api_helpers.h"

namespace pawvella::testing {
namespace {

// Several devices sign in to one or more accounts, and the tests check what each token can see and
// end. The fixture gives each test its own server and folder, so accounts and session counts start
// from nothing. Session ids are not known from signing in; they are read from the list that a
// token returns, where is_current tells the caller's own session from the others. Whether a
// session has really ended is then judged by using its token on /v1/auth/me. The desktop limit
// test starts its own server, since it needs a different option.
class Sessions : public ::testing::Test {
 protected:
  // Keep this declared before server_: the server is built from its path, and members are
  // destroyed in reverse order, so the process stops first.
  TempDir dir_;
  ServerProcess server_{dir_.path(), quick_codes()};

  Json list(const std::string& token) { return server_.send("GET", "/v1/auth/sessions", {}, token).body; }
  // The id of a session of the caller's account other than the caller's own.
  std::string id_of_other(const std::string& token) {
    // The reply is held in a variable because the loop walks a reference into it; looping over
    // list(token)["sessions"] directly would leave that reference dangling.
    const Json body = list(token);
    for (const Json& s : body["sessions"]) {
      if (!s["is_current"].get<bool>()) return s["session_id"];
    }
    // Empty when the caller's session is the only one, so callers check the id before using it.
    return {};
  }
};

TEST_F(Sessions, ListShowsTheAccountsDevicesWithoutSecrets) {
  const std::string one = sign_in(server_, "sam@example.com", 1);
  const std::string two = sign_in(server_, "sam@example.com", 2);
  // A session of another account, there to show that the list and the active count of 2 leave it
  // out.
  ASSERT_FALSE(sign_in(server_, "other@example.com", 3).empty());
  const Json body = list(one);
  EXPECT_EQ(body["ok"], true);
  EXPECT_EQ(body["desktop_active"], 2);
  EXPECT_EQ(body["desktop_limit"], 3);
  ASSERT_EQ(body["sessions"].size(), 2u);
  int current = 0;
  for (const Json& s : body["sessions"]) {
    current += s["is_current"].get<bool>();
    EXPECT_EQ(s["device_label"], "Windows");
    EXPECT_EQ(s["client_type"], "desktop");
    for (const char* key : {"session_id", "last_seen_at", "created_at"}) EXPECT_TRUE(s.contains(key)) << key;
    // Six is the sum of the members checked above: is_current, the label, the client type and the
    // three in the loop. A newly added member fails here and has to be considered before it is
    // exposed.
    EXPECT_EQ(s.size(), 6u) << s.dump();
    // Neither the session token nor the device hash may appear anywhere in the entry, under any
    // name.
    EXPECT_EQ(s.dump().find(one), std::string::npos);
    EXPECT_EQ(s.dump().find(device(1)), std::string::npos);
  }
  // Exactly one of the two entries is the caller's.
  EXPECT_EQ(current, 1);
}

TEST_F(Sessions, LabelsAreCleanedAndAMissingOneStaysEmpty) {
  // Expected cleaning, row by row: blanks alone become empty, the control character and the
  // trailing space are dropped to give Laptop, and 70 characters are cut to 64. Each row uses its
  // own address, so its list holds a single session.
  const struct {
    const char* email;
    Json label;  // null leaves the member out
    std::string listed;
  } rows[] = {
      {"missing@example.com", nullptr, ""},
      {"blank@example.com", " \t ", ""},
      {"controls@example.com", "Lap\u0007top ", "Laptop"},
      {"long@example.com", std::string(70, 'x'), std::string(64, 'x')},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.email);
    ASSERT_EQ(server_.send_json("POST", "/v1/auth/send-code", {{"email", row.email}}).status, 200);
    Json body = verify_body(row.email, server_.take_mailed_code(row.email), 1);
    if (row.label.is_null()) {
      body.erase("device_label");
    } else {
      body["device_label"] = row.label;
    }
    const HttpReply verified = server_.send_json("POST", "/v1/auth/verify-code", body);
    ASSERT_EQ(verified.status, 200) << verified.raw;
    const Json listed = list(verified.body["session_token"]);
    ASSERT_EQ(listed["sessions"].size(), 1u) << listed.dump();
    // An empty label lets the account panel name the session by its client type.
    EXPECT_EQ(listed["sessions"][0]["device_label"], row.listed);
    EXPECT_EQ(listed["sessions"][0]["client_type"], "desktop");
  }
}

TEST_F(Sessions, RevokeReachesOnlyTheCallersOwnSessions) {
  const std::string mine = sign_in(server_, "sam@example.com", 1);
  const std::string second = sign_in(server_, "sam@example.com", 2);
  const std::string stranger = sign_in(server_, "eve@example.com", 9);
  // Read through the first device's token, as the account has just two sessions and this is the
  // one that is not its own.
  const std::string second_id = id_of_other(mine);
  ASSERT_FALSE(second_id.empty());

  const HttpReply foreign =
      server_.send_json("POST", "/v1/auth/sessions/revoke", {{"session_id", second_id}}, stranger);
  // Someone else's session gets 404, the same status as one already ended, so the reply does not
  // tell a stranger that the id exists.
  EXPECT_EQ(foreign.status, 404);
  EXPECT_EQ(foreign.body, (Json{{"ok", false}, {"message", "设备不存在或已下线"}}));
  // The refusal must also have had no effect: the session still signs in.
  EXPECT_EQ(server_.send("GET", "/v1/auth/me", {}, second).status, 200);

  std::string own_id;
  const Json sessions = list(mine);
  for (const Json& s : sessions["sessions"]) {
    if (s["is_current"].get<bool>()) own_id = s["session_id"];
  }
  // A session cannot revoke itself by id; ending one's own session goes through logout.
  const HttpReply self = server_.send_json("POST", "/v1/auth/sessions/revoke", {{"session_id", own_id}}, mine);
  EXPECT_EQ(self.status, 400);
  EXPECT_EQ(self.body["message"], "请使用退出登录");

  const HttpReply done = server_.send_json("POST", "/v1/auth/sessions/revoke", {{"session_id", second_id}}, mine);
  EXPECT_EQ(done.status, 200);
  EXPECT_EQ(done.body, (Json{{"ok", true}}));
  EXPECT_EQ(server_.send("GET", "/v1/auth/me", {}, second).status, 401);
  // The session is already gone, so a second revoke finds nothing.
  EXPECT_EQ(server_.send_json("POST", "/v1/auth/sessions/revoke", {{"session_id", second_id}}, mine).status, 404);
}

TEST_F(Sessions, RevokedDeviceNeedsACodeAgain) {
  const std::string mine = sign_in(server_, "sam@example.com", 1);
  ASSERT_EQ(server_.send_json("POST", "/v1/auth/set-password", {{"new_password", "long-enough"}}, mine).status, 200);
  const std::string second = sign_in(server_, "sam@example.com", 2);
  const std::string third = sign_in(server_, "sam@example.com", 3);
  // Shows that device 2 may sign in by password before the revoke; without this the 403 further
  // down could have another cause.
  ASSERT_EQ(
      server_.send_json("POST", "/v1/auth/login-password", login_body("sam@example.com", "long-enough", 2)).status,
      200);

  const HttpReply others = server_.send_json("POST", "/v1/auth/sessions/revoke", {{"revoke_others", true}}, mine);
  ASSERT_EQ(others.status, 200);
  EXPECT_EQ(server_.send("GET", "/v1/auth/me", {}, second).status, 401);
  EXPECT_EQ(server_.send("GET", "/v1/auth/me", {}, third).status, 401);
  EXPECT_EQ(list(mine)["sessions"].size(), 1u);
  // Same password and device as before, now refused: revoking also makes the server forget the
  // device, so the password alone no longer suffices.
  EXPECT_EQ(
      server_.send_json("POST", "/v1/auth/login-password", login_body("sam@example.com", "long-enough", 2)).status,
      403);
  // The caller's own device stays known.
  EXPECT_EQ(
      server_.send_json("POST", "/v1/auth/login-password", login_body("sam@example.com", "long-enough", 1)).status,
      200);
}

TEST_F(Sessions, RevokeBodyNamesExactlyOneTarget) {
  const std::string mine = sign_in(server_, "sam@example.com", 1);
  // The rows are no target, a false flag, both targets at once, and a wrong type for each member.
  // None may be read as a request to revoke.
  const Json rows[] = {Json::object(),
                       {{"revoke_others", false}},
                       {{"revoke_others", true}, {"session_id", "x"}},
                       {{"revoke_others", "yes"}},
                       {{"session_id", 12}}};
  for (const Json& body : rows) {
    SCOPED_TRACE(body.dump());
    const HttpReply reply = server_.send_json("POST", "/v1/auth/sessions/revoke", body, mine);
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.body["ok"], false);
  }
  EXPECT_EQ(list(mine)["sessions"].size(), 1u);
}

TEST_F(Sessions, LogoutEndsTheSessionAndRepeatsHarmlessly) {
  const std::string token = sign_in(server_, "lou@example.com", 1);
  const std::string kept = sign_in(server_, "lou@example.com", 2);
  EXPECT_EQ(server_.send("POST", "/v1/auth/logout", {}, token).body, (Json{{"ok", true}}));
  const HttpReply me = server_.send("GET", "/v1/auth/me", {}, token);
  EXPECT_EQ(me.status, 401);
  EXPECT_EQ(me.body, (Json{{"ok", false}, {"authenticated", false}, {"message", "登录状态已过期，请重新登录"}}));
  // The token has already ended, yet logout answers as before, so a client can repeat it after a
  // lost reply.
  EXPECT_EQ(server_.send("POST", "/v1/auth/logout", {}, token).body, (Json{{"ok", true}}));
  // Logging out one device leaves the account's other session alone.
  EXPECT_EQ(server_.send("GET", "/v1/auth/me", {}, kept).status, 200);
  EXPECT_EQ(server_.send("GET", "/v1/auth/me").status, 401);
  EXPECT_EQ(server_.send("GET", "/v1/auth/me", {}, "not-a-token").status, 401);
}

TEST(SessionLimit, ExtraDesktopSessionEvictsTheLeastRecentlySeen) {
  TempDir dir;
  // With a limit of 2, the third sign-in below has to push one session out. The first has gone
  // unused the longest, so its token gets 401 while the second and third remain, and the active
  // count stays at 2.
  ServerProcess server(dir.path(), {"--code-cooldown", "0", "--desktop-limit", "2"});
  const std::string one = sign_in(server, "max@example.com", 1);
  const std::string two = sign_in(server, "max@example.com", 2);
  const std::string three = sign_in(server, "max@example.com", 3);
  EXPECT_EQ(server.send("GET", "/v1/auth/me", {}, one).status, 401);
  EXPECT_EQ(server.send("GET", "/v1/auth/me", {}, two).status, 200);
  const Json body = server.send("GET", "/v1/auth/sessions", {}, three).body;
  EXPECT_EQ(body["desktop_active"], 2);
  EXPECT_EQ(body["desktop_limit"], 2);
}

}  // namespace
}  // namespace pawvella::testing
