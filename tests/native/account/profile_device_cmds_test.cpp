// Password and profile changes, the device list, removal and sign-out against a scripted HTTPS server.
#include "account_cmds_fixture.h"

namespace pawvella::testing {
namespace {

// Session file name inside dir_. The tests below take its absence as the sign-out having reached
// the disk.
const std::string kSession = "account_session.json";

// Runs each command while signed in and compares the request body as exact text, so left-out
// fields and key order count as well as values.
TEST_F(AccountCmdsTest, ChangeBodies) {
  sign_in_as("u1");
  struct Row {
    const char* name;
    std::function<CommandOutcome(const AccountCommandContext&)> call;
    const char* method;
    const char* path;
    const char* body;
  };
  // Passwords go out untouched, blanks included, and an empty current password is left out just
  // like an absent one. Profile fields are trimmed, also of the wide space U+3000 and of newlines.
  // A name of blanks is sent as "", while an absent one is left out, so clearing a name and not
  // changing it stay different.
  const Row rows[] = {
      {"no current password", [](const auto& c) { return account_set_password(c, "newpass1", std::nullopt); }, "POST",
       "/one/v1/auth/set-password", R"({"new_password":"newpass1"})"},
      {"empty current password", [](const auto& c) { return account_set_password(c, " new pass ", ""); }, "POST",
       "/one/v1/auth/set-password", R"({"new_password":" new pass "})"},
      {"both passwords", [](const auto& c) { return account_set_password(c, "newpass1", " old "); }, "POST",
       "/one/v1/auth/set-password", R"({"current_password":" old ","new_password":"newpass1"})"},
      {"name of blanks", [](const auto& c) { return account_update_profile(c, "\u3000  ", std::nullopt); }, "PATCH",
       "/one/v1/auth/profile", R"({"display_name":""})"},
      {"both trimmed", [](const auto& c) { return account_update_profile(c, " 小橘 ", " cat:#A65205\n"); }, "PATCH",
       "/one/v1/auth/profile", R"({"avatar_color":"cat:#A65205","display_name":"小橘"})"},
      {"neither", [](const auto& c) { return account_update_profile(c, std::nullopt, std::nullopt); }, "PATCH",
       "/one/v1/auth/profile", "{}"},
  };
  // One reply without a user serves all six rows, so each must succeed on the stored user alone.
  answer(200, R"({"ok":true})");
  size_t seen = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const size_t events_before = publisher_.events().size();
    const auto outcome = row.call(context());
    ASSERT_TRUE(outcome.is_ok()) << error_of(outcome);
    const auto all = requests();
    // Requests pile up across the rows, so the count must grow by exactly one each time; only then
    // is back() the request of this row.
    ASSERT_EQ(all.size(), ++seen);
    EXPECT_EQ(all.back().method, row.method);
    EXPECT_EQ(all.back().path, row.path);
    EXPECT_EQ(all.back().body, row.body);
    EXPECT_EQ(all.back().headers.at("authorization"), "Bearer tok-u1");
    EXPECT_EQ(publisher_.events().size() - events_before, 3u) << "saved and announced, also without a user";
    // rfind with position 0 is a prefix test: the user object has to follow, but its content is
    // left open here.
    EXPECT_EQ(outcome.to_json_text().rfind(R"({"authenticated":true,"user":{)", 0), 0u) << outcome.to_json_text();
  }
}

// Two replies in turn: the first has no user, so only has_password changes and the name stays
// "Old"; the second brings a user, which takes the stored one's place.
TEST_F(AccountCmdsTest, ARepliedUserReplacesTheStoredOneAndAPasswordReplyWithoutOneMarksIt) {
  sign_in_as("u1");
  answer(200, R"({"ok":true})");
  ASSERT_TRUE(account_set_password(context(), "newpass1", std::nullopt).is_ok());
  // std::get throws if the manager holds no session here, which fails the test.
  auto stored = std::get<PersistedAccountSession>(manager_.current_session_token(""));
  EXPECT_TRUE(stored.user.has_password);
  EXPECT_EQ(stored.user.display_name, "Old");

  answer(200, R"({"ok":true,"user":)" + user_json("u1", "<b>小橘</b>", true) + "}");
  const auto outcome = account_update_profile(context(), "<b>小橘</b>", std::nullopt);
  ASSERT_TRUE(outcome.is_ok());
  EXPECT_EQ(nlohmann::json::parse(outcome.to_json_text()).at("user").at("displayName"), "<b>小橘</b>");
  // Looking for the literal tags also shows that the file keeps angle brackets unescaped.
  EXPECT_NE(read_file(dir_.path() / kSession, 1 << 20)->find("<b>小橘</b>"), std::string::npos) << "the file follows";
  EXPECT_EQ(std::get<PersistedAccountSession>(manager_.current_session_token("")).sync_cursor, SyncCursor{});
}

// Sends both commands through five kinds of refusal, then compares the whole session with the copy
// taken at the start, so a change made by any one of the ten calls would show.
TEST_F(AccountCmdsTest, RefusedChangesLeaveTheSessionAndNeverSignOut) {
  sign_in_as("u1");
  const auto before = std::get<PersistedAccountSession>(manager_.current_session_token(""));
  struct Row {
    const char* name;
    int status;
    const char* body;
    const char* password_error;
  };
  // A message from the server is shown as it is, even an empty one. Without a message, a refused
  // status gives the command's own text, also when the body says ok is true. A 200 whose ok is
  // missing or not a boolean gives the unexpected-reply text.
  const Row rows[] = {
      {"expired session", 401, R"({"ok":false,"message":"登录状态已过期，请重新登录"})", "登录状态已过期，请重新登录"},
      {"ok true at 400", 400, R"({"ok":true})", kSetPasswordFailedText},
      {"empty message", 403, R"({"ok":false,"message":""})", ""},
      {"no ok", 200, R"({"user":null})", kApiUnexpectedText},
      {"ok as text", 200, R"({"ok":"true"})", kApiUnexpectedText},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    answer(row.status, row.body);
    const auto password = account_set_password(context(), "secret-pass", "current");
    ASSERT_FALSE(password.is_ok());
    EXPECT_EQ(password.error_text(), row.password_error);
    const auto profile = account_update_profile(context(), "Name", std::nullopt);
    ASSERT_FALSE(profile.is_ok());
    // The fallback text differs per command, so the profile text is compared in that row only;
    // elsewhere the profile call just has to fail. The std::string makes this compare contents,
    // not pointers.
    if (std::string(row.password_error) == kSetPasswordFailedText) {
      EXPECT_EQ(profile.error_text(), kUpdateProfileFailedText);
    }
  }
  EXPECT_EQ(std::get<PersistedAccountSession>(manager_.current_session_token("")), before);
  EXPECT_TRUE(publisher_.events().empty());
}

TEST_F(AccountCmdsTest, SignedOutChangesSendNothing) {
  // The list is built in full before the loop starts, so all four commands have run by the first
  // check.
  for (const auto& outcome : {account_set_password(context(), "newpass1", std::nullopt),
                              account_update_profile(context(), "x", std::nullopt), account_list_sessions(context()),
                              account_revoke_session(context(), "s1", false)}) {
    ASSERT_FALSE(outcome.is_ok());
    EXPECT_EQ(outcome.error_text(), kSignedOutText);
  }
  EXPECT_TRUE(requests().empty());
}

// A sign-out, or another account's sign-in, while a change is in flight is never undone by its answer.
TEST_F(AccountCmdsTest, ASessionChangeDuringARequestStands) {
  // meanwhile is the session change made between the request and its answer; signed_in_after says
  // whether a session should be left afterwards.
  struct Row {
    const char* name;
    std::function<void()> meanwhile;
    bool signed_in_after;
  };
  const Row rows[] = {
      {"signed out", [this] { (void)manager_.save_account_session(std::nullopt); }, false},
      {"another user", [this] { sign_in_as("u2"); }, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    sign_in_as("u1");
    const size_t events_before = publisher_.events().size();
    // The lambda holds references to this iteration's row, so the hook is cleared right after the
    // call.
    on_request_ = [&](const SeenRequest&) { row.meanwhile(); };
    // The answer describes u1 under a name used nowhere else, so finding that name in the file
    // would mean the late reply was stored.
    answer(200, R"({"ok":true,"user":)" + user_json("u1", "Resurrected", true) + "}");
    const auto outcome = account_set_password(context(), "newpass1", std::nullopt);
    on_request_ = nullptr;
    // The change itself succeeded on the server, so the outcome is ok, but its JSON reports the
    // session as it is now: signed out in the first row, u2 in the second.
    ASSERT_TRUE(outcome.is_ok()) << error_of(outcome);
    const auto status = manager_.account_get_status();
    EXPECT_EQ(status.authenticated, row.signed_in_after);
    if (status.user) {
      EXPECT_EQ(status.user->id, "u2");
    }
    EXPECT_EQ(nlohmann::json::parse(outcome.to_json_text()).at("authenticated"), row.signed_in_after);
    const auto text = read_file(dir_.path() / kSession, 1 << 20);
    EXPECT_EQ(text.has_value(), row.signed_in_after);
    if (text) {
      EXPECT_EQ(text->find("Resurrected"), std::string::npos);
    }
    EXPECT_EQ(publisher_.events().size(), events_before) << "nothing changed here to announce";
  }
}

// Both commands get the same answer in each row. An accepted body is passed on as it came, and a
// refusal gives the server's message or the command's own text.
TEST_F(AccountCmdsTest, ListAndRemovalReplies) {
  sign_in_as("u1");
  struct Row {
    const char* name;
    int status;
    const char* body;
    bool ok;
    const char* list_error;
    const char* revoke_error;
  };
  // The first body has its keys out of alphabetical order, at the top and inside zeta, so parsing
  // and writing it again with sorted keys would fail the text comparison. The refusals cover a
  // message that is no string, a body that is no object, and a 404 whose message wins although ok
  // is true.
  const Row rows[] = {
      {"accepted, passed on in the server's order", 200,
       R"({"zeta":{"b":1,"a":2},"ok":true,"sessions":[{"session_id":"s1","is_current":true}],"desktop_limit":3})", true,
       "", ""},
      {"ok as text", 200, R"({"ok":"true"})", false, kListSessionsFailedText, kRevokeSessionFailedText},
      {"message not a text", 200, R"({"ok":false,"message":5})", false, kListSessionsFailedText,
       kRevokeSessionFailedText},
      {"ok true at 400", 404, R"({"ok":true,"message":"设备不存在或已下线"})", false, "设备不存在或已下线",
       "设备不存在或已下线"},
      {"not an object", 200, R"([true])", false, kListSessionsFailedText, kRevokeSessionFailedText},
      {"expired session", 401, R"({"ok":false,"message":"登录状态已过期"})", false, "登录状态已过期", "登录状态已过期"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    answer(row.status, row.body);
    const auto list = account_list_sessions(context());
    const auto revoke = account_revoke_session(context(), "s2", false);
    ASSERT_EQ(list.is_ok(), row.ok);
    ASSERT_EQ(revoke.is_ok(), row.ok);
    if (row.ok) {
      EXPECT_EQ(list.to_json_text(), row.body);
      EXPECT_EQ(revoke.to_json_text(), row.body);
    } else {
      EXPECT_EQ(list.error_text(), row.list_error);
      EXPECT_EQ(revoke.error_text(), row.revoke_error);
    }
  }
  EXPECT_TRUE(manager_.signed_in()) << "no reply signs out";
  EXPECT_TRUE(publisher_.events().empty());
  const auto all = requests();
  // The first two requests come from the first row: the list, then the removal.
  EXPECT_EQ(all[0].method, "GET");
  EXPECT_EQ(all[0].path, "/one/v1/auth/sessions");
  EXPECT_TRUE(all[0].body.empty());
  EXPECT_EQ(all[1].path, "/one/v1/auth/sessions/revoke");
}

// Revoking the others drops the given id "s9" from the body. An absent id is sent as an empty
// string, and blanks inside or around an id are kept.
TEST_F(AccountCmdsTest, RemovalBodies) {
  sign_in_as("u1");
  answer(200, R"({"ok":true})");
  ASSERT_TRUE(account_revoke_session(context(), "s9", true).is_ok());
  ASSERT_TRUE(account_revoke_session(context(), std::nullopt, false).is_ok());
  ASSERT_TRUE(account_revoke_session(context(), " s 7 ", false).is_ok());
  const auto all = requests();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].body, R"({"revoke_others":true})");
  EXPECT_EQ(all[1].body, R"({"session_id":""})");
  EXPECT_EQ(all[2].body, R"({"session_id":" s 7 "})");
  EXPECT_TRUE(manager_.signed_in());
}

TEST_F(AccountCmdsTest, LogoutSignsOutWhateverTheServerAnswers) {
  struct Row {
    const char* name;
    int status;
    const char* body;
  };
  const Row rows[] = {
      {"accepted", 200, R"({"ok":true})"},
      {"refused", 401, R"({"ok":false})"},
      {"not JSON", 200, "<html>"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    sign_in_as("u1");
    // A notice is planted first, so the null lastNotice below shows that logout clears it.
    manager_.set_last_notice("旧的提示");
    answer(row.status, row.body);
    const size_t before = requests().size();
    const auto outcome = account_logout(context());
    ASSERT_TRUE(outcome.is_ok());
    EXPECT_EQ(outcome.to_json_text().rfind(R"({"authenticated":false,"user":null,)", 0), 0u);
    EXPECT_EQ(nlohmann::json::parse(outcome.to_json_text()).at("lastNotice"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / kSession));
    const auto all = requests();
    // The logout call must be the first new request, at index before; further requests may follow
    // it.
    ASSERT_GT(all.size(), before);
    EXPECT_EQ(all[before].path, "/one/v1/auth/logout");
    EXPECT_EQ(all[before].headers.at("authorization"), "Bearer tok-u1");
    EXPECT_TRUE(all[before].body.empty());
    EXPECT_EQ(all[before].headers.count("content-type"), 0u);
    EXPECT_EQ(publisher_.events().back(), "tray");
  }
}

TEST_F(AccountCmdsTest, LogoutOfflineStillSignsOut) {
  ApiConfig offline;
  offline.primary_base = "https://127.0.0.1:" + std::to_string(closed_loopback_port());
  // Both bases point at the refusing port, so switching to the second one cannot reach a server
  // either.
  offline.secondary_base = offline.primary_base;
  const ApiClient nowhere(offline);
  sign_in_as("u1");
  // Only the client differs from the usual context; the manager and publisher are the fixture's,
  // so the sign-out is visible in them.
  AccountCommandContext ctx{nowhere, manager_, publisher_, kDeviceHash, nullptr};
  const auto outcome = account_logout(ctx);
  ASSERT_TRUE(outcome.is_ok());
  EXPECT_FALSE(manager_.signed_in());
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / kSession));
}

TEST_F(AccountCmdsTest, SignedOutLogoutSendsNothingDeletesALeftOverFileAndAnnounces) {
  // The file is written behind the manager's back, which stays signed out. nullopt means the write
  // worked; without that check, a failed write would let the later absence test pass for nothing.
  ASSERT_TRUE(write_file_atomically(dir_.path() / kSession, "{\"left\":\"over\"}") == std::nullopt);
  const auto outcome = account_logout(context());
  ASSERT_TRUE(outcome.is_ok());
  EXPECT_TRUE(requests().empty());
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / kSession));
  const auto events = publisher_.events();
  ASSERT_EQ(events.size(), 3u);
  // Signing out while already signed out still announces three events, the account state first.
  EXPECT_EQ(events[0].rfind(R"(account-updated {"authenticated":false)", 0), 0u);
}

}  // namespace
}  // namespace pawvella::testing
