// Sign-in by e-mail code and by password against the running server.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "api_helpers.h"
#include "loopback_https_server.h"

namespace pawvella::testing {
namespace {

// The verify-code tests expect this one text for a wrong, reused, used-up or expired code, so the
// reply does not tell the cases apart.
const char* const kWrongCode = "验证码不正确或已过期";
// Expected for a wrong password, an unknown address and an account without a password alike.
// KnownDeviceSignsInAndRefusalsLookAlike holds all three to it.
const char* const kBadLogin = "邮箱或密码不正确";

// A request body and the refusal it must get.
struct RefusalRow {
  // Goes to SCOPED_TRACE, so a failure inside the loop names its row.
  const char* name;
  Json body;
  int status;
  // The tests build the whole expected body from this, {"ok": false, "message": ...}, so a refusal
  // carrying any further member fails too.
  const char* message;
};

// GoogleTest constructs a new fixture object for every test, so each one runs against its own
// server and directory. Accounts, codes and quota counts never carry over from one test to the
// next.
class AuthFlow : public ::testing::Test {
 protected:
  // Must stay declared before server_. Members are initialized in declaration order and destroyed
  // in reverse, so the directory exists when the server receives its path and is removed only
  // after the server object is gone.
  TempDir dir_;
  // The tests on this fixture need codes without a wait between them: the first test expects
  // cooldown_seconds to be 0, and several request codes for one address back to back.
  ServerProcess server_{dir_.path(), quick_codes()};
};

// Gives a six-digit code that is certain to differ from the real one: "123456" yields "000000",
// and "000000" yields "111111". A random guess could now and then hit the real code and make a
// test fail by chance.
std::string other_code(const std::string& code) { return code == "000000" ? "111111" : "000000"; }

TEST_F(AuthFlow, EmailCodeSignsInAndCreatesTheAccount) {
  // The address goes out with outer spaces and capitals. From here on the test uses only the
  // trimmed lower-case form, which the reply, the mailbox and the account must all share.
  const HttpReply sent = server_.send_json("POST", "/v1/auth/send-code", {{"email", "  Mia@Example.COM "}});
  ASSERT_EQ(sent.status, 200) << sent.raw;
  // Comparing the whole body also proves that nothing else is in it, above all no dev_code, which
  // only a server in development mode may return.
  EXPECT_EQ(sent.body,
            (Json{{"ok", true}, {"email", "mia@example.com"}, {"expires_in", 600}, {"cooldown_seconds", 0}}));
  const std::string code = server_.take_mailed_code("mia@example.com");
  ASSERT_EQ(code.size(), 6u);

  // The miss comes before the right code on purpose: a single wrong guess must be refused without
  // using the code up.
  const HttpReply wrong =
      server_.send_json("POST", "/v1/auth/verify-code", verify_body("mia@example.com", other_code(code), 1));
  EXPECT_EQ(wrong.status, 400);
  EXPECT_EQ(wrong.body, (Json{{"ok", false}, {"message", kWrongCode}}));

  const HttpReply right = server_.send_json("POST", "/v1/auth/verify-code", verify_body("mia@example.com", code, 1));
  ASSERT_EQ(right.status, 200) << right.raw;
  const std::string token = pick(right.body, "/session_token");
  EXPECT_EQ(token.size(), 43u);
  const Json user = pick(right.body, "/user");
  EXPECT_EQ(pick(user, "/email"), "mia@example.com");
  EXPECT_EQ(pick(user, "/display_name"), "mia");
  EXPECT_EQ(pick(user, "/avatar_color"), "#c97b3e");
  EXPECT_EQ(pick(user, "/has_password"), false);
  // The ids have no predictable value, so they are only required to be non-empty.
  // get<std::string>() throws if the member is missing or not a string, which fails the test as
  // well.
  EXPECT_FALSE(pick(user, "/id").get<std::string>().empty());
  EXPECT_FALSE(pick(user, "/short_uid").get<std::string>().empty());

  const HttpReply me = server_.send("GET", "/v1/auth/me", {}, token);
  ASSERT_EQ(me.status, 200) << me.raw;
  EXPECT_EQ(pick(me.body, "/authenticated"), true);
  // Both replies must describe the user identically, member for member, so a member added to one
  // of them has to appear in the other.
  EXPECT_EQ(pick(me.body, "/user"), user);
  EXPECT_EQ(pick(me.body, "/cloud_summary/stars"), 0);
  EXPECT_EQ(pick(me.body, "/cloud_summary/has_cosmetics"), false);

  // A second sign-in to the same address reaches the same account.
  const std::string again = sign_in(server_, "mia@example.com", 2);
  EXPECT_EQ(pick(server_.send("GET", "/v1/auth/me", {}, again).body, "/user/id"), pick(user, "/id"));
}

TEST_F(AuthFlow, UsedCodeServesOnlyARetryOfTheSameDevice) {
  ASSERT_EQ(server_.send_json("POST", "/v1/auth/send-code", {{"email", "leo@example.com"}}).status, 200);
  const std::string code = server_.take_mailed_code("leo@example.com");
  const HttpReply first = server_.send_json("POST", "/v1/auth/verify-code", verify_body("leo@example.com", code, 1));
  ASSERT_EQ(first.status, 200);

  // Same address and same code, but device 2. The code was spent by device 1, so this gets the
  // refusal a wrong code gets.
  const HttpReply other = server_.send_json("POST", "/v1/auth/verify-code", verify_body("leo@example.com", code, 2));
  EXPECT_EQ(other.status, 400);
  EXPECT_EQ(pick(other.body, "/message"), kWrongCode);

  // A retried request from the first device (its reply was lost) is answered with the same session;
  // it opens no second one.
  const std::string token = pick(first.body, "/session_token");
  for (const char* client_type : {"desktop", "web"}) {
    SCOPED_TRACE(client_type);
    // Built anew in each round, so the two requests differ in client_type alone.
    Json again = verify_body("leo@example.com", code, 1);
    again["client_type"] = client_type;
    const HttpReply retry = server_.send_json("POST", "/v1/auth/verify-code", again);
    if (retry.status == 200) {
      EXPECT_EQ(pick(retry.body, "/session_token"), token);
    }
    // Address, code and device all match the first request here. The changed client type alone
    // must turn the retry into a refusal, so a code used on the desktop cannot also open a web
    // session.
    if (std::string(client_type) == "web") {
      EXPECT_EQ(retry.status, 400) << retry.raw;
    }
  }
  // The refused requests above must not have ended the session that the code opened first.
  EXPECT_EQ(server_.send("GET", "/v1/auth/me", {}, token).status, 200);
  const HttpReply sessions = server_.send("GET", "/v1/auth/sessions", {}, token);
  // Exactly one entry shows that neither the other device nor the two retries left a session
  // behind.
  EXPECT_EQ(pick(sessions.body, "/sessions").size(), 1u) << sessions.raw;
  // Once signed out, the same retry opens nothing.
  ASSERT_EQ(server_.send("POST", "/v1/auth/logout", {}, token).status, 200);
  // This repeats the very first request. Only the sign-out lies between them, so a 400 shows that
  // the retry rule depends on the session still being open.
  const HttpReply after = server_.send_json("POST", "/v1/auth/verify-code", verify_body("leo@example.com", code, 1));
  EXPECT_EQ(after.status, 400) << after.raw;
  EXPECT_EQ(pick(after.body, "/session_token"), nullptr);
}

TEST_F(AuthFlow, FiveMissesEndTheCode) {
  ASSERT_EQ(server_.send_json("POST", "/v1/auth/send-code", {{"email", "kim@example.com"}}).status, 200);
  const std::string code = server_.take_mailed_code("kim@example.com");
  // All five misses come from one device and one client address.
  // TheOwnerSignsInAfterAnAttackFromElsewhere shows the other side: nine misses from a different
  // client address leave the owner's code usable.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(
        server_.send_json("POST", "/v1/auth/verify-code", verify_body("kim@example.com", other_code(code), 1)).status,
        400);
  }
  // The digits are right this time, so the 400 can only come from the five misses before it. The
  // text does not reveal that the code was correct.
  const HttpReply right = server_.send_json("POST", "/v1/auth/verify-code", verify_body("kim@example.com", code, 1));
  EXPECT_EQ(right.status, 400);
  EXPECT_EQ(pick(right.body, "/message"), kWrongCode);
}

