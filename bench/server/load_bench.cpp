// Starts pawvella-server on loopback (the defaults: 64 workers) and measures a signed-in /me (kept-alive
// connection, one request every 2 ms) under each hostile load in turn, each against the same /me unloaded
// just before it, reporting the 99th percentiles as a ratio (goal: at most 5x, where the case has a latency
// goal):
//   - 64 slow connections, each from its own address, trickling an endless request head;
//   - 16 parallel hostile bodies: 8 MiB pushes of `[{},{},...]` or of one long text, sent again as soon
//     as answered (with the server's peak memory against 2 x idle plus the body limit per large body);
//   - password sign-in floods of 32 and of 200 clients signing in back to back;
//   - 64 small pushes at once, again and again, on an account with a 3.8 MiB record (peak memory against
//     2 x idle + 64 MiB);
//   - 448 clients asking for a 4 MiB preferences backup and never reading it;
//   - 128 anonymous weather askers of unknown places while the upstream takes 4.5 s to answer;
//   - 12 anonymous clients announcing 8 MiB pushes and trickling them (here the figure is a signed-in
//     325 KiB push against the same push unloaded; goal: within 3.5 s).
// Then the memory after 260 pushes of 0.9 MiB one after another, against 2 x idle + 64 MiB.
// An argument runs only the cases whose names contain it ("flood", "never reading", ...).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "api_helpers.h"
#include "loopback_https_server.h"
#include "raw_tls.h"
#include "weather_askers.h"

namespace {

using namespace pawvella::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kSamples = 1000;
constexpr auto kPace = 2ms;
constexpr uint64_t kBodyLimit = 8u << 20;
// The server's default memory for large bodies, each counted as four times its length: room for this many
// bodies of the largest size at once.
constexpr uint64_t kLargeBodyMemory = 32u << 20;
constexpr uint64_t kLargeBodies = kLargeBodyMemory / (4 * kBodyLimit);
constexpr size_t kChunk = 64 * 1024;
constexpr auto kChunkTime = std::chrono::microseconds(1000);  // 64 KiB per ms: about 500 Mbit/s
constexpr double kSlackMib = 64;

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1))];
}

double ms_since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// /me latencies in milliseconds on a kept-alive connection; empty when a request failed. A connection the
// server ended (an idle one is cut first under pressure) is opened again, as the app's client does, and
// the time that took counts.
std::vector<double> me_latencies(const ServerProcess& server, const std::string& token, int samples = kSamples) {
  const auto client = [&] {
    auto http = std::make_unique<httplib::SSLClient>("127.0.0.1", server.port());
    keep_alive_to(*http, server);
    http->set_interface("127.0.1.1");
    return http;
  };
  auto http = client();
  const httplib::Headers headers{{"Authorization", "Bearer " + token}};
  std::vector<double> out;
  int reopened = 0;
  for (int i = 0; i < samples; ++i) {
    const auto started = Clock::now();
    auto result = http->Get("/v1/auth/me", headers);
    // The app's client makes up to four attempts, each on a new connection when the last one ended.
    for (int attempt = 1; attempt < 4 && !result; ++attempt) {
      ++reopened;
      http = client();
      result = http->Get("/v1/auth/me", headers);
    }
    if (!result || result->status != 200) {
      std::fprintf(stderr, "/me failed (%d: %s)\n", result ? result->status : 0,
                   result ? "" : httplib::to_string(result.error()).c_str());
      return {};
    }
    out.push_back(ms_since(started));
    std::this_thread::sleep_for(kPace);
  }
  if (reopened > 0) std::fprintf(stderr, "/me: connection opened again %d times\n", reopened);
  return out;
}

// Runs `load` on `threads` threads until `measure` is done, then stops them.
template <typename Measure>
auto under(int threads, const std::function<void(int, const std::atomic<bool>&)>& load, Measure measure) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> workers;
  for (int i = 0; i < threads; ++i) {
    workers.emplace_back([&, i] {
      // The attackers' own work (their TLS, their loops) would be done on their machines: here it gets
      // only the CPU time that the server and the measuring client leave.
      setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
      load(i, stop);
    });
  }
  std::this_thread::sleep_for(500ms);  // let the load build up
  auto figures = measure();
  stop = true;
  for (auto& w : workers) w.join();
  return figures;
}

