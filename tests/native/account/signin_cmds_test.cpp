// E-mail code and password sign-in against a scripted HTTPS server: the exact bodies, the reading of
// the replies, the texts, and what a sign-in stores and announces.
#include "account_cmds_fixture.h"

namespace pawvella::testing {
namespace {

// Tests the sign-in commands from the outside: a test scripts the server's reply with answer(),
// calls a command with the fixture's context(), and then looks at four traces. These are the
// requests sent, the session held by manager_, the events in publisher_ and the number of syncs in
// syncs_. A successful sign-in is stored, announced and then synced, in that order, and several
// tests depend on it. Refused input must leave no request behind, and a refused reply no change to
// the session.
const std::string kAnyUser = user_json("u1");

// The user is pasted in as it is, so it has to be a complete JSON value.
std::string signed_in_reply(const std::string& user = kAnyUser) {
  return R"({"ok":true,"session_token":"tok-new","user":)" + user + "}";
}

TEST_F(AccountCmdsTest, SendOtpSendsTheNormalisedAddressAndFillsTheDefaults) {
  answer(200, R"({"ok":true})");
  const auto outcome = account_send_otp(context(), "\u3000 Mia.\u00c4@Example.COM\u0085");
  ASSERT_TRUE(outcome.is_ok()) << error_of(outcome);
  // The reply held nothing but ok, so the address is the one that was sent, and 600 and 60 are the
  // app's own defaults.
  EXPECT_EQ(outcome.to_json_text(), "{\"email\":\"mia.\u00e4@example.com\",\"expiresIn\":600,\"cooldownSeconds\":60}");
  ASSERT_EQ(requests().size(), 1u);
  EXPECT_EQ(requests()[0].method, "POST");
  EXPECT_EQ(requests()[0].path, "/one/v1/auth/send-code");
  EXPECT_EQ(requests()[0].body, "{\"email\":\"mia.\u00e4@example.com\"}") << "UTF-8 as it is, not escaped";
  EXPECT_FALSE(requests()[0].has_header("authorization"));
  EXPECT_TRUE(publisher_.events().empty()) << "sending a code announces nothing";
}

TEST_F(AccountCmdsTest, SendOtpReplies) {
  struct Row {
    const char* name;
    int status;
    const char* body;
    std::string expected;  // the answer text, or the error text
    bool ok;
  };
  // A missing or null field takes its default, but a value of the wrong form, such as -1 or 1.5,
  // makes the whole reply unreadable. A status of 400 is a failure even if the body says ok. A
  // message from the server is passed on as it is, and an empty one is not replaced by the
  // fallback text.
  const Row rows[] = {
      {"server values", 200, R"({"ok":true,"email":"x@y.z","expires_in":300,"cooldown_seconds":30,"dev_code":"123456"})",
       R"({"email":"x@y.z","expiresIn":300,"cooldownSeconds":30,"devCode":"123456"})", true},
      {"nulls count as missing", 200, R"({"ok":true,"email":null,"dev_code":null,"extra":[1]})",
       R"({"email":"a@b.cd","expiresIn":600,"cooldownSeconds":60})", true},
      {"status 400 with ok true", 400, R"({"ok":true})", kSendCodeFailedText, false},
      {"refusal with a message", 429, R"({"ok":false,"message":"请求过于频繁"})", "请求过于频繁", false},
      {"empty message stays empty", 200, R"({"ok":false,"message":""})", "", false},
      {"no ok is unreadable", 200, R"({"email":"a@b.cd"})", kApiUnexpectedText, false},
      {"a repeated key is unreadable", 200, R"({"ok":true,"ok":true})", kApiUnexpectedText, false},
      {"a negative cooldown is unreadable", 200, R"({"ok":true,"cooldown_seconds":-1})", kApiUnexpectedText, false},
      {"a fractional expiry is unreadable", 200, R"({"ok":true,"expires_in":1.5})", kApiUnexpectedText, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    answer(row.status, row.body);
    const auto outcome = account_send_otp(context(), "a@b.cd");
    ASSERT_EQ(outcome.is_ok(), row.ok) << error_of(outcome);
    EXPECT_EQ(row.ok ? outcome.to_json_text() : outcome.error_text(), row.expected);
  }
}

TEST_F(AccountCmdsTest, AddressesRefusedBeforeAnyRequest) {
  // "a@bc" has an at sign but only four bytes, and "abcdef" is long enough but has none. The at
  // sign between two ideographic spaces is seven bytes long before trimming and one byte after it,
  // so the length has to be measured on the trimmed address.
  for (const char* email : {"abc", "a@bc", "    ", "\u3000@\u3000", "abcdef"}) {
    SCOPED_TRACE(email);
    const auto outcome = account_send_otp(context(), email);
    ASSERT_FALSE(outcome.is_ok());
    EXPECT_EQ(outcome.error_text(), kInvalidEmailText);
  }
  EXPECT_TRUE(requests().empty());
  answer(200, R"({"ok":true})");
  EXPECT_TRUE(account_send_otp(context(), "a@bcd").is_ok()) << "five bytes with the at sign are sent";
  EXPECT_EQ(requests().size(), 1u);
}

TEST_F(AccountCmdsTest, CodesRefusedBeforeAnyRequest) {
  // The full-width digits are six characters but not ASCII digits. In "12 456" the blank is inside
  // the code, where trimming does not reach, so five digits and a blank do not pass for six
  // digits.
  for (const char* code : {"12345", "1234567", "12a456", "\uff11\uff12\uff13\uff14\uff15\uff16", "", "12 456"}) {
    SCOPED_TRACE(code);
    const auto outcome = account_verify_otp(context(), "a@b.cd", code);
    ASSERT_FALSE(outcome.is_ok());
    EXPECT_EQ(outcome.error_text(), kInvalidCodeText);
  }
  EXPECT_TRUE(requests().empty());
  EXPECT_FALSE(manager_.signed_in());
}

TEST_F(AccountCmdsTest, VerifyOtpSendsTheSortedBodyStoresAndSyncs) {
  answer(200, signed_in_reply());
  const auto outcome = account_verify_otp(context(), " Mia@Example.com ", "\u3000123456 ");
  ASSERT_TRUE(outcome.is_ok()) << error_of(outcome);
  ASSERT_EQ(requests().size(), 1u);
  EXPECT_EQ(requests()[0].path, "/one/v1/auth/verify-code");
  // Compared as text, so the order of the keys counts: they are sorted by name. The address and
  // the code arrive trimmed, and the address in lower case.
  EXPECT_EQ(requests()[0].body, R"({"client_type":"desktop","code":"123456","device_hash":")" + kDeviceHash +
                                    R"(","device_label":"Windows","email":"mia@example.com"})");
  EXPECT_EQ(syncs_, 1);
  const auto answer_json = nlohmann::ordered_json::parse(outcome.to_json_text());
  EXPECT_EQ(outcome.to_json_text().rfind(R"({"status":{"authenticated":true,)", 0), 0u) << outcome.to_json_text();
  // The notice must be present as null; at() throws if the key is left out.
  EXPECT_EQ(answer_json.at("notice"), nullptr);
  const auto events = publisher_.events();
  ASSERT_EQ(events.size(), 3u) << "one announcement: event, skin list, tray";
  EXPECT_EQ(events[0].rfind(R"(account-updated {"authenticated":true,"user":{"id":"u1")", 0), 0u) << events[0];
  EXPECT_EQ(events[1], "skins");
  EXPECT_EQ(events[2], "tray");