TEST_F(AuthFlow, BadAddressesAndCodesAreRefused) {
  const RefusalRow rows[] = {
      {"no at sign", {{"email", "nobody.example.com"}}, 422, "请输入有效的邮箱地址"},
      {"too short", {{"email", "a@b"}}, 422, "请输入有效的邮箱地址"},
      {"two at signs", {{"email", "a@b@example.com"}}, 422, "请输入有效的邮箱地址"},
      {"control character", {{"email", "a\x01@example.com"}}, 422, "请输入有效的邮箱地址"},
      {"zero-width space", {{"email", "a\u200b@example.com"}}, 422, "请输入有效的邮箱地址"},
      {"right-to-left mark", {{"email", "a\u200f@example.com"}}, 422, "请输入有效的邮箱地址"},
      {"direction override", {{"email", "a\u202e@example.com"}}, 422, "请输入有效的邮箱地址"},
      {"word joiner", {{"email", "a\u2060@example.com"}}, 422, "请输入有效的邮箱地址"},
      {"invisible plus", {{"email", "a\u2064@example.com"}}, 422, "请输入有效的邮箱地址"},
      {"direction isolate", {{"email", "a\u2066@example.com"}}, 422, "请输入有效的邮箱地址"},
      {"pop isolate", {{"email", "a\u2069@example.com"}}, 422, "请输入有效的邮箱地址"},
      {"byte order mark", {{"email", "\ufeffa@example.com"}}, 422, "请输入有效的邮箱地址"},
      {"not a string", {{"email", 42}}, 422, "请输入有效的邮箱地址"},
      {"missing", Json::object(), 422, "请输入有效的邮箱地址"},
  };
  for (const RefusalRow& row : rows) {
    SCOPED_TRACE(row.name);
    const HttpReply reply = server_.send_json("POST", "/v1/auth/send-code", row.body);
    EXPECT_EQ(reply.status, row.status);
    EXPECT_EQ(reply.body, (Json{{"ok", false}, {"message", row.message}}));
  }
  // A five-digit code counts as a wrong code (400), while a malformed device hash is an invalid
  // request (422).
  Json short_code = verify_body("zoe@example.com", "12345", 1);
  EXPECT_EQ(server_.send_json("POST", "/v1/auth/verify-code", short_code).status, 400);
  // The code has the proper six digits, so the device hash is the only malformed part of this
  // body.
  Json bad_device = verify_body("zoe@example.com", "123456", 1);
  bad_device["device_hash"] = "ABC";
  EXPECT_EQ(server_.send_json("POST", "/v1/auth/verify-code", bad_device).status, 422);
  // No code was ever requested for this address, so the zero shows that verify-code requests send
  // no mail themselves.
  EXPECT_EQ(server_.mails_to("zoe@example.com"), 0u);
}

