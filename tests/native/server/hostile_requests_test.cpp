// Requests built to cost the server memory or work, or to get more than the rules allow: oversized and
// value-flooding bodies, sign-in floods, parallel code guesses, and pushes that would lose or inflate data.
#include <sys/resource.h>
#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "api_helpers.h"
#include "db_peek.h"
#include "raw_tls.h"
#include "support/eventually.h"

namespace pawvella::testing {
namespace {

using namespace std::chrono_literals;

// Sends the head of a request declaring `length` body bytes and none of them; the reply, if any came.
std::string head_only(const ServerProcess& server, const std::string& method, const std::string& path,
                      uint64_t length, const std::string& token = {}) {
  RawTls client(server);
  std::string extra = "Content-Type: application/json\r\nContent-Length: " + std::to_string(length) + "\r\n";
  if (!token.empty()) extra += "Authorization: Bearer " + token + "\r\n";
  if (!client.send(request_head(method, path, extra))) return {};
  return client.read_all(3s);
}

TEST(Bodies, EachRouteRefusesAnOversizedBodyByItsLengthBeforeReadingIt) {
  TempDir dir;
  ServerProcess server(dir.path(), {"--code-cooldown", "0", "--body-limit", "1048576"});
  const std::string token = sign_in(server, "big@example.com");
  struct Row {
    const char* name;
    const char* method;
    const char* path;
    uint64_t length;
    const char* status_line;
  };
  const Row rows[] = {
      {"sign-in code, 8 MiB", "POST", "/v1/auth/send-code", 8u << 20, "HTTP/1.1 413 "},
      {"sign-in code, 9 KiB", "POST", "/v1/auth/verify-code", 9 * 1024, "HTTP/1.1 413 "},
      {"password sign-in, 64 KiB", "POST", "/v1/auth/login-password", 64 * 1024, "HTTP/1.1 413 "},
      {"logout, 1 MiB", "POST", "/v1/auth/logout", 1u << 20, "HTTP/1.1 413 "},
      {"push past its limit", "POST", "/v1/sync/push", (1u << 20) + 1, "HTTP/1.1 413 "},
      {"skin past a package's size", "PUT", "/v1/sync/skins/abc", 6u << 20, "HTTP/1.1 413 "},
      {"unknown route with a body", "POST", "/v1/nothing", 1u << 30, "HTTP/1.1 404 "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // No body byte is ever sent: the answer comes from the length alone.
    const std::string reply = head_only(server, row.method, row.path, row.length, token);
    EXPECT_EQ(reply.rfind(row.status_line, 0), 0u) << reply;
    EXPECT_NE(reply.find("\r\nConnection: close\r\n"), std::string::npos) << reply;
    EXPECT_NE(reply.find("\"ok\":false"), std::string::npos) << reply;
  }
  EXPECT_EQ(server.send("GET", "/v1/auth/me", {}, token).status, 200);
}

// A client that writes its whole body before it reads, as most do, still reads the refusal: the server
// drops what follows its reply instead of resetting the connection under the client's writes.
TEST(Bodies, ARefusedSenderStillReadsTheRefusal) {
  TempDir dir;
  ServerProcess server(dir.path(), {"--code-cooldown", "0"});
  RawTls client(server);
  ASSERT_TRUE(client.send(request_head("POST", "/v1/auth/send-code",
                                       "Content-Type: application/json\r\nContent-Length: 1048576\r\n")));
  for (int i = 0; i < 16; ++i) {
    ASSERT_TRUE(client.send(std::string(64 * 1024, ' '))) << "the write of chunk " << i << " failed";
  }
  const std::string reply = client.read_all(3s);
  EXPECT_EQ(reply.rfind("HTTP/1.1 413 ", 0), 0u) << reply.substr(0, 200);
  EXPECT_NE(reply.find("\"ok\":false"), std::string::npos) << reply.substr(0, 200);
}

TEST(Bodies, ABodyOfTinyValuesIsRefusedBeforeItIsBuilt) {
  TempDir dir;
  ServerProcess server(dir.path(), {"--code-cooldown", "0", "--sync-values", "1000"});
  const std::string token = sign_in(server, "tiny@example.com");
  std::string flood = R"({"device_hash":")" + device(1) + R"(","sync_nonce":"f-1","shop":[)";
  for (int i = 0; i < 5000; ++i) flood += i ? ",{}" : "{}";
  flood += "]}";
  const HttpReply refused = server.send("POST", "/v1/sync/push", flood, token);
  EXPECT_EQ(refused.status, 400) << refused.raw;
  EXPECT_EQ(refused.body["ok"], false);
  // The same route takes a body within the budget.
  EXPECT_EQ(server.send_json("POST", "/v1/sync/push", push_body(1, "f-2", shop_of(1, 1, 1), 1, 0, 1), token).status,
            200);
}

TEST(Bodies, LargeBodiesBeyondTheConcurrentLimitWaitUnreadForASlot) {
  TempDir dir;
  // Room for the holder's body (counted four times over), not for a second large one beside it.
  ServerProcess server(dir.path(), {"--code-cooldown", "0", "--body-limit", "1200000", "--large-body-memory",
                                    "5000000", "--head-timeout", "2", "--request-timeout", "3"});
  const std::string token = sign_in(server, "many@example.com");
  Json ids = Json::array();
  for (int i = 0; i < 8000; ++i) ids.push_back("large-id-" + std::to_string(i));
  const std::string large = push_body(1, "l-2", shop_of(1, 1, 1, ids), 0, 0, 0).dump();
  ASSERT_GT(large.size(), 64u * 1024);
  // One large body is being read (slowly) and holds the room.
  RawTls holder(server, from_address("127.0.2.1"));
  ASSERT_TRUE(holder.send(
      request_head("POST", "/v1/sync/push", "Authorization: Bearer " + token + "\r\nContent-Length: 1190000\r\n") +
      "{"));
  std::this_thread::sleep_for(200ms);
  // A second one is taken up to its head and waits; its body is read only once there is room.
  RawTls waiter(server, from_address("127.0.2.2"));
  ASSERT_TRUE(waiter.send(request_head("POST", "/v1/sync/push",
                                       "Authorization: Bearer " + token + "\r\nContent-Length: " +
                                           std::to_string(large.size()) + "\r\n") +
                          large));
  EXPECT_EQ(waiter.read_reply(500ms), "");
  // Small bodies are not held back meanwhile.
  EXPECT_EQ(server.send_json("POST", "/v1/sync/push", push_body(1, "l-1", shop_of(1, 1, 1), 1, 0, 1), token).status,
            200);
  // The holder is cut at its deadline and the waiting push goes through.
  EXPECT_EQ(holder.read_all(5s).rfind("HTTP/1.1 408 ", 0), 0u);
  const std::string reply = waiter.read_reply(5s);
  EXPECT_EQ(reply.rfind("HTTP/1.1 200 ", 0), 0u) << reply.substr(0, 200);
}

// Anonymous clients announcing the largest push hold none of the memory for large bodies: a route that
// needs a session checks it from the head and refuses them unread, so signed-in large pushes go on.
TEST(Bodies, AnonymousLargeBodiesAreRefusedUnreadAndHoldNothing) {
  TempDir dir;
  ServerProcess server(dir.path(), {"--code-cooldown", "0"});
  const std::string token = sign_in(server, "held@example.com");
  std::atomic<bool> stop{false};
  std::atomic<int> refused_unread{0};
  std::vector<std::thread> announcers;
  for (int n = 0; n < 12; ++n) {
    announcers.emplace_back([&, n] {
      while (!stop) {
        RawTls c(server, from_address("127.0.5." + std::to_string(n + 1)));
        if (!c.send(request_head("POST", "/v1/sync/push", "Content-Length: 8388608\r\n"))) continue;
        // A byte now and then: a slow sender, well inside every deadline.
        std::string reply;
        while (!stop && reply.empty() && c.send("[")) reply = c.read_reply(100ms);
        if (reply.rfind("HTTP/1.1 401 ", 0) == 0) ++refused_unread;
      }
    });
  }
  std::this_thread::sleep_for(500ms);
  Json ids = Json::array();
  for (int i = 0; i < 10000; ++i) ids.push_back("large-push-id-" + std::to_string(i) + "-pad-pad-pad-pad");
  std::vector<std::thread> pushes;
  std::atomic<int> in_time{0};
  for (int i = 0; i < 4; ++i) {
    pushes.emplace_back([&, i] {
      const std::string body = push_body(1, "big-" + std::to_string(i), shop_of(1, 1, 1, ids), 0, 0, 0).dump();
      EXPECT_GT(body.size(), 325u * 1024);
      const auto started = std::chrono::steady_clock::now();
      const HttpReply r = server.send("POST", "/v1/sync/push", body, token);
      const auto took = std::chrono::steady_clock::now() - started;
      EXPECT_EQ(r.status, 200) << r.raw.substr(0, 200);
      // A push held behind the announcers waits for their 30 s deadline; unheld, it takes well under a second.
      EXPECT_LT(took, 15s) << "push " << i;
      in_time += r.status == 200 && took < 15s;
    });
  }
  for (auto& t : pushes) t.join();
  stop = true;
  for (auto& t : announcers) t.join();
  EXPECT_EQ(in_time.load(), 4);
  EXPECT_GT(refused_unread.load(), 0) << "the announcers were never refused";
}

// A skin upload may be larger than the memory set aside for large bodies: it is taken when it is alone,
// not held until its deadline.
TEST(Bodies, ABodyLargerThanTheWholeBudgetIsTakenAlone) {
  TempDir dir;
  ServerProcess server(dir.path(), {"--code-cooldown", "0", "--body-limit", "1048576", "--large-body-memory",
                                    "4194304", "--request-timeout", "20"});
  const std::string token = sign_in(server, "alone@example.com");
  const std::string body = R"({"package_b64":")" + std::string(1'200'000, 'A') + "\"}";
  const auto started = std::chrono::steady_clock::now();
  const HttpReply reply = server.send("PUT", "/v1/sync/skins/big-one", body, token);
  // Not held until its 20 s deadline.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
  EXPECT_NE(reply.status, 503) << reply.raw;
  EXPECT_EQ(reply.status, 422) << reply.raw;  // read, then refused as no package
}

TEST(Logins, AFloodWaitsInItsOwnQueueAndTheRestIsTurnedAwayWithRetryAfter) {
  TempDir dir;
  ServerProcess server(dir.path(), {"--code-cooldown", "0", "--login-queue", "2", "--logins-per-ip", "100000",
                                    "--logins-per-email", "100000"});
  // The flood signs in on device 1 again and again; /me is asked on device 2's session.
  const std::string first = sign_in(server, "flood@example.com", 1);
  const std::string token = sign_in(server, "flood@example.com", 2);
  ASSERT_EQ(server.send_json("POST", "/v1/auth/set-password", {{"new_password", "flood-secret"}}, token).status, 200);
  std::atomic<int> refused{0};
  std::atomic<int> signed_in{0};
  std::atomic<int> with_retry_after{0};
  std::vector<std::thread> flood;
  for (int i = 0; i < 24; ++i) {
    flood.emplace_back([&] {
      const HttpReply r =
          server.send_json("POST", "/v1/auth/login-password", login_body("flood@example.com", "flood-secret", 1));
      if (r.status == 200) ++signed_in;
      if (r.status == 429) {
        ++refused;
        const auto it = r.headers.find("Retry-After");
        if (it != r.headers.end() && std::stoi(it->second) >= 1) ++with_retry_after;
      }
    });
  }
  // Other routes are served while the logins wait.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(server.send("GET", "/v1/auth/me", {}, token).status, 200);
  for (auto& t : flood) t.join();
  EXPECT_GT(refused.load(), 0);
  EXPECT_EQ(with_retry_after.load(), refused.load());
  EXPECT_GE(signed_in.load(), 4);
  EXPECT_EQ(signed_in + refused, 24);
}

std::string proc_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The processes whose parent is `pid`, with their command lines.
std::vector<std::pair<pid_t, std::string>> children_of(pid_t pid) {
  std::vector<std::pair<pid_t, std::string>> out;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string text = proc_text(entry.path() / "stat");
    const size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent != pid) continue;
    std::string command = proc_text(entry.path() / "cmdline");
    std::replace(command.begin(), command.end(), '\0', ' ');
    out.emplace_back(static_cast<pid_t>(std::stoi(name)), command);
  }
  return out;
}