  // std::get throws if the manager answers with anything other than a session, so this line also
  // checks that the user is signed in.
  auto stored = std::get<PersistedAccountSession>(manager_.current_session_token(""));
  EXPECT_EQ(stored.session_token, "tok-new");
  EXPECT_EQ(stored.user.avatar_color, "cat:#55769c");
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "account_session.json"));
}

TEST_F(AccountCmdsTest, VerifyOtpRefusalsAndIncompleteReplies) {
  // A user object without an id makes the whole reply unreadable, which is a different error from
  // having no user at all. An empty token counts as no token. With status 503 the busy text is
  // shown, although the body alone would read as a plain refusal.
  const ReplyCase rows[] = {
      {"wrong code", 401, R"({"ok":false,"message":"验证码不正确或已过期"})", "验证码不正确或已过期"},
      {"refused without a message", 400, R"({"ok":false})", kVerifyCodeFailedText},
      {"accepted with an empty token", 200, R"({"ok":true,"session_token":"","user":)" + kAnyUser + "}", kNoTokenText},
      {"accepted without a token", 200, R"({"ok":true,"user":)" + kAnyUser + "}", kNoTokenText},
      {"accepted without a user", 200, R"({"ok":true,"session_token":"t"})", kNoUserText},
      {"a user without an id is unreadable", 200, R"({"ok":true,"session_token":"t","user":{"email":"a"}})",
       kApiUnexpectedText},
      {"server down", 503, R"({"ok":false})", api_busy_text(503)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    answer(row.status, row.body);
    const auto outcome = account_verify_otp(context(), "a@b.cd", "654321");
    ASSERT_FALSE(outcome.is_ok());
    EXPECT_EQ(outcome.error_text(), row.error);
    EXPECT_EQ(outcome.error_text().find("654321"), std::string::npos) << "the code never reaches an error text";
  }
  // Checked once after the loop, because none of the rows may have left a session, a file, a sync
  // or an event behind.
  EXPECT_FALSE(manager_.signed_in());
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "account_session.json"));
  EXPECT_EQ(syncs_, 0);
  EXPECT_TRUE(publisher_.events().empty());
}