TEST(AuthCodes, ExpiredCodeIsRefused) {
  TempDir dir;
  // Tests in this group start their own server instead of using the fixture, because each needs
  // its own options. Here a code lives for one second.
  ServerProcess server(dir.path(), {"--code-ttl", "1", "--code-cooldown", "0"});
  ASSERT_EQ(server.send_json("POST", "/v1/auth/send-code", {{"email", "old@example.com"}}).status, 200);
  const std::string code = server.take_mailed_code("old@example.com");
  // The wait exceeds the one-second lifetime by 1.1 seconds, so the code is past its end even if
  // expiry is reckoned in whole seconds and comes out up to a second late.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  const HttpReply late = server.send_json("POST", "/v1/auth/verify-code", verify_body("old@example.com", code, 1));
  EXPECT_EQ(late.status, 400);
  EXPECT_EQ(pick(late.body, "/message"), kWrongCode);
}

TEST(AuthCodes, RequestWithinTheCooldownSendsNoSecondMail) {
  TempDir dir;
  // Started without extra options, so the default cooldown of a minute applies. The fixture's
  // server would not do, as it answers with a cooldown of 0.
  ServerProcess server(dir.path());
  // Read before the first request, so the measured time can only be longer than the time the
  // server has been counting, never shorter. That keeps the lower bound below valid on a slow
  // machine.
  const auto first_sent = std::chrono::steady_clock::now();
  ASSERT_EQ(server.send_json("POST", "/v1/auth/send-code", {{"email", "amy@example.com"}}).status, 200);
  const HttpReply again = server.send_json("POST", "/v1/auth/send-code", {{"email", "amy@example.com"}});
  // What is left of the minute: less by the whole seconds the two requests took, and one for rounding.
  const auto took = std::chrono::ceil<std::chrono::seconds>(std::chrono::steady_clock::now() - first_sent).count();
  // Asking again too early is not an error: the reply is still 200 and tells the remaining wait.
  // Only a used-up quota answers 429.
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(pick(again.body, "/ok"), true);
  EXPECT_LE(pick(again.body, "/cooldown_seconds").get<uint64_t>(), 60u);
  // If both requests take 0.2 s, took is rounded up to 1 and any value from 58 to 60 passes. The
  // signed type matters because a very slow run can push the bound below zero.
  EXPECT_GE(pick(again.body, "/cooldown_seconds").get<int64_t>(), 60 - took - 1) << "after " << took << " s";
  // Counted before the code is taken, since mail that has been taken no longer counts;
  // NewDeviceNeedsAMailedCodeFirst relies on that when it expects 0.
  EXPECT_EQ(server.mails_to("amy@example.com"), 1u);
  // The first code still signs in.
  const std::string code = server.take_mailed_code("amy@example.com");
  EXPECT_EQ(server.send_json("POST", "/v1/auth/verify-code", verify_body("amy@example.com", code, 1)).status, 200);
}