// Password hashing runs in helper processes of the server, at a lower priority, away from the address
// space its requests use; a helper that dies is started again and the sign-in still answers.
TEST(Logins, HashingRunsInHelpersStartedAgainWhenOneDies) {
  TempDir dir;
  ServerProcess server(dir.path(), {"--code-cooldown", "0"});
  const std::string token = sign_in(server, "helper@example.com", 1);
  ASSERT_EQ(server.send_json("POST", "/v1/auth/set-password", {{"new_password", "helper-secret"}}, token).status, 200);
  auto helpers = children_of(server.pid());
  ASSERT_EQ(helpers.size(), 4u);
  // Each helper lowers its own priority once started.
  const int lowered = std::min(getpriority(PRIO_PROCESS, 0) + 10, 19);
  for (const auto& [pid, command] : helpers) {
    EXPECT_NE(command.find("password-worker"), std::string::npos) << command;
    int priority = 0;
    EXPECT_TRUE(eventually([&, pid = pid] {
      priority = getpriority(PRIO_PROCESS, static_cast<id_t>(pid));
      return priority >= lowered;
    })) << command << " runs at " << priority;
  }
  for (const auto& [pid, command] : helpers) kill(pid, SIGKILL);
  std::this_thread::sleep_for(100ms);
  for (int i = 0; i < 6; ++i) {
    const HttpReply r =
        server.send_json("POST", "/v1/auth/login-password", login_body("helper@example.com", "helper-secret", 1));
    EXPECT_EQ(r.status, 200) << i << " " << r.raw;
  }
  EXPECT_EQ(server.send_json("POST", "/v1/auth/login-password", login_body("helper@example.com", "wrong-secret", 1)).status,
            401);
  EXPECT_TRUE(eventually([&] { return children_of(server.pid()).size() == 4; })) << children_of(server.pid()).size();
  EXPECT_NE(server.log_text().find("a password worker ended; started another"), std::string::npos);
}

