// Clients that are slow, greedy or idle on purpose: each request has a deadline, one address gets only so
// many connections, a full table still lets a new client in, a client turned away waits behind the others,
// and nothing of this holds a worker thread.
#include <openssl/ssl.h>

#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "api_helpers.h"
#include "raw_tls.h"
#include "support/eventually.h"

namespace pawvella::testing {
namespace {

using namespace std::chrono_literals;

// A loopback address of its own per number, so per-address caps can be tried apart.
std::string source(int n) { return "127.0.1." + std::to_string(n); }

TEST(SlowClients, WholeRequestDeadlineCutsATrickledRequest) {
  TempDir dir;
  ServerProcess server(dir.path(), {"--head-timeout", "1", "--request-timeout", "2"});
  struct Row {
    const char* name;
    std::string start;  // sent at once
    char trickle;       // then one byte every 200 ms
  };
  const std::string body_head =
      request_head("POST", "/v1/auth/send-code", "Content-Type: application/json\r\nContent-Length: 100\r\n");
  const Row rows[] = {
      {"head never ends", "POST /v1/auth/send-code HTTP/1.1\r\nHost: 127.0.0.1\r\n", 'X'},
      {"body never ends", body_head + "{\"email\":", ' '},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RawTls client(server);
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.send(row.start));
    const auto started = std::chrono::steady_clock::now();
    std::string reply;
    // Each byte is well inside any per-read time-out; only a deadline on the whole request ends this.
    while (std::chrono::steady_clock::now() - started < 8s) {
      reply += client.read_all(200ms);
      if (!client.send(std::string(1, row.trickle))) break;
    }
    reply += client.read_all(1s);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 6s) << "the trickle was never cut";
    EXPECT_EQ(reply.rfind("HTTP/1.1 408 ", 0), 0u) << reply;
    EXPECT_NE(reply.find("\r\nConnection: close\r\n"), std::string::npos) << reply;
  }
}

TEST(SlowClients, SlowConnectionsHoldNoWorkerThread) {
  TempDir dir;
  ServerProcess server(dir.path(), {"--code-cooldown", "0", "--threads", "2"});
  const std::string token = sign_in(server, "busy@example.com");
  ASSERT_FALSE(token.empty());
  // Far more unfinished requests than worker threads: a thread per connection would leave none for /me.
  std::vector<std::unique_ptr<RawTls>> slow;
  for (int i = 0; i < 24; ++i) {
    slow.push_back(std::make_unique<RawTls>(server, from_address(source(i + 1))));
    ASSERT_TRUE(slow.back()->connected());
    ASSERT_TRUE(slow.back()->send(
        request_head("POST", "/v1/sync/push", "Content-Length: 50\r\n").substr(0, 30 + static_cast<size_t>(i % 5))));
  }
  for (int round = 0; round < 3; ++round) {
    const HttpReply me = server.send("GET", "/v1/auth/me", {}, token);
    EXPECT_EQ(me.status, 200) << me.raw;
  }
  for (auto& c : slow) EXPECT_FALSE(c->closed_within(10ms)) << "a slow client was cut before its deadline";
}

TEST(SlowClients, OneAddressGetsOnlyItsShareOfConnections) {
  TempDir dir;
  ServerProcess server(dir.path(), {"--code-cooldown", "0", "--connections-per-address", "4"});
  const std::string token = sign_in(server, "share@example.com");
  std::vector<std::unique_ptr<RawTls>> held;
  for (int i = 0; i < 4; ++i) {
    held.push_back(std::make_unique<RawTls>(server, from_address(source(9))));
    EXPECT_TRUE(held.back()->connected());
  }
  RawTls fifth(server, from_address(source(9)));
  EXPECT_TRUE(!fifth.connected() || fifth.closed_within(2s)) << "a fifth connection from one address stayed";
  // Other addresses are served as before, and the address gets a place again once it frees one.
  EXPECT_EQ(server.send("GET", "/v1/auth/me", {}, token).status, 200);
  held.front()->close();
  // Taken again once the server has seen the close.
  std::string reply;
  EXPECT_TRUE(eventually([&] {
    RawTls again(server, from_address(source(9)));
    reply = again.connected() && again.send(request_head("GET", "/v1/auth/me", "Authorization: Bearer " + token + "\r\n"))
                ? again.read_reply(2s)
                : "";
    return reply.rfind("HTTP/1.1 200 ", 0) == 0;
  })) << reply;
}