TEST(AuthCodes, QuotasPerAddressAndPerClient) {
  TempDir dir;
  // With the cooldown at 0, only the quotas can refuse a request. Both windows have to outlast the
  // test, or an early request could drop out of the count and the expected 429 would become a 200.
  ServerProcess server(dir.path(), {"--code-cooldown", "0", "--codes-per-email", "2", "--codes-per-ip", "4",
                                    "--codes-per-email-window", kWindowPastTheTest, "--codes-per-ip-window", kWindowPastTheTest});
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(server.send_json("POST", "/v1/auth/send-code", {{"email", "bob@example.com"}}).status, 200);
  }
  // The refused request still counts against the client: bob's two mails and this refusal make 3
  // of 4, cat's request is the fourth, and dan's is the fifth and gets 429.
  const HttpReply third = server.send_json("POST", "/v1/auth/send-code", {{"email", "bob@example.com"}});
  EXPECT_EQ(third.status, 429);
  EXPECT_EQ(pick(third.body, "/ok"), false);
  // The cooldown is switched off on this server, so a wait above zero must come from the quota
  // window.
  EXPECT_GT(pick(third.body, "/cooldown_seconds").get<uint64_t>(), 0u);
  EXPECT_EQ(server.mails_to("bob@example.com"), 2u);
  // The client's own quota (4, of which 3 were used) stops other addresses too.
  EXPECT_EQ(server.send_json("POST", "/v1/auth/send-code", {{"email", "cat@example.com"}}).status, 200);
  EXPECT_EQ(server.send_json("POST", "/v1/auth/send-code", {{"email", "dan@example.com"}}).status, 429);
  EXPECT_EQ(server.mails_to("dan@example.com"), 0u);
}

TEST(AuthCodes, UndeliveredMailIsAFailureAndHoldsNothingBack) {
  TempDir dir;
  // Nothing accepts connections on this port, so every delivery fails at once and without leaving
  // the machine.
  const std::string smtp = "smtp://127.0.0.1:" + std::to_string(closed_loopback_port());
  ServerProcess server(dir.path(), {"--outbox-dir=", "--smtp-url", smtp, "--smtp-from", "pawvella@example.com"});
  // The default cooldown is in force here. If a failed delivery started it, the second attempt
  // would get 200 with a remaining wait, as in the cooldown test, instead of another 502.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    const HttpReply sent = server.send_json("POST", "/v1/auth/send-code", {{"email", "lost@example.com"}});
    EXPECT_EQ(sent.status, 502);
    EXPECT_EQ(sent.body, (Json{{"ok", false}, {"message", "验证码邮件发送失败，请稍后重试"}}));
  }
}