TEST(Codes, ParallelGuessesCannotPassTheFiveMissLimit) {
  TempDir dir;
  ServerProcess server(dir.path(), {"--code-cooldown", "0", "--verifies-per-ip", "100000", "--threads", "32"});
  ASSERT_EQ(server.send_json("POST", "/v1/auth/send-code", {{"email", "race@example.com"}}).status, 200);
  const std::string code = server.take_mailed_code("race@example.com");
  const std::string wrong = code == "000000" ? "111111" : "000000";
  std::vector<std::thread> guesses;
  std::atomic<bool> go{false};
  for (int i = 0; i < 60; ++i) {
    guesses.emplace_back([&] {
      while (!go) std::this_thread::yield();
      (void)server.send_json("POST", "/v1/auth/verify-code", verify_body("race@example.com", wrong, 1));
    });
  }
  go = true;
  for (auto& t : guesses) t.join();
  // Every guess checked was counted, and no more than five were checked.
  EXPECT_EQ(db_number(server.database(), "SELECT attempts FROM email_codes WHERE email = 'race@example.com'"), 5);
  EXPECT_EQ(server.send_json("POST", "/v1/auth/verify-code", verify_body("race@example.com", code, 1)).status, 400);
}

class HostileSync : public ::testing::Test {
 protected:
  void start(std::vector<std::string> args) {
    args.insert(args.end(), {"--code-cooldown", "0"});
    server_ = std::make_unique<ServerProcess>(dir_.path(), args);
    devices_ = std::make_unique<DeviceTokens>(*server_, "host@example.com");
    token_ = (*devices_)(1);
    ASSERT_FALSE(token_.empty());
  }
  // On the session of the device the body names.
  HttpReply push(const Json& body) {
    return server_->send_json("POST", "/v1/sync/push", body, devices_->for_body(body));
  }
  Json stored_ids() {
    const HttpReply r = push(push_body(1, "peek-" + std::to_string(++peeks_), shop_of(0, 0, 0), 0, 0, 0));
    return r.body["snapshot"]["shop"]["unlockedIds"];
  }