TEST(SlowClients, AFullTableOfSlowConnectionsStillLetsANewClientIn) {
  TempDir dir;
  // One event loop, so the whole table is one loop's (each loop has its share of it).
  ServerProcess server(dir.path(), {"--code-cooldown", "0", "--max-connections", "16", "--io-threads", "1"});
  const std::string token = sign_in(server, "full@example.com");
  std::vector<std::unique_ptr<RawTls>> slow;
  for (int i = 0; i < 16; ++i) {
    slow.push_back(std::make_unique<RawTls>(server, from_address(source(20 + i))));
    if (slow.back()->connected()) (void)slow.back()->send("GET /v1/auth/me HTTP/1.1\r\n");
  }
  // Once they count as slow, new clients take their places.
  std::this_thread::sleep_for(2500ms);
  for (int round = 0; round < 4; ++round) {
    const HttpReply me = server.send("GET", "/v1/auth/me", {}, token);
    EXPECT_EQ(me.status, 200) << me.raw;
  }
  size_t cut = 0;
  for (auto& c : slow) cut += c->closed_within(10ms);
  EXPECT_GE(cut, 2u);
}

TEST(SlowClients, KeptAliveIdlesEndEarlyUnderPressure) {
  TempDir dir;
  ServerProcess server(dir.path(), {"--code-cooldown", "0", "--max-connections", "16", "--idle-timeout", "60",
                                    "--head-timeout", "60", "--request-timeout", "60", "--io-threads", "1"});
  const std::string token = sign_in(server, "idle@example.com");
  const auto open_idle = [&](int n) {
    auto c = std::make_unique<RawTls>(server, from_address(source(40 + n)));
    EXPECT_TRUE(c->send(request_head("GET", "/v1/auth/me", "Authorization: Bearer " + token + "\r\n")));
    EXPECT_EQ(c->read_reply(30s).rfind("HTTP/1.1 200 ", 0), 0u);
    return c;
  };
  // A few idle connections keep their full idle time.
  std::vector<std::unique_ptr<RawTls>> idle;
  for (int i = 0; i < 3; ++i) idle.push_back(open_idle(i));
  std::this_thread::sleep_for(2s);
  for (auto& c : idle) EXPECT_FALSE(c->closed_within(10ms));
  // Three quarters of the table taken, by connections still to start their handshakes (their own, longer
  // deadline): the connections idle for a second end.
  std::vector<std::unique_ptr<RawTls>> unshaken;
  TlsOptions bare;
  bare.handshake = false;
  for (int i = 0; i < 9; ++i) {
    bare.source = source(50 + i);
    unshaken.push_back(std::make_unique<RawTls>(server, bare));
    ASSERT_TRUE(unshaken.back()->connected());
  }
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(idle[static_cast<size_t>(i)]->closed_within(30s)) << i;
  // With the pressure gone, kept-alive connections keep their full time again.
  std::vector<std::unique_ptr<RawTls>> later;
  for (int i = 3; i < 5; ++i) later.push_back(open_idle(i));
  std::this_thread::sleep_for(2s);
  for (auto& c : later) EXPECT_FALSE(c->closed_within(10ms));
  for (auto& c : unshaken) EXPECT_FALSE(c->closed_within(10ms)) << "a handshake was cut before its deadline";
}