TEST(AuthCodes, OnlyDevelopmentModeRepliesWithTheCode) {
  TempDir dir;
  ServerProcess server(dir.path(), {"--dev-mode"});
  const HttpReply sent = server.send_json("POST", "/v1/auth/send-code", {{"email", "dev@example.com"}});
  ASSERT_EQ(sent.status, 200);
  // The code in the reply must be the one that was mailed: development mode shows the code in
  // addition to sending it.
  EXPECT_EQ(pick(sent.body, "/dev_code"), server.take_mailed_code("dev@example.com"));

  const ExitResult refused = run_server_to_exit({"--dev-mode", "--listen-host", "0.0.0.0", "--tls-cert",
                                                 server.ca_file().string(), "--tls-key", "k", "--outbox-dir", "o"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.error_text.find("development mode listens on loopback only"), std::string::npos)
      << refused.error_text;
}

// Password sign-in has two quotas: per e-mail address and client address, up to a ceiling of client
// addresses per e-mail address (an attacker spreads over many clients), and per client address (one client
// tries many e-mail addresses). Each is checked on its own.
TEST(PasswordQuotas, PerAddressAndPerClientLimitsHoldEachOnTheirOwn) {
  // One wrong-password try from the given client address. A 401 means the password was looked at,
  // a 429 that a quota stopped the request first. The client address stays set on the server
  // helper until the next call changes it.
  const auto attempt = [](ServerProcess& server, const std::string& client, const std::string& email) {
    server.set_client_address(client);
    return server.send_json("POST", "/v1/auth/login-password", login_body(email, "wrong-secret", 1)).status;
  };
  {
    // Three tries per client at one address, two clients' worth in all.
    TempDir dir;
    ServerProcess server(dir.path(), {"--logins-per-email", "3", "--sign-in-addresses", "2",
                                      "--logins-per-email-window", kWindowPastTheTest});
    for (const char* client : {"127.0.0.2", "127.0.0.3"}) {
      for (int i = 0; i < 3; ++i) EXPECT_EQ(attempt(server, client, "eve@example.com"), 401) << client << " " << i;
      EXPECT_EQ(attempt(server, client, "eve@example.com"), 429) << client << ": its own share is used";
    }
    EXPECT_EQ(attempt(server, "127.0.0.4", "eve@example.com"), 429) << "the address's ceiling, from a fresh client";
    // The same client gets 401 at another e-mail address, so the 429 before it belongs to eve's
    // address and not to the client.
    EXPECT_EQ(attempt(server, "127.0.0.4", "other@example.com"), 401) << "the fresh client itself is not held back";
  }
  // One client trying many addresses: past its quota it is refused at a fresh address; others are not.
  TempDir dir;
  // A new server, so the failures counted in the block above play no part. Each address gets a
  // single try from this client, which keeps the per-address limit out of the result.
  ServerProcess server(dir.path(), {"--logins-per-ip", "4", "--logins-per-ip-window", kWindowPastTheTest});
  for (const char* email : {"a@example.com", "b@example.com", "c@example.com", "d@example.com"})
    EXPECT_EQ(attempt(server, "127.0.0.6", email), 401) << email;
  // The fifth try of this client against a limit of 4. The address has had no earlier try, so only
  // the client's own count can explain the refusal.
  EXPECT_EQ(attempt(server, "127.0.0.6", "e@example.com"), 429) << "the client quota, at a fresh address";
  EXPECT_EQ(attempt(server, "127.0.0.7", "e@example.com"), 401) << "another client at that address is not held back";
}

// Wrong passwords, missed codes and code requests from one client elsewhere lock nobody else out: the
// owner, from an address that has not failed, signs in with the right password and with a new code.
TEST(LockOut, TheOwnerSignsInAfterAnAttackFromElsewhere) {
  TempDir dir;
  ServerProcess server(dir.path(), {"--code-cooldown", "0", "--logins-per-email-window", kWindowPastTheTest,
                                    "--codes-per-email-window", kWindowPastTheTest});
  server.set_client_address("127.0.0.20");
  // The account is created by code first, because the session that comes from it may set a
  // password without giving a current one.
  const std::string token = sign_in(server, "own@example.com", 1);
  ASSERT_EQ(server.send_json("POST", "/v1/auth/set-password", {{"new_password", "owners-secret"}}, token).status, 200);
  // The owner asks for a code; the attacker guesses at it and then asks for codes until refused.
  ASSERT_EQ(server.send_json("POST", "/v1/auth/send-code", {{"email", "own@example.com"}}).status, 200);
  const std::string owners_code = server.take_mailed_code("own@example.com");
  server.set_client_address("127.0.0.9");
  // The options leave --logins-per-email at its default, which is ten tries per client: tries 0 to
  // 9 get 401 and the eleventh, i = 10, gets 429.
  for (int i = 0; i < 11; ++i) {
    const int status =
        server.send_json("POST", "/v1/auth/login-password", login_body("own@example.com", "guess-" + std::to_string(i), 1))
            .status;
    EXPECT_EQ(status, i < 10 ? 401 : 429) << i;
  }
  // Nine misses are more than the five that end a code when they come from its own client. They
  // are made from another address, so they must not be charged to the owner.
  for (int i = 0; i < 9; ++i) {
    // The guesses run from 100000 to 100008. Should one of them happen to be the owner's code,
    // 999999 takes its place, so every request in this loop is a real miss.
    const std::string guess = std::to_string(100000 + i) == owners_code ? "999999" : std::to_string(100000 + i);
    EXPECT_EQ(server.send_json("POST", "/v1/auth/verify-code", verify_body("own@example.com", guess, 7)).status, 400);
  }
  server.set_client_address("127.0.0.20");
  const HttpReply with_code =
      server.send_json("POST", "/v1/auth/verify-code", verify_body("own@example.com", owners_code, 2));
  EXPECT_EQ(with_code.status, 200) << "the owner's code survived the guesses: " << with_code.raw;
  server.set_client_address("127.0.0.9");
  int sent = 0;
  // The bound of 20 ends the loop if no limit ever answers, so a lost limit shows up as a failed
  // count and not as a hang.
  while (sent < 20 && server.send_json("POST", "/v1/auth/send-code", {{"email", "own@example.com"}}).status == 200) {
    ++sent;
  }
  // The full ten are granted although the owner has already asked for a code at this address, so
  // the owner's requests do not reduce the other client's share.
  EXPECT_EQ(sent, 10) << "the attacker's own share of codes";
  (void)server.take_mailed_code("own@example.com");

  server.set_client_address("127.0.0.20");
  const HttpReply password =
      server.send_json("POST", "/v1/auth/login-password", login_body("own@example.com", "owners-secret", 1));
  EXPECT_EQ(password.status, 200) << password.raw;
  // The other client has just been refused further codes for this same address. The owner's
  // request must still go through, which shows that the refusal is bound to the client and not to
  // the account.
  const HttpReply code = server.send_json("POST", "/v1/auth/send-code", {{"email", "own@example.com"}});
  ASSERT_EQ(code.status, 200) << code.raw;
  const HttpReply verified = server.send_json("POST", "/v1/auth/verify-code",
                                              verify_body("own@example.com", server.take_mailed_code("own@example.com"), 3));
  EXPECT_EQ(verified.status, 200) << verified.raw;
}

class PasswordFlow : public AuthFlow {
 protected:
  // Runs before each test body. A failed ASSERT here makes GoogleTest skip the body, so no test
  // goes on without a token or a password.
  void SetUp() override {
    token_ = sign_in(server_, "pat@example.com", 1);
    ASSERT_FALSE(token_.empty());
    // No current_password is sent: the account has none yet, and the session was opened by a
    // mailed code.
    const HttpReply set =
        server_.send_json("POST", "/v1/auth/set-password", {{"new_password", "first-secret"}}, token_);
    ASSERT_EQ(set.status, 200) << set.raw;
    ASSERT_EQ(pick(set.body, "/user/has_password"), true);
  }
  // Belongs to a session opened by a mailed code, which may replace the password without knowing
  // the old one. Tests of the stricter rule sign in by password and use that session's token.
  std::string token_;
};

TEST_F(PasswordFlow, KnownDeviceSignsInAndRefusalsLookAlike) {
  const HttpReply ok =
      server_.send_json("POST", "/v1/auth/login-password", login_body("pat@example.com", "first-secret", 1));
  ASSERT_EQ(ok.status, 200) << ok.raw;
  EXPECT_EQ(pick(ok.body, "/user/email"), "pat@example.com");
  EXPECT_EQ(server_.send("GET", "/v1/auth/me", {}, pick(ok.body, "/session_token")).status, 200);

  // All three refusals are compared with this one body in full, so no member can reveal whether an
  // address has an account or whether that account has a password.
  const Json refusal{{"ok", false}, {"message", kBadLogin}};
  const Json rows[] = {login_body("pat@example.com", "wrong-secret", 1),
                       login_body("nobody@example.com", "first-secret", 1)};
  for (const Json& body : rows) {
    const HttpReply reply = server_.send_json("POST", "/v1/auth/login-password", body);
    EXPECT_EQ(reply.status, 401);
    EXPECT_EQ(reply.body, refusal);
  }
  // An account that never set a password answers the same.
  ASSERT_FALSE(sign_in(server_, "nopass@example.com", 1).empty());
  const HttpReply none = server_.send_json("POST", "/v1/auth/login-password", login_body("nopass@example.com", "x", 1));
  EXPECT_EQ(none.status, 401);
  EXPECT_EQ(none.body, refusal);
}

TEST_F(PasswordFlow, NewDeviceNeedsAMailedCodeFirst) {
  // The password is right, but the account is known only from device 1. Device 7 therefore gets
  // 403 and a mailed code instead of a session.
  const HttpReply asked =
      server_.send_json("POST", "/v1/auth/login-password", login_body("pat@example.com", "first-secret", 7));
  ASSERT_EQ(asked.status, 403) << asked.raw;
  EXPECT_EQ(asked.body, (Json{{"ok", false},
                              {"code", "NEW_DEVICE_OTP_REQUIRED"},
                              {"email", "pat@example.com"},
                              {"cooldown_seconds", 0},
                              {"message", "检测到新设备登录，已向邮箱发送 6 位安全验证码"}}));
  const std::string code = server_.take_mailed_code("pat@example.com");
  ASSERT_EQ(code.size(), 6u);
  // Verifying the code also makes device 7 known to the account, which is why the same password
  // request succeeds right after it.
  ASSERT_EQ(server_.send_json("POST", "/v1/auth/verify-code", verify_body("pat@example.com", code, 7)).status, 200);
  EXPECT_EQ(
      server_.send_json("POST", "/v1/auth/login-password", login_body("pat@example.com", "first-secret", 7)).status,
      200);
  // A wrong password on a new device sends nothing.
  EXPECT_EQ(server_.send_json("POST", "/v1/auth/login-password", login_body("pat@example.com", "nope-nope", 8)).status,
            401);
  EXPECT_EQ(server_.mails_to("pat@example.com"), 0u);
}

TEST_F(PasswordFlow, ChangingThePasswordNeedsTheCurrentOne) {
  // This session was opened with the password, so it has to give the current one to change it. The
  // session in token_ would not, and the last two rows would then succeed.
  const std::string by_password =
      pick(server_.send_json("POST", "/v1/auth/login-password", login_body("pat@example.com", "first-secret", 1)).body, "/session_token");
  // Each row breaks one rule only. The length rows give the correct current password, and the
  // other two offer a new one of valid length. 73 characters is the first length above the limit.
  const RefusalRow rows[] = {
      {"too short", {{"new_password", "short"}, {"current_password", "first-secret"}}, 422, "密码长度需在 8–72 位之间"},
      {"too long",
       {{"new_password", std::string(73, 'x')}, {"current_password", "first-secret"}},
       422,
       "密码长度需在 8–72 位之间"},
      {"wrong current", {{"new_password", "second-secret"}, {"current_password", "wrong"}}, 403, "当前密码不正确"},
      {"no current on a password session", {{"new_password", "second-secret"}}, 403, "当前密码不正确"},
  };
  for (const RefusalRow& row : rows) {
    SCOPED_TRACE(row.name);
    const HttpReply reply = server_.send_json("POST", "/v1/auth/set-password", row.body, by_password);
    EXPECT_EQ(reply.status, row.status);
    EXPECT_EQ(reply.body, (Json{{"ok", false}, {"message", row.message}}));
  }
  // 72 characters of CJK text are 216 bytes and still allowed.
  std::string wide;
  for (int i = 0; i < 72; ++i) wide += "密";
  // The current password is still "first-secret", so this success also shows that none of the
  // refused rows changed it.
  const HttpReply changed = server_.send_json(
      "POST", "/v1/auth/set-password", {{"new_password", wide}, {"current_password", "first-secret"}}, by_password);
  ASSERT_EQ(changed.status, 200) << changed.raw;
  EXPECT_EQ(server_.send_json("POST", "/v1/auth/login-password", login_body("pat@example.com", wide, 1)).status, 200);
  // The old password must stop working as soon as the new one is set.
  EXPECT_EQ(
      server_.send_json("POST", "/v1/auth/login-password", login_body("pat@example.com", "first-secret", 1)).status,
      401);
}

TEST_F(PasswordFlow, ResentPasswordChangeSucceedsAgain) {
  const std::string by_password =
      pick(server_.send_json("POST", "/v1/auth/login-password", login_body("pat@example.com", "first-secret", 1)).body, "/session_token");
  // The client sends the same request to its second address when the first reply was lost.
  const Json change{{"current_password", "first-secret"}, {"new_password", "second-secret"}};
  // In the second round current_password is out of date, but new_password already equals the
  // stored one. That match makes the resent request a success instead of a 403.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    const HttpReply reply = server_.send_json("POST", "/v1/auth/set-password", change, by_password);
    EXPECT_EQ(reply.status, 200) << reply.raw;
    EXPECT_EQ(pick(reply.body, "/user/has_password"), true);
  }
  // Knowing neither password is still a refusal.
  const HttpReply guess =
      server_.send_json("POST", "/v1/auth/set-password",
                        {{"current_password", "first-secret"}, {"new_password", "third-secret"}}, by_password);
  EXPECT_EQ(guess.status, 403);
  EXPECT_EQ(guess.body, (Json{{"ok", false}, {"message", "当前密码不正确"}}));
  // The refused change must have left "second-secret" in place.
  EXPECT_EQ(
      server_.send_json("POST", "/v1/auth/login-password", login_body("pat@example.com", "second-secret", 1)).status,
      200);
}