TEST_F(AccountCmdsTest, TheSameUserKeepsTheCursorAnotherStartsAtZero) {
  const SyncCursor cursor{120, 20, 5000, 7};
  // Gives the manager an earlier session of u1 with a cursor other than zero, so that keeping it
  // can be told apart from starting afresh.
  sign_in_as("u1", cursor);
  answer(200, signed_in_reply(user_json("u1")));
  ASSERT_TRUE(account_verify_otp(context(), "a@b.cd", "111111").is_ok());
  auto again = std::get<PersistedAccountSession>(manager_.current_session_token(""));
  EXPECT_EQ(again.sync_cursor, cursor);
  // The stored cloud progress stays together with the cursor, since both describe the same
  // account.
  EXPECT_EQ(again.cloud.stars, 42u);
  EXPECT_EQ(again.last_sync_at, 0u) << "the sync sets it";
  EXPECT_EQ(again.user.display_name, "Mia") << "the reply's user replaces the stored one";

  // There is no logout in between: u2 signs in over u1's session, so the change of user id alone
  // must clear the cursor and the cloud progress.
  answer(200, signed_in_reply(user_json("u2")));
  ASSERT_TRUE(account_verify_otp(context(), "a@b.cd", "222222").is_ok());
  auto other = std::get<PersistedAccountSession>(manager_.current_session_token(""));
  EXPECT_EQ(other.user.id, "u2");
  EXPECT_EQ(other.sync_cursor, SyncCursor{});
  EXPECT_EQ(other.cloud, CloudProgress{});
}

TEST_F(AccountCmdsTest, AFailedFirstSyncLeavesTheUserSignedIn) {
  sync_ = [] { return SyncRunOutcome(std::string("同步失败：服务器繁忙")); };
  answer(200, signed_in_reply());
  const auto outcome = account_verify_otp(context(), "a@b.cd", "123456");
  // A failed outcome does not mean signed out here. The session was stored before the sync ran,
  // and the command hands on the sync's error text.
  ASSERT_FALSE(outcome.is_ok());
  EXPECT_EQ(outcome.error_text(), "同步失败：服务器繁忙");
  EXPECT_TRUE(manager_.account_get_status().authenticated);
  EXPECT_EQ(publisher_.events().size(), 3u) << "the sign-in was announced before the sync";
}

TEST_F(AccountCmdsTest, TheLoginNoticeFollowsACloudBackupOnly) {
  struct Row {
    const char* name;
    bool has_settings;
    std::optional<std::string> sync_notice;
    std::optional<std::string> expected_notice;
    // Counts rounds of announcements, not single events. A round is three events, so 2 here means
    // six more events below.
    size_t announcements;
  };
  // A settings backup in the cloud brings the login notice and a second announcement, because the
  // status has changed since the first one. If the sync brings a notice of its own, that one is
  // returned and no second round follows.
  const Row rows[] = {
      {"no backup", false, std::nullopt, std::nullopt, 1},
      {"a settings backup", true, std::nullopt, kLoginNotice, 2},
      {"the sync's own notice wins", true, "已合并云端进度", "已合并云端进度", 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    syncs_ = 0;
    // The lambda refers to the rows and other locals of this test, so sync_ may run only while the
    // test body is still active.
    sync_ = [&] {
      SyncRunResult result;
      result.status = manager_.account_get_status();
      result.status.cloud.has_settings = row.has_settings;
      result.notice = row.sync_notice;
      return SyncRunOutcome(result);
    };
    // Events pile up over the rows, so each row is measured by the difference.
    const size_t before = publisher_.events().size();
    answer(200, signed_in_reply());
    const auto outcome = account_verify_otp(context(), "a@b.cd", "123456");
    ASSERT_TRUE(outcome.is_ok()) << error_of(outcome);
    const auto result = nlohmann::json::parse(outcome.to_json_text());
    // A default-built json is null, which is what the answer must hold when no notice is expected.
    EXPECT_EQ(result.at("notice"), row.expected_notice ? nlohmann::json(*row.expected_notice) : nlohmann::json());
    EXPECT_EQ(publisher_.events().size() - before, row.announcements * 3);
    // The second row leaves the login notice in the manager and the third expects none, so a new
    // sign-in has to drop the old notice as well.
    EXPECT_EQ(manager_.account_get_status().last_notice,
              row.sync_notice ? std::nullopt : row.expected_notice)
        << "the manager keeps the login notice only";
    if (row.announcements == 2) {
      EXPECT_EQ(result.at("status").at("lastNotice"), kLoginNotice) << "the answer carries a fresh status";
      EXPECT_NE(publisher_.events().back().find("tray"), std::string::npos);
      // The last round ends with the tray event, so its account event, which carries the status
      // with the notice, is third from the end.
      EXPECT_NE(publisher_.events()[publisher_.events().size() - 3].find(kLoginNotice), std::string::npos);
    }
  }
  // size() counts bytes of UTF-8, not characters, so a change to the notice's wording is likely to
  // show up here.
  EXPECT_EQ(std::string(kLoginNotice).size(), 112u);
}

TEST_F(AccountCmdsTest, PasswordSignInSendsThePasswordUntrimmed) {
  answer(200, signed_in_reply());
  // The address is trimmed and lower-cased, but blanks in a password belong to it, and cutting
  // them off would send a different password.
  const auto outcome = account_login_password(context(), " Mia@Example.com", "  s3cret pass ");
  ASSERT_TRUE(outcome.is_ok()) << error_of(outcome);
  ASSERT_EQ(requests().size(), 1u);
  EXPECT_EQ(requests()[0].path, "/one/v1/auth/login-password");
  EXPECT_EQ(requests()[0].body, R"({"client_type":"desktop","device_hash":")" + kDeviceHash +
                                    R"(","device_label":"Windows","email":"mia@example.com","password":"  s3cret pass "})");
  EXPECT_TRUE(manager_.signed_in());

  // The address is empty once trimmed, and the password is empty as given. Either one is enough
  // for the refusal.
  for (auto [email, password] : {std::pair{" \u3000 ", "pw"}, std::pair{"a@b.cd", ""}}) {
    const auto refused = account_login_password(context(), email, password);
    ASSERT_FALSE(refused.is_ok());
    EXPECT_EQ(refused.error_text(), kMissingCredentialsText);
  }
  EXPECT_EQ(requests().size(), 1u) << "nothing sent for missing credentials";
}