// The first flight of a TLS client that offers only P-384, a costly key exchange for the server.
std::string costly_client_hello() {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set1_groups_list(ctx, "P-384");
  SSL* ssl = SSL_new(ctx);
  BIO* out = BIO_new(BIO_s_mem());
  SSL_set_bio(ssl, BIO_new(BIO_s_mem()), out);
  (void)SSL_connect(ssl);  // waits for the server's answer, the hello written
  char* data = nullptr;
  const long size = BIO_get_mem_data(out, &data);
  std::string hello(data, static_cast<size_t>(std::max(0L, size)));
  SSL_free(ssl);
  SSL_CTX_free(ctx);
  return hello;
}

TEST(TurnedAwayClients, TheirHandshakesWaitWhileAnotherClientIsReady) {
  TempDir dir;
  const auto fixture = dir.path() / "weather.json";
  std::ofstream(fixture) << "{}";
  ServerProcess server(dir.path(), {"--weather-fixture", fixture.string(), "--weather-per-ip", "1",
                                    "--weather-per-ip-window", kWindowPastTheTest});
  const std::string refused = source(60);
  server.set_client_address(refused);
  ASSERT_EQ(server.send("GET", "/v1/weather?city=x").status, 404);
  ASSERT_EQ(server.send("GET", "/v1/weather?city=x").status, 429);

  // Many handshakes of the turned-away address start at once, and then one of another client.
  const std::string hello = costly_client_hello();
  ASSERT_FALSE(hello.empty());
  TlsOptions bare = from_address(refused);
  bare.handshake = false;
  bare.arrival_time = true;
  std::vector<std::unique_ptr<RawTls>> waiting;
  for (int i = 0; i < 48; ++i) {
    waiting.push_back(std::make_unique<RawTls>(server, bare));
    ASSERT_TRUE(waiting.back()->connected());
  }
  TlsOptions other = from_address(source(61));
  other.handshake = false;
  other.arrival_time = true;
  RawTls newcomer(server, other);
  ASSERT_TRUE(newcomer.connected());
  for (auto& c : waiting) ASSERT_TRUE(c->send(hello));
  ASSERT_TRUE(newcomer.send(hello));

  // The order of the answers as they reached this side, whenever the test looks.
  ASSERT_TRUE(newcomer.readable_within(30s)) << "the newcomer's handshake was never answered";
  const auto newcomer_at = newcomer.arrival();
  ASSERT_TRUE(newcomer_at);
  size_t before = 0;
  for (size_t i = 0; i < waiting.size(); ++i) {
    ASSERT_TRUE(waiting[i]->readable_within(30s)) << "left unanswered: " << i;
    const auto at = waiting[i]->arrival();
    ASSERT_TRUE(at) << i;
    before += *at < *newcomer_at;
  }
  EXPECT_LT(before, waiting.size() / 2) << "the newcomer waited behind the turned-away client's handshakes";
}

TEST(TlsSettings, OnlyForwardSecretAeadSuitesAndTls13First) {
  TempDir dir;
  ServerProcess server(dir.path());
  struct Row {
    const char* name;
    int max_version;
    const char* ciphers;
    bool accepted;
  };
  const Row rows[] = {
      {"TLS 1.1", TLS1_1_VERSION, "", false},
      {"TLS 1.2 without forward secrecy", TLS1_2_VERSION, "AES128-GCM-SHA256:AES256-GCM-SHA384", false},
      {"TLS 1.2 CBC", TLS1_2_VERSION, "ECDHE-ECDSA-AES128-SHA:ECDHE-ECDSA-AES256-SHA384", false},
      {"TLS 1.2 ECDHE with GCM", TLS1_2_VERSION, "ECDHE-ECDSA-AES128-GCM-SHA256", true},
      {"TLS 1.2 ECDHE with ChaCha20", TLS1_2_VERSION, "ECDHE-ECDSA-CHACHA20-POLY1305", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RawTls client(server, TlsOptions{"127.0.0.1", true, row.max_version, row.ciphers});
    EXPECT_EQ(client.connected(), row.accepted) << client.protocol() << " " << client.cipher();
  }
  RawTls best(server);
  ASSERT_TRUE(best.connected());
  EXPECT_EQ(best.protocol(), "TLSv1.3");
}

}  // namespace
}  // namespace pawvella::testing
