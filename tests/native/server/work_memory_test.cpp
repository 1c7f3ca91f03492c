// The server's memory under work built to grow it: many requests on one large record at once, large pushes
// one after another, and replies nobody reads. The server runs with the default 64 workers; peaks are read
// from the kernel's figure for the process.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "api_helpers.h"
#include "raw_tls.h"
#include "support/eventually.h"

namespace pawvella::testing {
namespace {

using namespace std::chrono_literals;

constexpr long kSlackKib = 64 * 1024;

// Ids of 43 bytes each in the stored shop, numbered from `first`.
Json ids_from(int first, int count) {
  Json ids = Json::array();
  for (int i = first; i < first + count; ++i) ids.push_back("unlock-" + std::to_string(1000000 + i) + "-abcdefghijklmnopqrstuvwxyz01");
  return ids;
}

// A preference upload of device 1 whose settings backup is about `bytes` long.
Json settings_upload(size_t bytes) {
  Json upload = push_body(1, "prefs", nullptr, 0, 0, 0);
  upload.erase("shop");
  upload.update({{"force_preferences", true}, {"sync_settings", true}, {"settings", {{"big", std::string(bytes, 's')}}}});
  return upload;
}

// `count` clients, `per_address` from each address of `block`, that ask for the account's preferences
// backup and never read the reply.
std::vector<std::unique_ptr<RawTls>> ask_and_never_read(const ServerProcess& server, const std::string& token,
                                                        int count, const std::string& block, int per_address) {
  const std::string ask =
      request_head("POST", "/v1/sync/pull", "Authorization: Bearer " + token + "\r\nContent-Length: 0\r\n");
  std::vector<std::unique_ptr<RawTls>> stuck;
  for (int i = 0; i < count; ++i) {
    TlsOptions options = from_address(block + std::to_string(i / per_address + 1));
    options.receive_buffer = 4096;
    stuck.push_back(std::make_unique<RawTls>(server, options));
    if (stuck.back()->connected()) (void)stuck.back()->send(ask);
    if (i % 50 == 49) std::this_thread::sleep_for(100ms);  // within each address's rate of new connections
  }
  return stuck;
}

// Its reply waits unread: more bytes than the session tickets that follow a handshake.
bool reply_waiting(const std::unique_ptr<RawTls>& c) { return c->unread_bytes() > 2048; }

// Waits until every one of them has its reply waiting unread or was cut; false when that does not come
// within the deadline.
bool all_answered(const std::vector<std::unique_ptr<RawTls>>& stuck) {
  return eventually(
      [&] {
        return std::all_of(stuck.begin(), stuck.end(),
                           [](const auto& c) { return !c->connected() || c->peer_closed() || reply_waiting(c); });
      },
      120s);
}

class WorkMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    token_ = sign_in(server_, "mem@example.com");
    ASSERT_FALSE(token_.empty());
    ASSERT_EQ(push(push_body(1, "warm", shop_of(1, 1, 1), 1, 0, 1)).status, 200);
    idle_kib_ = server_.rss_kib();
    ASSERT_GT(idle_kib_, 0);
  }
  HttpReply push(const Json& body) { return server_.send_json("POST", "/v1/sync/push", body, token_); }
  // A shop record of about 3.8 MiB, stored by eight ordinary pushes.
  void store_large_record() {
    for (int i = 0; i < 8; ++i) {
      const HttpReply r = push(push_body(1, "grow-" + std::to_string(i), shop_of(1, 1, 1, ids_from(i * 11000, 11000)), 0, 0, 0));
      ASSERT_EQ(r.status, 200) << r.raw.substr(0, 200);
    }
  }
  long allowed_kib() const { return 2 * idle_kib_ + kSlackKib; }
  // `send()` again while the server answers that it is busy (503: work memory not free in time), as a
  // client does after its Retry-After; on a loaded machine the waits for the budget run out.
  template <typename Send>
  static HttpReply until_not_busy(Send send) {
    const auto deadline = std::chrono::steady_clock::now() + 180s;
    HttpReply r = send();
    while (r.status == 503 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1s);
      r = send();
    }
    return r;
  }
  // Runs `call` on `clients` threads at once, each on its own connection.
  template <typename Call>
  void all_at_once(int clients, Call call) {
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
      threads.emplace_back([&, i] {
        while (!go) std::this_thread::yield();
        call(i);
      });
    }
    go = true;
    for (auto& t : threads) t.join();
  }

  TempDir dir_;
  ServerProcess server_{dir_.path(), {"--code-cooldown", "0", "--threads", "64"}};
  std::string token_;
  long idle_kib_ = 0;
};

// Every small push and every /me on an account with a large record used to parse the record whole at
// once: 64 pushes took about a hundred times the idle memory.
TEST_F(WorkMemory, RequestsOnALargeRecordShareABudgetInsteadOfGrowing) {
  store_large_record();
  server_.reset_peak();
  std::atomic<int> pushed{0};
  std::mutex refusal_mutex;
  std::string last_refusal;
  const auto refused = [&](const HttpReply& r) {
    std::lock_guard lock(refusal_mutex);
    last_refusal = std::to_string(r.status) + " " + r.error;
  };
  all_at_once(64, [&](int i) {
    const HttpReply r = until_not_busy([&] { return push(push_body(1, "small-" + std::to_string(i), shop_of(1, 1, 1), 0, 0, 0)); });
    pushed += r.status == 200;
    if (r.status != 200) refused(r);
  });
  EXPECT_EQ(pushed.load(), 64) << "a refusal: " << last_refusal;
  const long pushes_peak = server_.peak_kib();
  EXPECT_LE(pushes_peak, allowed_kib()) << "idle " << idle_kib_ << " KiB";

  server_.reset_peak();
  std::atomic<int> answered{0};
  all_at_once(128, [&](int i) {
    const HttpReply me = until_not_busy(
        [&] { return server_.send_from("127.0.9." + std::to_string(i % 4 + 1), "GET", "/v1/auth/me", {}, token_); });
    answered += me.status == 200 && pick(me.body, "/cloud_summary/unlocked_count") == 88000;
    if (me.status != 200) refused(me);
  });
  EXPECT_EQ(answered.load(), 128) << "a refusal: " << last_refusal;
  EXPECT_LE(server_.peak_kib(), allowed_kib()) << "idle " << idle_kib_ << " KiB";
}

