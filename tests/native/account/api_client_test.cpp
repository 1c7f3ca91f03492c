// The API client against real HTTPS servers on loopback: attempt order, failure texts, headers, caps.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "account/account_manager.h"
#include "account/api_client.h"
#include "loopback_https_server.h"
#include "platform/fake/fake_secret_store.h"

namespace pawvella {
namespace {

using std::chrono::milliseconds;
using testing::ConnectProxy;
using testing::LoopbackHttpsServer;
using testing::ScriptedReply;

// Rows that stall wait this long per attempt: room for a TLS handshake and an answer on a loaded
// machine, and a stall outlasts it clearly. Rows that are answered wait long enough never to time out.
constexpr milliseconds kShortTimeout{2500};
// Twice kShortTimeout, so a client that waits 2.5 s gives up well before the server goes on at 5
// s.
constexpr milliseconds kStall{5000};
// Also the default for table rows, so that a slow machine does not turn an answered row into a
// time-out.
constexpr milliseconds kAnswerTimeout{20000};

// Removes both letter cases of each proxy variable, no_proxy included. The environment belongs to
// the whole process, so a value inherited from the shell or left by another test would change the
// route of the loopback requests and the expected tunnels.
void clear_proxy_environment() {
  for (const char* name :
       {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
    unsetenv(name);
}

// Replies handed out in arrival order across both servers; the last one repeats.
class ReplyQueue {
 public:
  // Replaces whatever an earlier row left over. The list needs at least one reply, because next()
  // reads the front without checking for an empty queue.
  void set(std::vector<ScriptedReply> replies) {
    std::lock_guard lock(mutex_);
    replies_.assign(replies.begin(), replies.end());
  }
  // Hands out a copy under the lock, since both servers draw from this one queue. The last reply
  // is kept: after set({503, 200}) the first request gets 503 and all later ones get 200.
  ScriptedReply next() {
    std::lock_guard lock(mutex_);
    ScriptedReply reply = replies_.front();
    if (replies_.size() > 1) replies_.pop_front();
    return reply;
  }

 private:
  std::mutex mutex_;
  // Starts with one default reply, so a test that scripts nothing still gets an answer.
  std::deque<ScriptedReply> replies_{ScriptedReply{}};
};

// The certificate is made once for the suite, while the servers and the reply queue are new for
// each test. Both servers share the queue, so a script describes successive attempts no matter
// which base receives them.
class ApiClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id in the name keeps test processes running at the same time out of each other's
    // certificate files.
    dir_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                     ("pawvella-api-" + std::to_string(getpid())));
    std::filesystem::create_directories(*dir_);
    certificate_ = new testing::TestCertificate(testing::make_test_certificate(*dir_));
  }
  // The statics are plain pointers, so they are released here. The directory is removed first,
  // while dir_ can still be read.
  static void TearDownTestSuite() {
    std::filesystem::remove_all(*dir_);
    delete certificate_;
    delete dir_;
  }
  void SetUp() override {
    clear_proxy_environment();
    first_ = std::make_unique<LoopbackHttpsServer>(*certificate_);
    second_ = std::make_unique<LoopbackHttpsServer>(*certificate_);
    // The script captures this and reaches into queue_, so the fixture has to outlive the servers'
    // use of it.
    for (auto* server : {first_.get(), second_.get()})
      server->set_script([this](const testing::SeenRequest&) { return queue_.next(); });
    // The log is static and shared by all servers, so entries from the test before would otherwise
    // be counted here.
    LoopbackHttpsServer::clear_arrival_log();
  }
  // Tests that set https_proxy rely on this to undo it, also when an assertion ends them early.
  void TearDown() override { clear_proxy_environment(); }

  ApiConfig config() const {
    ApiConfig out;
    // The primary base has a path and a trailing slash, the secondary neither. The order test
    // expects /api/v1/... from one and /v1/... from the other, so joining must neither double the
    // slash nor drop the path.
    out.primary_base = first_->base() + "/api/";
    out.secondary_base = second_->base();
    // The test certificate has to be named as trusted, or no request would get past the TLS
    // handshake.
    out.extra_ca_file = certificate_->cert_file.string();
    return out;
  }
  std::vector<std::string> arrivals() const { return LoopbackHttpsServer::arrival_log(); }
  // Builds an entry as the arrival log writes it: the port, a space, the method, a space, the
  // path. The port tells which base was asked.
  std::string at_first(const std::string& what) const { return std::to_string(first_->port()) + " " + what; }
  std::string at_second(const std::string& what) const { return std::to_string(second_->port()) + " " + what; }