  TempDir dir_;
  std::unique_ptr<ServerProcess> server_;
  std::unique_ptr<DeviceTokens> devices_;
  std::string token_;
  int peeks_ = 0;
};

// Three devices add long lists until the merged shop passes the record limit: the push that would pass it
// is refused and changes nothing, and nothing answered 200 is ever lost. At the reader's own limit
// (4 MiB) a record past it used to read back as empty and be overwritten.
struct ListCase {
  const char* name;
  std::vector<std::string> args;
  int ids_per_push;
  size_t id_bytes;
  int rounds;
};

void PrintTo(const ListCase& c, std::ostream* out) { *out << c.name; }

class LongLists : public HostileSync, public ::testing::WithParamInterface<ListCase> {};

TEST_P(LongLists, ThreeDevicesNeverLoseStoredIds) {
  const ListCase& c = GetParam();
  start(c.args);
  std::set<std::string> accepted;
  int refused = 0;
  for (int round = 0; round < c.rounds; ++round) {
    for (int d = 1; d <= 3; ++d) {
      Json ids = Json::array();
      for (int i = 0; i < c.ids_per_push; ++i) {
        std::string id = "d" + std::to_string(d) + "-r" + std::to_string(round) + "-" + std::to_string(i) + "-";
        id.resize(c.id_bytes, 'x');
        ids.push_back(std::move(id));
      }
      const std::string nonce = "u-" + std::to_string(round) + "-" + std::to_string(d);
      const HttpReply r = push(push_body(d, nonce, shop_of(1, 1, 1, ids), 0, 0, 0));
      if (r.status == 200) {
        for (const Json& id : ids) accepted.insert(id.get<std::string>());
      } else {
        EXPECT_EQ(r.status, 413) << r.raw.substr(0, 300);
        EXPECT_FALSE(r.body.value("message", "").empty());
        ++refused;
      }
      // Whatever was answered 200 is still stored, and nothing of a refused push is.
      const Json stored = stored_ids();
      ASSERT_EQ(stored.size(), accepted.size());
      for (const Json& id : stored) ASSERT_TRUE(accepted.count(id.get<std::string>())) << id;
    }
  }
  EXPECT_GT(refused, 0) << "the lists never reached the record limit";
}