// Sends what ChangingThePasswordNeedsTheCurrentOne sees refused with 403, a new password without
// the current one. It succeeds here because token_ comes from a code sign-in, which has just
// proved access to the mailbox.
TEST_F(PasswordFlow, FreshCodeSessionResetsAForgottenPassword) {
  const HttpReply reset =
      server_.send_json("POST", "/v1/auth/set-password", {{"new_password", "reset-secret"}}, token_);
  ASSERT_EQ(reset.status, 200) << reset.raw;
  EXPECT_EQ(
      server_.send_json("POST", "/v1/auth/login-password", login_body("pat@example.com", "reset-secret", 1)).status,
      200);
}

TEST_F(AuthFlow, ProfileChanges) {
  const std::string token = sign_in(server_, "ivy@example.com");
  ASSERT_FALSE(token.empty());
  struct Row {
    const char* name;
    Json body;
    int status;
    Json expect;  // the user's changed members, or the refusal's message
  };
  // Control characters are dropped silently, while invisible and direction-changing ones are
  // refused. U+2027 lies right next to the refused range and must be kept. "a\x07" and "b" are
  // separate literals because \x would take the b as a further digit: "\x07b" is the single
  // character 0x7b, a brace. The name limit counts characters, with 24 accepted and 25 refused.
  const Row rows[] = {
      {"name trimmed", {{"display_name", "  小猫咪\t "}}, 200, {{"display_name", "小猫咪"}}},
      {"controls stripped",
       {{"display_name",
         "a\x07"
         "b"}},
       200,
       {{"display_name", "ab"}}},
      {"24 characters", {{"display_name", std::string(24, 'n')}}, 200, {{"display_name", std::string(24, 'n')}}},
      {"empty name", {{"display_name", "   "}}, 422, "昵称不能为空"},
      {"zero-width space", {{"display_name", "小\u200b猫"}}, 422, "昵称不能包含不可见字符"},
      {"direction override", {{"display_name", "\u202e猫小"}}, 422, "昵称不能包含不可见字符"},
      {"left-to-right isolate", {{"display_name", "猫\u2066"}}, 422, "昵称不能包含不可见字符"},
      {"byte order mark", {{"display_name", "\ufeff猫"}}, 422, "昵称不能包含不可见字符"},
      {"visible neighbours kept", {{"display_name", "猫\u2027咪"}}, 200, {{"display_name", "猫\u2027咪"}}},
      {"25 characters", {{"display_name", std::string(25, 'n')}}, 422, "昵称最多 24 个字"},
      {"name not text", {{"display_name", 5}}, 422, "请求参数不正确"},
      {"avatar with species", {{"avatar_color", " CAT:#AABBCC "}}, 200, {{"avatar_color", "cat:#aabbcc"}}},
      {"plain avatar", {{"avatar_color", "#112233"}}, 200, {{"avatar_color", "#112233"}}},
      {"unknown species", {{"avatar_color", "dog:#112233"}}, 422, "头像颜色格式不正确"},
      {"short colour", {{"avatar_color", "#123"}}, 422, "头像颜色格式不正确"},
      {"empty body", Json::object(), 200, Json::object()},
  };
  // The expected user is carried from row to row, so the order of the rows matters: each success
  // builds on the ones before it.
  Json user = pick(server_.send("GET", "/v1/auth/me", {}, token).body, "/user");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const HttpReply reply = server_.send_json("PATCH", "/v1/auth/profile", row.body, token);
    EXPECT_EQ(reply.status, row.status) << reply.raw;
    if (row.status == 200) {
      // update() overwrites only the members named in the row. An avatar change must therefore
      // return the display name set earlier, and the empty body must return the user unchanged.
      user.update(row.expect);
      EXPECT_EQ(reply.body, (Json{{"ok", true}, {"user", user}}));
    } else {
      // In the refusal rows expect holds a plain string, which becomes the message here.
      EXPECT_EQ(reply.body, (Json{{"ok", false}, {"message", row.expect}}));
    }
  }
  // A fresh read shows that the accepted changes were stored and the refused ones left no trace.
  EXPECT_EQ(pick(server_.send("GET", "/v1/auth/me", {}, token).body, "/user"), user);
}

}  // namespace
}  // namespace pawvella::testing