  static std::filesystem::path* dir_;
  static testing::TestCertificate* certificate_;
  // Declared before the servers and therefore destroyed after them, so a script that is still
  // running finds a live queue.
  ReplyQueue queue_;
  std::unique_ptr<LoopbackHttpsServer> first_;
  std::unique_ptr<LoopbackHttpsServer> second_;
};

std::filesystem::path* ApiClientTest::dir_ = nullptr;
testing::TestCertificate* ApiClientTest::certificate_ = nullptr;

// The default body is a readable success object, so a row that gives only a status tests the
// effect of the status alone.
ScriptedReply reply(int status, std::string body = R"({"ok":true})") {
  ScriptedReply out;
  out.status = status;
  out.body = std::move(body);
  return out;
}

// Nothing is sent for kStall, so a client using kShortTimeout times out before it sees a status
// line.
ScriptedReply stalled_start() {
  ScriptedReply out;
  out.delay_before = kStall;
  return out;
}

// One call may make up to four attempts. The table fixes which replies end the call, which ones
// move it to the next attempt, and which text remains when none is left.
TEST_F(ApiClientTest, AttemptsAndFailureTexts) {
  struct Row {
    const char* name;
    std::vector<ScriptedReply> replies;
    size_t attempts;
    std::optional<int> status;  // none: the request fails with `text`
    std::string text;
    // Only the stalling rows shorten this. Four short time-outs already take about 4 x 2.5 = 10 s.
    milliseconds timeout = kAnswerTimeout;
  };
  // Here the status arrives and the body then stops. That is reported as an unexpected reply, not
  // as a time-out, unlike stalled_start().
  ScriptedReply stalled_body = reply(200, R"({"ok":true,"padding":"xxxxxxxxxxxxxxxx"})");
  stalled_body.stall_in_body = kStall;
  ScriptedReply redirect = reply(302, R"({"ok":false,"moved":true})");
  // With a target given, a client that followed redirects would send a second request, and the row
  // expects exactly one.
  redirect.headers["Location"] = "/elsewhere";
  // A 5xx moves on even though its default body says ok. A 404 is an answer when it carries a JSON
  // object but moves on when it carries HTML, while 499 ends the call even with an array. When all
  // four attempts fail the last one picks the text: three time-outs and then a 502 report the 502,
  // and three 503s followed by broken JSON report the unexpected reply.
  const Row rows[] = {
      {"busy, then an answer", {reply(503), reply(200, R"({"ok":true,"n":1})")}, 2, 200, ""},
      {"four time-outs", {stalled_start()}, 4, std::nullopt, kApiTimeoutText, kShortTimeout},
      {"three time-outs, then 502",
       {stalled_start(), stalled_start(), stalled_start(), reply(502)},
       4,
       std::nullopt,
       "服务器暂时繁忙（HTTP 502），请稍后重试",
       kShortTimeout},
      {"401 is an answer", {reply(401, R"({"ok":false,"message":"m"})")}, 1, 401, ""},
      {"403 is an answer", {reply(403, R"({"ok":false})")}, 1, 403, ""},
      {"404 is an answer", {reply(404, R"({"ok":false})")}, 1, 404, ""},
      {"429 is an answer", {reply(429, R"({"ok":false})")}, 1, 429, ""},
      {"404 with HTML goes on", {reply(404, "<html>nope</html>"), reply(200)}, 2, 200, ""},
      {"499 ends the exchange", {reply(499, "[1]")}, 1, 499, ""},
      {"500 everywhere", {reply(500)}, 4, std::nullopt, "服务器暂时繁忙（HTTP 500），请稍后重试"},
      {"body stalls past the time-out", {stalled_body}, 4, std::nullopt, kApiUnexpectedText, kShortTimeout},
      {"empty 204 is unreadable", {reply(204, "")}, 4, std::nullopt, kApiUnexpectedText},
      {"3xx is not followed", {redirect}, 1, 302, ""},
      {"busy, then unreadable last",
       {reply(503), reply(503), reply(503), reply(200, "{")},
       4,
       std::nullopt,
       kApiUnexpectedText},
  };
  // One client serves all rows, so a failed or timed-out row must not spoil the requests of the
  // next.
  ApiClient client(config());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    queue_.set(row.replies);
    // Cleared for each row, so the size checked below is the number of attempts of this row alone.
    LoopbackHttpsServer::clear_arrival_log();
    ApiRequest request;
    request.path = "/v1/auth/me";
    request.timeout = row.timeout;
    auto result = client.request(request);
    EXPECT_EQ(arrivals().size(), row.attempts);
    if (row.status) {
      // The streamed std::get runs only when the assertion fails, which is when the variant does
      // hold the error text.
      ASSERT_TRUE(std::holds_alternative<ApiResponse>(result)) << std::get<std::string>(result);
      EXPECT_EQ(std::get<ApiResponse>(result).status, *row.status);
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(result));
      EXPECT_EQ(std::get<std::string>(result), row.text);
    }
  }
}