TEST_F(AccountCmdsTest, PasswordRefusalsAndTheNewDeviceText) {
  const std::string marker = kNewDeviceMarker;
  // For a new device the error text is a marker followed by JSON that the page can take apart.
  // Fields the server leaves out are filled in: 60 seconds, a null devCode and the address that
  // was sent, already in lower case. The code must match exactly, so another case or a leading
  // blank gives the ordinary refusal. With status 200 and ok the same code counts as an accepted
  // sign-in that lacks its token.
  const ReplyCase rows[] = {
      {"bare new-device refusal", 403, R"({"ok":false,"code":"NEW_DEVICE_OTP_REQUIRED"})",
       marker + R"({"code":"NEW_DEVICE_OTP_REQUIRED","cooldownSeconds":60,"devCode":null,"email":"mia@example.com",)"
                R"("message":"检测到新设备登录，已向邮箱发送 6 位安全验证码"})"},
      {"new-device refusal with values", 403,
       R"({"ok":false,"code":"NEW_DEVICE_OTP_REQUIRED","email":"m@x.cn","cooldown_seconds":45,"dev_code":"024680",)"
       R"("message":"请查收\"安全码\""})",
       marker + R"({"code":"NEW_DEVICE_OTP_REQUIRED","cooldownSeconds":45,"devCode":"024680","email":"m@x.cn",)"
                R"("message":"请查收\"安全码\""})"},
      {"code in another case", 403, R"({"ok":false,"code":"new_device_otp_required"})", kPasswordRefusedText},
      {"code with blanks around", 403, R"({"ok":false,"code":" NEW_DEVICE_OTP_REQUIRED"})", kPasswordRefusedText},
      {"wrong password", 401, R"({"ok":false,"message":"邮箱或密码不正确"})", "邮箱或密码不正确"},
      {"accepted new-device code without a token", 200, R"({"ok":true,"code":"NEW_DEVICE_OTP_REQUIRED"})",
       kNoTokenText},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    answer(row.status, row.body);
    const auto outcome = account_login_password(context(), "MIA@example.com", "hunter22!");
    ASSERT_FALSE(outcome.is_ok());
    EXPECT_EQ(outcome.error_text(), row.error);
    EXPECT_EQ(outcome.error_text().find("hunter22"), std::string::npos);
  }
  EXPECT_FALSE(manager_.signed_in());
}

TEST_F(AccountCmdsTest, ARefusalLeavesAStoredSessionAlone) {
  sign_in_as("u1");
  // This 401 is about the address and password just typed, not about the stored token, so it must
  // not end the session that exists.
  answer(401, R"({"ok":false,"message":"登录状态已过期"})");
  EXPECT_FALSE(account_login_password(context(), "a@b.cd", "password1").is_ok());
  EXPECT_EQ(std::get<PersistedAccountSession>(manager_.current_session_token("")).session_token, "tok-u1");
}

}  // namespace
}  // namespace pawvella::testing