INSTANTIATE_TEST_SUITE_P(HostileSync, LongLists,
                         ::testing::Values(ListCase{"SmallLimit", {"--record-limit", "16384"}, 120, 12, 6},
                                           ListCase{"ReadersOwnLimit", {}, 7000, 200, 2}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(HostileSync, AStoredRecordThatCannotBeReadIsNeverReplaced) {
  start({});
  Json ids = Json::array({"kept-1", "kept-2"});
  ASSERT_EQ(push(push_body(1, "r-1", shop_of(1, 1, 1, ids), 1, 0, 1)).status, 200);
  bool ok = false;
  const std::string damaged = R"({"unlockedIds":["kept-1","kept-2")";
  db_rows(server_->database(), "UPDATE progress SET shop_json = '" + damaged + "'", &ok);
  ASSERT_TRUE(ok);
  const HttpReply r = push(push_body(1, "r-2", shop_of(2, 2, 2, Json::array({"new"})), 1, 0, 1));
  EXPECT_EQ(r.status, 500) << r.raw;
  EXPECT_EQ(db_rows(server_->database(), "SELECT shop_json FROM progress")[0][0], damaged);
  EXPECT_NE(server_->log_text().find("the stored shop record cannot be read"), std::string::npos)
      << server_->log_text();
}

TEST_F(HostileSync, PushedDeltasAreBoundedByWhatADeviceCanEarnAndCountersSaturate) {
  start({"--stars-per-day", "1000", "--keystrokes-per-day", "50000", "--push-credit-days", "2"});
  constexpr uint64_t kHuge = UINT64_MAX;
  // A device never seen brings at most two days of earnings, however much it claims.
  HttpReply r = push(push_body(1, "b-1", shop_of(kHuge, kHuge, kHuge), kHuge, 0, kHuge));
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(r.body["cursor"]["lastLifetimeStars"], 2000);
  EXPECT_EQ(r.body["cursor"]["lastLifetimeKeystrokes"], 100000);
  // Its credit is spent: right after, another huge claim adds next to nothing.
  r = push(push_body(1, "b-2", shop_of(kHuge, kHuge, kHuge), kHuge, 0, kHuge));
  EXPECT_LE(r.body["cursor"]["lastLifetimeStars"].get<uint64_t>(), 2001u);
  // Spending is bounded by what was earned; the reported totals are JavaScript-safe numbers.
  EXPECT_LE(r.body["snapshot"]["shop"]["stars"].get<uint64_t>(), 2001u);
}

TEST_F(HostileSync, CountersStopAtTheLargestSafeNumberInsteadOfWrapping) {
  start({"--stars-per-day", "9007199254740991", "--keystrokes-per-day", "9007199254740991"});
  constexpr uint64_t kMax = (uint64_t{1} << 53) - 1;
  for (int d = 1; d <= 3; ++d) {
    const HttpReply r = push(push_body(d, "s-" + std::to_string(d), shop_of(kMax, kMax, kMax), kMax, 0, kMax));
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.body["cursor"]["lastLifetimeStars"], kMax);
    EXPECT_EQ(r.body["cursor"]["lastLifetimeKeystrokes"], kMax);
  }
  EXPECT_EQ(server_->send("GET", "/v1/auth/me", {}, token_).body["cloud_summary"]["stars"], kMax);
}

TEST_F(HostileSync, KeptRepliesStayShortAndRetriesStillCountOnce) {
  start({});
  Json ids = Json::array();
  for (int i = 0; i < 5000; ++i) ids.push_back("kept-reply-id-" + std::to_string(i));
  const Json body = push_body(1, "k-1", shop_of(5, 5, 50, ids), 5, 0, 50);
  const HttpReply first = push(body);
  ASSERT_EQ(first.status, 200);
  ASSERT_GT(first.raw.size(), 50'000u);
  EXPECT_LT(db_number(server_->database(), "SELECT MAX(LENGTH(kept)) FROM push_replies"), 200);
  const HttpReply retry = push(body);
  EXPECT_EQ(retry.raw, first.raw);
  EXPECT_EQ(retry.body["cursor"]["lastLifetimeStars"], 5);
}

TEST(Pruning, ExpiredCodesAndEndedRateWindowsAreRemovedOnSchedule) {
  TempDir dir;
  ServerProcess server(dir.path(), {"--code-cooldown", "0", "--code-ttl", "1", "--codes-per-ip-window", "1",
                                    "--codes-per-email-window", "1", "--prune-interval", "1"});
  ASSERT_EQ(server.send_json("POST", "/v1/auth/send-code", {{"email", "old@example.com"}}).status, 200);
  EXPECT_EQ(db_number(server.database(), "SELECT COUNT(*) FROM email_codes"), 1);
  EXPECT_GE(db_number(server.database(), "SELECT COUNT(*) FROM rate_limits"), 2);
  long long codes = -1;
  long long windows = -1;
  EXPECT_TRUE(eventually([&] {
    codes = db_number(server.database(), "SELECT COUNT(*) FROM email_codes");
    windows = db_number(server.database(), "SELECT COUNT(*) FROM rate_limits");
    return codes == 0 && windows == 0;
  })) << codes << " codes and " << windows << " windows left";
}

// Kept push replies older than a day and skin deletions older than the tombstone time go on schedule;
// younger ones stay.
TEST(Pruning, OldKeptRepliesAndSkinDeletionsAreRemovedOnSchedule) {
  TempDir dir;
  ServerProcess server(dir.path(), {"--code-cooldown", "0", "--tombstone-days", "2", "--prune-interval", "1"});
  const std::string token = sign_in(server, "aged@example.com");
  for (const char* nonce : {"old-push", "new-push"}) {
    ASSERT_EQ(server.send_json("POST", "/v1/sync/push", push_body(1, nonce, shop_of(1, 1, 1), 0, 0, 0), token).status,
              200);
  }
  const std::string account =
      db_rows(server.database(), "SELECT account_id FROM push_replies WHERE nonce = 'old-push'").at(0).at(0);
  const long long now = db_number(server.database(), "SELECT created_at FROM push_replies WHERE nonce = 'new-push'");
  const auto run = [&](const std::string& sql) {
    bool ok = false;
    db_rows(server.database(), sql, &ok);
    ASSERT_TRUE(ok) << sql;
  };
  run("UPDATE push_replies SET created_at = " + std::to_string(now - 25 * 3600) + " WHERE nonce = 'old-push'");
  run("INSERT INTO skin_tombstones VALUES('" + account + "', 'gone-long-ago', " + std::to_string(now - 3 * 86400) +
      "), ('" + account + "', 'gone-yesterday', " + std::to_string(now - 86400) + ")");
  EXPECT_TRUE(eventually([&] {
    return db_number(server.database(), "SELECT COUNT(*) FROM push_replies") == 1 &&
           db_number(server.database(), "SELECT COUNT(*) FROM skin_tombstones") == 1;
  })) << "the old rows were never pruned";
  EXPECT_EQ(db_rows(server.database(), "SELECT nonce FROM push_replies"),
            (std::vector<std::vector<std::string>>{{"new-push"}}));
  EXPECT_EQ(server.send("GET", "/v1/sync/skins", {}, token).body["deleted"].size(), 1u);
  EXPECT_EQ(db_rows(server.database(), "SELECT skin_id FROM skin_tombstones"),
            (std::vector<std::vector<std::string>>{{"gone-yesterday"}}));
}

}  // namespace
}  // namespace pawvella::testing
