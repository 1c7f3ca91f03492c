// Starts pawvella-server on loopback and measures a signed-in /me (kept-alive connection, one request every
// 2 ms) unloaded, then under each hostile load in turn, reporting each 99th percentile as a ratio to the
// unloaded one (goal: at most 5x):
//   - 64 slow connections, each from its own address, trickling an endless request head;
//   - 16 parallel hostile bodies: 8 MiB pushes of `[{},{},...]` or of one long text, sent again as soon
//     as answered;
//   - a password sign-in flood: 32 clients signing in back to back.
// Under the hostile bodies it also reports the server's peak resident memory against 2 x its idle figure
// plus the body limit for each large body it takes at once.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "api_helpers.h"
#include "raw_tls.h"

namespace {

using namespace pawvella::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kSamples = 1500;
constexpr auto kPace = 2ms;
constexpr uint64_t kBodyLimit = 8u << 20;
// The server's default memory for large bodies, each counted as four times its length: room for this many
// bodies of the largest size at once.
constexpr uint64_t kLargeBodyMemory = 32u << 20;
constexpr uint64_t kLargeBodies = kLargeBodyMemory / (4 * kBodyLimit);
constexpr size_t kChunk = 64 * 1024;
constexpr auto kChunkTime = std::chrono::microseconds(1000);  // 64 KiB per ms: about 500 Mbit/s

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1))];
}

// /me latencies in milliseconds on one kept-alive connection; empty when a request failed.
std::vector<double> me_latencies(const ServerProcess& server, const std::string& token) {
  httplib::SSLClient http("127.0.0.1", server.port());
  keep_alive_to(http, server);
  const httplib::Headers headers{{"Authorization", "Bearer " + token}};
  std::vector<double> out;
  for (int i = 0; i < kSamples; ++i) {
    const auto started = Clock::now();
    const auto result = http.Get("/v1/auth/me", headers);
    if (!result || result->status != 200) {
      std::fprintf(stderr, "/me failed (%d)\n", result ? result->status : 0);
      return {};
    }
    out.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    std::this_thread::sleep_for(kPace);
  }
  return out;
}

// Runs `load` on `threads` threads until /me has been measured, then stops them.
std::vector<double> under(const ServerProcess& server, const std::string& token, int threads,
                          const std::function<void(int, const std::atomic<bool>&)>& load) {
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
  auto figures = me_latencies(server, token);
  stop = true;
  for (auto& w : workers) w.join();
  return figures;
}

// Kibibytes of a /proc/<pid>/status line ("VmRSS", "VmHWM").
long status_kib(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  }
  return -1;
}

std::string source(int block, int n) { return "127.0." + std::to_string(block) + "." + std::to_string(n + 1); }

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

void login_flood(const ServerProcess& server, const std::atomic<bool>& stop) {
  httplib::SSLClient http("127.0.0.1", server.port());
  keep_alive_to(http, server);
  const std::string body = login_body("flood@example.com", "flood-secret", 1).dump();
  while (!stop) (void)http.Post("/v1/auth/login-password", body, "application/json");
}

void report(const char* name, const std::vector<double>& loaded, double base_p99) {
  if (loaded.empty()) {
    std::printf("%-28s failed\n", name);
    return;
  }
  const double p99 = percentile(loaded, 0.99);
  std::printf("%-28s p50 %6.2f ms  p99 %6.2f ms  ratio %5.2fx  %s [p90 %.2f p95 %.2f max %.2f]\n", name, percentile(loaded, 0.5), p99,
              p99 / base_p99, p99 <= 5 * base_p99 ? "(within 5x)" : "(OVER 5x)", percentile(loaded, 0.9), percentile(loaded, 0.95), percentile(loaded, 1.0));
}

}  // namespace

int main() {
  TempDir dir;
  ServerProcess server(dir.path(), {"--code-cooldown", "0", "--logins-per-ip", "100000000", "--logins-per-email",
                                    "100000000", "--body-limit", std::to_string(kBodyLimit)});
  (void)sign_in(server, "flood@example.com", 1);
  const std::string token = sign_in(server, "flood@example.com", 2);
  if (token.empty() ||
      server.send_json("POST", "/v1/auth/set-password", {{"new_password", "flood-secret"}}, token).status != 200) {
    return 1;
  }
  // Half the attackers send a flood of tiny values, refused as soon as their count shows; the other half
  // one long text, which must be read whole and parsed.
  std::string tiny = R"({"device_hash":")" + device(3) + R"(","sync_nonce":"h","shop":[)";
  while (tiny.size() + 3 + 4 <= kBodyLimit) tiny += "{},";
  tiny += "{}]}";
  std::string text = R"({"device_hash":")" + device(3) + R"(","sync_nonce":"t","shop":")";
  text += std::string(kBodyLimit - text.size() - 2, 'a') + "\"}";

  const auto base = me_latencies(server, token);
  if (base.empty()) return 1;
  const double base_p99 = percentile(base, 0.99);
  std::printf("signed-in /me on loopback over HTTPS, one request every 2 ms, %d samples per case\n", kSamples);
  std::printf("%-28s p50 %6.2f ms  p99 %6.2f ms\n", "unloaded", percentile(base, 0.5), base_p99);

  report("64 slow connections", under(server, token, 64, [&](int n, const std::atomic<bool>& stop) {
           slow_client(server, n, stop);
         }), base_p99);

  const long idle_kib = status_kib(server.pid(), "VmRSS");
  // Peak resident memory counts from here.
  std::ofstream("/proc/" + std::to_string(server.pid()) + "/clear_refs") << "5";
  report("16 hostile 8 MiB bodies", under(server, token, 16, [&](int n, const std::atomic<bool>& stop) {
           hostile_body(server, token, n % 2 ? text : tiny, n, stop);
         }), base_p99);
  const long peak_kib = status_kib(server.pid(), "VmHWM");
  const double allowed_mib = 2.0 * static_cast<double>(idle_kib) / 1024 + static_cast<double>(kLargeBodies * kBodyLimit >> 20);
  std::printf("%-28s idle %.1f MiB, peak %.1f MiB, allowed 2 x idle + %llu x %llu MiB = %.1f MiB (%.2f of it)\n",
              "memory under hostile bodies", static_cast<double>(idle_kib) / 1024, static_cast<double>(peak_kib) / 1024,
              static_cast<unsigned long long>(kLargeBodies), static_cast<unsigned long long>(kBodyLimit >> 20),
              allowed_mib, static_cast<double>(peak_kib) / 1024 / allowed_mib);

  report("password sign-in flood (32)", under(server, token, 32, [&](int, const std::atomic<bool>& stop) {
           login_flood(server, stop);
         }), base_p99);
  return 0;
}