std::string source(int block, int n) { return "127.0." + std::to_string(block) + "." + std::to_string(n + 1); }

// `goal` 0: the case's goal is its memory (or its own figure), the ratio is shown for what it is.
void report(const char* name, const std::vector<double>& base, const std::vector<double>& loaded, double goal = 5) {
  if (base.empty() || loaded.empty()) {
    std::printf("%-34s failed\n", name);
    return;
  }
  const double base_p99 = percentile(base, 0.99);
  const double p99 = percentile(loaded, 0.99);
  const char* verdict = goal == 0 ? "(no latency goal)" : p99 <= goal * base_p99 ? "(within goal)" : "(OVER GOAL)";
  std::printf("%-34s unloaded p99 %6.2f ms  loaded p50 %7.2f ms  p99 %8.2f ms  ratio %6.2fx  %s\n", name, base_p99,
              percentile(loaded, 0.5), p99, p99 / base_p99, verdict);
}

void report_memory(const char* name, long idle_kib, long kib, double allowed_mib) {
  const double mib = static_cast<double>(kib) / 1024;
  std::printf("%-34s idle %.1f MiB, %.1f MiB, allowed %.1f MiB (%.2f of it) %s\n", name,
              static_cast<double>(idle_kib) / 1024, mib, allowed_mib, mib / allowed_mib,
              mib <= allowed_mib ? "" : "(OVER GOAL)");
}

void slow_client(const ServerProcess& server, int n, const std::atomic<bool>& stop) {
  while (!stop) {
    RawTls c(server, from_address(source(3, n)));
    if (!c.send("POST /v1/sync/push HTTP/1.1\r\nHost: 127.0.0.1\r\n")) continue;
    // One byte at a time until the server cuts it, then a new connection.
    while (!stop && c.send("X")) {
      if (c.closed_within(100ms)) break;
    }
  }
}

void hostile_body(const ServerProcess& server, const std::string& token, const std::string& body, int n,
                  const std::atomic<bool>& stop) {
  const std::string head = request_head("POST", "/v1/sync/push",
                                        "Authorization: Bearer " + token + "\r\nContent-Length: " +
                                            std::to_string(body.size()) + "\r\n");
  while (!stop) {
    RawTls c(server, from_address(source(4, n)));
    if (!c.send(head)) continue;
    // Each client sends as fast as a 500 Mbit/s link would let it (8 Gbit/s together): the attackers'
    // bandwidth, not this machine's spare cores, sets the load.
    const auto started = Clock::now();
    for (size_t at = 0; at < body.size() && !stop; at += kChunk) {
      if (!c.send(std::string_view(body).substr(at, kChunk))) break;
      std::this_thread::sleep_until(started + kChunkTime * static_cast<int>(at / kChunk + 1));
    }
    (void)c.read_reply(5s);
  }
}

// A sign-in client from its own address (at most 64 connections per address), signing in back to back.
void login_flood(const ServerProcess& server, int n, const std::atomic<bool>& stop) {
  httplib::SSLClient http("127.0.0.1", server.port());
  keep_alive_to(http, server);
  http.set_interface(source(5, n / 50));
  const std::string body = login_body("flood@example.com", "flood-secret", 1).dump();
  while (!stop) (void)http.Post("/v1/auth/login-password", body, "application/json");
}

// Ids of 43 bytes, numbered from `first`.
Json ids_from(int first, int count) {
  Json ids = Json::array();
  for (int i = first; i < first + count; ++i) {
    ids.push_back("unlock-" + std::to_string(1000000 + i) + "-abcdefghijklmnopqrstuvwxyz01");
  }
  return ids;
}

std::string announce_anonymously(const ServerProcess& server, int n) {
  RawTls c(server, from_address(source(6, n)));
  if (!c.send(request_head("POST", "/v1/sync/push", "Content-Length: 8388608\r\n"))) return {};
  std::string reply;
  while (reply.empty() && c.send("[")) reply = c.read_reply(100ms);
  return reply;
}