// Large pushes one after another used to leave their memory with each worker thread that took one.
TEST_F(WorkMemory, MemoryComesBackAfterLargePushes) {
  const std::string body = push_body(1, "", shop_of(1, 1, 1, ids_from(0, 21000)), 0, 0, 0).dump();
  ASSERT_GT(body.size(), 900u * 1024);
  const auto with_nonce = [&](int n) {
    Json b = Json::parse(body);
    b["sync_nonce"] = "big-" + std::to_string(n);
    return b.dump();
  };
  httplib::SSLClient http("127.0.0.1", server_.port());
  keep_alive_to(http, server_);
  http.set_read_timeout(30);
  const httplib::Headers headers{{"Authorization", "Bearer " + token_}};
  for (int n = 0; n < 260; ++n) {
    const auto r = http.Post("/v1/sync/push", headers, with_nonce(n), "application/json");
    ASSERT_TRUE(r && r->status == 200) << n;
  }
  EXPECT_TRUE(eventually([&] { return server_.rss_kib() <= allowed_kib(); }))
      << "after 260 in a row: " << server_.rss_kib() << " KiB; idle " << idle_kib_ << " KiB";

  all_at_once(16, [&](int i) {
    for (int n = 0; n < 4; ++n) {
      const HttpReply r = until_not_busy([&] { return server_.send("POST", "/v1/sync/push", with_nonce(1000 + i * 10 + n), token_); });
      EXPECT_EQ(r.status, 200) << r.error;
    }
  });
  EXPECT_TRUE(eventually([&] { return server_.rss_kib() <= allowed_kib(); }))
      << "after 16 at once: " << server_.rss_kib() << " KiB; idle " << idle_kib_ << " KiB";
}

// Clients that ask for a large reply and never read it used to keep every byte of it and, once they
// filled the connection table, turn newcomers away unanswered.
TEST_F(WorkMemory, RepliesNobodyReadsAreCutForNewcomers) {
  ASSERT_EQ(push(settings_upload(1u << 20)).status, 200);
  server_.reset_peak();
  const auto stuck = ask_and_never_read(server_, token_, 448, "127.0.6.", 56);
  ASSERT_TRUE(all_answered(stuck)) << "the unread replies were never made";
  for (int round = 0; round < 3; ++round) {
    const HttpReply me = until_not_busy([&] { return server_.send("GET", "/v1/auth/me", {}, token_); });
    EXPECT_EQ(me.status, 200) << "newcomer " << round << ": " << me.raw;
  }
  EXPECT_LE(server_.peak_kib(), allowed_kib()) << "idle " << idle_kib_ << " KiB";
}

// Replies too large for the kernel to take whole, asked for by clients that never read, on a table they
// fill: each unread one keeps its share of work memory only until others need it, newcomers get in, and
// another account's push goes through meanwhile.
TEST(UnreadReplies, AreCutFirstAndHoldNothingForLong) {
  TempDir dir;
  ServerProcess server(dir.path(), {"--code-cooldown", "0", "--max-connections", "64", "--io-threads", "1"});
  const std::string reader = sign_in(server, "reader@example.com");
  const std::string other = sign_in(server, "other@example.com");
  ASSERT_EQ(server.send_json("POST", "/v1/sync/push", settings_upload(4000000), reader).status, 200);
  const long idle = server.rss_kib();
  server.reset_peak();
  const auto stuck = ask_and_never_read(server, reader, 64, "127.0.10.", 32);
  // Once the first reply sits unread (for half a second: a full one here), a newcomer may take its place.
  ASSERT_TRUE(eventually([&] { return std::any_of(stuck.begin(), stuck.end(), reply_waiting); }, 120s))
      << "no reply was made";
  std::this_thread::sleep_for(1s);
  const auto started = std::chrono::steady_clock::now();
  const HttpReply pushed = server.send_from("127.0.11.1", "POST", "/v1/sync/push",
                                            push_body(1, "other-1", shop_of(1, 1, 1), 1, 0, 1).dump(), other);
  EXPECT_EQ(pushed.status, 200) << pushed.raw.substr(0, 200);
  // Far below the 25 s a request may wait for work memory and the 30 s an unread reply may take to send.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
  for (int round = 0; round < 3; ++round) {
    const HttpReply me = server.send_from("127.0.11.2", "GET", "/v1/auth/me", {}, other);
    EXPECT_EQ(me.status, 200) << "newcomer " << round << ": " << me.raw;
  }
  EXPECT_LE(server.peak_kib(), 2 * idle + kSlackKib) << "idle " << idle << " KiB";
}

}  // namespace
}  // namespace pawvella::testing