TEST_F(ApiClientTest, OrderIsProxyFirstThenDirectOverBothBases) {
  ConnectProxy proxy;
  setenv("https_proxy", ("http://127.0.0.1:" + std::to_string(proxy.port())).c_str(), 1);
  // Three busy replies use up the first three attempts and the fourth answers, so a single call
  // shows the complete order.
  queue_.set({reply(503), reply(504), reply(502), reply(200, R"({"ok":true,"last":true})")});
  ApiClient client(config());
  ApiRequest request;
  request.method = HttpMethod::kPost;
  request.path = "/v1/sync/push?x=1";
  request.body = nlohmann::json{{"b", 1}, {"a", "z"}};
  auto result = client.request(request);
  ASSERT_TRUE(std::holds_alternative<ApiResponse>(result));
  EXPECT_EQ(std::get<ApiResponse>(result).reply["last"], true);
  // The log alone cannot tell proxy from direct, because a tunnelled request reaches the same
  // server. It shows the bases alternating twice; the tunnel list below shows which half went
  // through the proxy.
  EXPECT_EQ(arrivals(),
            (std::vector<std::string>{at_first("POST /api/v1/sync/push?x=1"), at_second("POST /v1/sync/push?x=1"),
                                      at_first("POST /api/v1/sync/push?x=1"), at_second("POST /v1/sync/push?x=1")}));
  const auto port = [](int p) { return "127.0.0.1:" + std::to_string(p); };
  // Two tunnels for four arrivals: the proxy carried one attempt for each base, and the other two
  // connected directly.
  EXPECT_EQ(proxy.tunnels(), (std::vector<std::string>{port(first_->port()), port(second_->port())}));
}

TEST_F(ApiClientTest, FailedBuildsAreSkippedSilently) {
  ConnectProxy proxy;
  setenv("https_proxy", ("http://127.0.0.1:" + std::to_string(proxy.port())).c_str(), 1);
  queue_.set({reply(503)});
  ApiConfig proxy_broken = config();
  // Lets only the proxy setup fail, so the direct setup is the one left to send.
  proxy_broken.build_check = [](ClientSetup setup) -> std::optional<std::string> {
    if (setup == ClientSetup::kSystemProxy) return "no proxy support";
    return std::nullopt;
  };
  ApiClient client(proxy_broken);
  auto result = client.request({});
  // The text comes from the last attempt that was sent. The failed build stays out of it and can
  // be read through build_error().
  EXPECT_EQ(std::get<std::string>(result), "服务器暂时繁忙（HTTP 503），请稍后重试");
  // Only the direct half remains: one attempt for each of the two bases.
  EXPECT_EQ(arrivals().size(), 2u);
  EXPECT_TRUE(proxy.tunnels().empty());
  EXPECT_EQ(client.build_error(ClientSetup::kSystemProxy), "初始化网络客户端失败：no proxy support");

  ApiConfig both_broken = config();
  both_broken.build_check = [](ClientSetup) -> std::optional<std::string> { return "broken"; };
  LoopbackHttpsServer::clear_arrival_log();
  // With neither setup built there is nothing to send with, and the caller gets the same text as
  // for a failed connection.
  EXPECT_EQ(std::get<std::string>(ApiClient(both_broken).request({})), kApiConnectFailedText);
  EXPECT_TRUE(arrivals().empty());
}