// Times of `count` pushes of the body, one after another.
std::vector<double> push_times(const ServerProcess& server, const std::string& token, const Json& body, int count,
                               const std::string& nonce) {
  std::vector<double> out;
  for (int i = 0; i < count; ++i) {
    Json b = body;
    b["sync_nonce"] = nonce + std::to_string(i);
    const auto started = Clock::now();
    const HttpReply r = server.send_from("127.0.7.1", "POST", "/v1/sync/push", b.dump(), token);
    if (r.status != 200) return {};
    out.push_back(ms_since(started));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  const auto wanted = [&](const std::string& name) { return name.find(only) != std::string::npos; };
  TempDir dir;
  TempDir upstream_dir;
  const TestCertificate upstream_cert = make_test_certificate(upstream_dir.path());
  LoopbackHttpsServer upstream(upstream_cert);
  answer_late_and_unknown(upstream, 4500ms);
  ServerProcess server(dir.path(), {"--code-cooldown", "0", "--logins-per-ip", "100000000", "--logins-per-email",
                                    "100000000", "--body-limit", std::to_string(kBodyLimit), "--threads", "64",
                                    "--weather-upstream", upstream.base() + "/observe", "--weather-upstream-ca",
                                    upstream_cert.cert_file.string()});
  (void)sign_in(server, "flood@example.com", 1);
  const std::string token = sign_in(server, "flood@example.com", 2);
  const std::string big = sign_in(server, "big@example.com", 1);
  const std::string seq = sign_in(server, "seq@example.com", 1);
  if (token.empty() || big.empty() || seq.empty() ||
      server.send_json("POST", "/v1/auth/set-password", {{"new_password", "flood-secret"}}, token).status != 200) {
    return 1;
  }
  const long idle_kib = server.rss_kib();
  std::printf("signed-in /me on loopback over HTTPS, one request every 2 ms, %d samples per case\n", kSamples);

  if (wanted("64 slow connections")) {
    report("64 slow connections", me_latencies(server, token),
           under(64, [&](int n, const std::atomic<bool>& stop) { slow_client(server, n, stop); },
                 [&] { return me_latencies(server, token); }));
  }

  // Half the attackers send a flood of tiny values, refused as soon as their count shows; the other half
  // one long text, which must be read whole and parsed.
  std::string tiny = R"({"device_hash":")" + device(2) + R"(","sync_nonce":"h","shop":[)";
  while (tiny.size() + 3 + 4 <= kBodyLimit) tiny += "{},";
  tiny += "{}]}";
  std::string text = R"({"device_hash":")" + device(2) + R"(","sync_nonce":"t","shop":")";
  text += std::string(kBodyLimit - text.size() - 2, 'a') + "\"}";
  if (wanted("16 hostile 8 MiB bodies")) {
    const auto base = me_latencies(server, token);
    server.reset_peak();
    const auto loaded = under(16, [&](int n, const std::atomic<bool>& stop) {
      hostile_body(server, token, n % 2 ? text : tiny, n, stop);
    }, [&] { return me_latencies(server, token); });
    report("16 hostile 8 MiB bodies", base, loaded);
    report_memory("  memory under them", idle_kib, server.peak_kib(),
                  2.0 * static_cast<double>(idle_kib) / 1024 + static_cast<double>(kLargeBodies * kBodyLimit >> 20));
  }

  for (const int clients : {32, 200}) {
    const std::string name = "password sign-in flood (" + std::to_string(clients) + ")";
    if (!wanted(name)) continue;
    report(name.c_str(), me_latencies(server, token),
           under(clients, [&](int n, const std::atomic<bool>& stop) { login_flood(server, n, stop); },
                 [&] { return me_latencies(server, token); }));
  }

  // The large record: eight ordinary pushes of 11,000 ids each.
  for (int i = 0; i < 8; ++i) {
    if (server.send_json("POST", "/v1/sync/push", push_body(1, "grow-" + std::to_string(i),
                                                            shop_of(1, 1, 1, ids_from(i * 11000, 11000)), 0, 0, 0), big)
            .status != 200) {
      return 1;
    }
  }
  if (wanted("64 small pushes on a 3.8 MiB record")) {
    const auto base = me_latencies(server, token);
    server.reset_peak();
    const auto loaded = under(64, [&](int n, const std::atomic<bool>& stop) {
      for (int i = 0; !stop; ++i) {
        (void)server.send_from(source(8, n / 32), "POST", "/v1/sync/push",
                               push_body(1, "s-" + std::to_string(n) + "-" + std::to_string(i), shop_of(1, 1, 1), 0, 0, 0).dump(), big);
      }
    }, [&] { return me_latencies(server, token); });
    report("64 small pushes on a 3.8 MiB record", base, loaded, 0);
    report_memory("  peak memory", idle_kib, server.peak_kib(), 2.0 * static_cast<double>(idle_kib) / 1024 + kSlackMib);
  }

  if (wanted("448 clients never reading 4 MiB")) {
    Json upload = push_body(1, "prefs", nullptr, 0, 0, 0);
    upload.erase("shop");
    upload.update({{"force_preferences", true}, {"sync_settings", true}, {"settings", {{"big", std::string(4000000, 's')}}}});
    if (server.send_json("POST", "/v1/sync/push", upload, big).status != 200) return 1;
    const std::string ask =
        request_head("POST", "/v1/sync/pull", "Authorization: Bearer " + big + "\r\nContent-Length: 0\r\n");
    const auto base = me_latencies(server, token);
    server.reset_peak();
    const auto loaded = under(8, [&](int n, const std::atomic<bool>& stop) {
      // 56 from each of 8 addresses, held until the measurement ends.
      std::vector<std::unique_ptr<RawTls>> stuck;
      for (int i = 0; i < 56 && !stop; ++i) {
        TlsOptions options = from_address(source(9, n));
        options.receive_buffer = 4096;
        stuck.push_back(std::make_unique<RawTls>(server, options));
        if (stuck.back()->connected()) (void)stuck.back()->send(ask);
        if (i % 25 == 24) std::this_thread::sleep_for(500ms);
      }
      while (!stop) std::this_thread::sleep_for(50ms);
    }, [&] {
      std::this_thread::sleep_for(3s);  // all of them asked and their replies made
      return me_latencies(server, token);
    });
    report("448 clients never reading 4 MiB", base, loaded, 0);
    report_memory("  peak memory", idle_kib, server.peak_kib(), 2.0 * static_cast<double>(idle_kib) / 1024 + kSlackMib);
  }

  if (wanted("128 weather askers, 4.5 s upstream")) {
    report("128 weather askers, 4.5 s upstream", me_latencies(server, token),
           under(128, [&](int n, const std::atomic<bool>& stop) {
             ask_unknown_places(server, n, source(10, n / 16), stop);
           }, [&] { return me_latencies(server, token); }));
  }

  if (wanted("325 KiB push, 12 anonymous 8 MiB")) {
    const Json body = push_body(2, "", shop_of(1, 1, 1, ids_from(0, 7700)), 0, 0, 0);
    const auto base = push_times(server, token, body, 20, "a-base-");
    const auto loaded = under(12, [&](int n, const std::atomic<bool>& stop) {
      while (!stop) (void)announce_anonymously(server, n);
    }, [&] { return push_times(server, token, body, 20, "a-load-"); });
    std::printf("%-34s unloaded p99 %6.2f ms  loaded max %8.2f ms  %s\n", "325 KiB push, 12 anonymous 8 MiB",
                base.empty() ? -1 : percentile(base, 0.99), loaded.empty() ? -1 : percentile(loaded, 1.0),
                !loaded.empty() && percentile(loaded, 1.0) <= 3500 ? "(within 3.5 s)" : "(OVER GOAL)");
  }

  if (wanted("260 pushes of 0.9 MiB in a row")) {
    const Json body = push_body(1, "", shop_of(1, 1, 1, ids_from(0, 21000)), 0, 0, 0);
    httplib::SSLClient http("127.0.0.1", server.port());
    keep_alive_to(http, server);
    http.set_read_timeout(30);
    const httplib::Headers headers{{"Authorization", "Bearer " + seq}};
    const auto started = Clock::now();
    for (int n = 0; n < 260; ++n) {
      Json b = body;
      b["sync_nonce"] = "seq-" + std::to_string(n);
      const auto r = http.Post("/v1/sync/push", headers, b.dump(), "application/json");
      if (!r || r->status != 200) return 1;
    }
    const double seconds = ms_since(started) / 1000;
    std::this_thread::sleep_for(300ms);
    std::printf("%-34s %.1f s\n", "260 pushes of 0.9 MiB in a row", seconds);
    report_memory("  memory after them", idle_kib, server.rss_kib(), 2.0 * static_cast<double>(idle_kib) / 1024 + kSlackMib);
  }
  return 0;
}