TEST_F(ApiClientTest, RefusedConnectionsAndUntrustedServers) {
  ApiConfig refused = config();
  refused.secondary_base = "https://127.0.0.1:" + std::to_string(testing::closed_loopback_port());
  queue_.set({reply(503)});
  // Base 1 does answer 503, but the last attempt goes to the closed port of base 2, and the last
  // failure decides the text.
  EXPECT_EQ(std::get<std::string>(ApiClient(refused).request({})), kApiConnectFailedText);
  EXPECT_EQ(arrivals().size(), 2u);  // base 1 twice; base 2 refused twice

  ApiConfig untrusted = config();
  untrusted.extra_ca_file.clear();
  LoopbackHttpsServer::clear_arrival_log();
  // Without the extra CA the server's certificate fails verification. The handshake ends before
  // any HTTP is sent, hence the empty log.
  EXPECT_EQ(std::get<std::string>(ApiClient(untrusted).request({})), kApiConnectFailedText);
  EXPECT_TRUE(arrivals().empty());
}

// The authorization header depends on a session token and the content type on a body; a request
// with neither must send neither.
TEST_F(ApiClientTest, SendsOnlyTheHeadersItShould) {
  ApiClient client(config());
  ApiRequest with;
  with.method = HttpMethod::kPatch;
  with.path = "/v1/auth/profile";
  with.session_token = "tok-1";
  with.body = nlohmann::json{{"display_name", "喵"}, {"avatar_color", nullptr}};
  ASSERT_TRUE(std::holds_alternative<ApiResponse>(client.request(with)));
  ApiRequest without;
  without.method = HttpMethod::kDelete;
  without.path = "/v1/sync/skins/abc";
  ASSERT_TRUE(std::holds_alternative<ApiResponse>(client.request(without)));

  // Both requests are answered at their first attempt, so both reach the first server, in the
  // order they were sent.
  const auto seen = first_->requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "PATCH");
  EXPECT_EQ(seen[0].headers.at("authorization"), "Bearer tok-1");
  EXPECT_EQ(seen[0].headers.at("content-type"), "application/json");
  EXPECT_EQ(seen[0].headers.at("user-agent"), "Pawvella/2.0.0");
  // nlohmann::json keeps object keys sorted, so avatar_color comes first although it was added
  // second. The null must be sent, not dropped.
  EXPECT_EQ(seen[0].body, R"({"avatar_color":null,"display_name":"喵"})");
  EXPECT_EQ(seen[1].method, "DELETE");
  EXPECT_FALSE(seen[1].has_header("authorization"));
  EXPECT_FALSE(seen[1].has_header("content-type"));
  EXPECT_TRUE(seen[1].body.empty());
}

TEST_F(ApiClientTest, RepliesOverTheCapAreUnreadable) {
  ApiConfig capped = config();
  // The first scripted body holds 2000 padding characters and so exceeds 1024 bytes. It counts as
  // unreadable and the next attempt brings the small reply.
  capped.max_reply_bytes = 1024;
  queue_.set(
      {reply(200, R"({"ok":true,"pad":")" + std::string(2000, 'x') + "\"}"), reply(200, R"({"ok":true,"small":1})")});
  auto result = ApiClient(capped).request({});
  ASSERT_TRUE(std::holds_alternative<ApiResponse>(result));
  EXPECT_EQ(std::get<ApiResponse>(result).reply["small"], 1);
  EXPECT_EQ(arrivals().size(), 2u);
}

// Each of the first two replies breaks one rule, and each costs one attempt: the repeated ok key,
// then ok as a text. The third is accepted, which makes three arrivals.
TEST_F(ApiClientTest, RecordsRefuseRepeatedKeysAndOtherShapes) {
  ApiClient client(config());
  queue_.set({reply(200, R"({"ok":true,"ok":false})"), reply(200, R"({"ok":"yes"})"), reply(200, R"({"ok":true})")});
  ApiRequest request;
  request.reject_duplicate_keys = true;
  // The object check must come first, since other JSON types have no keys to look up. The lookup
  // on a const value also needs the key to exist, and each reply scripted here has it.
  request.fits = [](const nlohmann::json& value) { return value.is_object() && value["ok"].is_boolean(); };
  auto result = client.request(request);
  ASSERT_TRUE(std::holds_alternative<ApiResponse>(result));
  EXPECT_EQ(arrivals().size(), 3u);
}

TEST_F(ApiClientTest, ReusesConnectionsAndServesThreadsAtOnce) {
  ApiClient client(config());
  ASSERT_TRUE(std::holds_alternative<ApiResponse>(client.request({})));
  ASSERT_TRUE(std::holds_alternative<ApiResponse>(client.request({})));
  auto seen = first_->requests();
  ASSERT_EQ(seen.size(), 2u);
  // The same client port on both requests means the second one used the connection of the first.
  EXPECT_EQ(seen[0].remote_port, seen[1].remote_port);

  std::atomic<int> answered{0};
  std::vector<std::thread> callers;
  for (int i = 0; i < 8; ++i) {
    callers.emplace_back([&] {
      // The threads only count their answers; the total is checked after the join. 8 threads with
      // 5 requests each must give 40, so a single failed call shows.
      for (int k = 0; k < 5; ++k) answered += std::holds_alternative<ApiResponse>(client.request({})) ? 1 : 0;
    });
  }
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(answered.load(), 40);
}

TEST(ApiConfigTest, DeploymentSettingsAcceptOnlyHttps) {
  struct Row {
    const char* name;
    const char* primary;
    const char* secondary;
    std::string expected_primary;
    std::string expected_secondary;
  };
  const Row rows[] = {
      {"unset", nullptr, nullptr, kDefaultPrimaryApiBase, kDefaultSecondaryApiBase},
      {"both https", "https://a.example/api", "https://b.example", "https://a.example/api", "https://b.example"},
      {"plain http refused", "http://a.example", "", kDefaultPrimaryApiBase, kDefaultSecondaryApiBase},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A null pointer stands for an unset variable, which differs from the empty text in the last
    // row. Both fall back to the default base.
    row.primary ? setenv("PAWVELLA_API_BASE_PRIMARY", row.primary, 1) : unsetenv("PAWVELLA_API_BASE_PRIMARY");
    row.secondary ? setenv("PAWVELLA_API_BASE_SECONDARY", row.secondary, 1) : unsetenv("PAWVELLA_API_BASE_SECONDARY");
    const auto config = ApiConfig::from_environment();
    EXPECT_EQ(config.primary_base, row.expected_primary);
    EXPECT_EQ(config.secondary_base, row.expected_secondary);
  }
  // Removes the last row's values, which would otherwise stay in the process for later tests.
  unsetenv("PAWVELLA_API_BASE_PRIMARY");
  unsetenv("PAWVELLA_API_BASE_SECONDARY");
}

TEST_F(ApiClientTest, AuthedRequestsCarryTheStoredToken) {
  auto manager = init_account_manager(std::nullopt, std::make_shared<FakeSecretStore>());
  ApiClient client(config());
  ApiRequest request;
  request.path = "/v1/auth/sessions";
  // Signed out, the helper returns the text the caller passed in and sends nothing, as the empty
  // log confirms.
  auto signed_out = account_authed_request(client, *manager, request, kSignedOutText);
  EXPECT_EQ(std::get<std::string>(signed_out), "请先登录帕维账号");
  EXPECT_TRUE(arrivals().empty());

  PersistedAccountSession session;
  session.session_token = "bearer-xyz";
  session.user.id = "u1";
  // A result that tests true would mean the save failed, and the rest of the test needs the stored
  // session.
  ASSERT_FALSE(manager->save_account_session(session));
  queue_.set({reply(401, R"({"ok":false,"message":"登录状态已过期"})")});
  auto answered = account_authed_request(client, *manager, request, kSignedOutText);
  ASSERT_TRUE(std::holds_alternative<AuthedResponse>(answered));
  const auto& response = std::get<AuthedResponse>(answered);
  EXPECT_EQ(response.status, 401);
  // The reply comes with the session whose token was sent, so a caller can tell which sign-in the
  // answer belongs to.
  EXPECT_EQ(response.session, session);
  EXPECT_TRUE(manager->is_session_current("bearer-xyz"));  // a 401 here signs nobody out
  EXPECT_EQ(first_->requests().at(0).headers.at("authorization"), "Bearer bearer-xyz");
}

}  // namespace
}  // namespace pawvella
