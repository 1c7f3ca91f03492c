// Starts pawvella-server on loopback and reports sync push throughput and latency (median, 99th
// percentile) with 50 concurrent clients, each on its own account and kept-alive connection, against
// one client pushing alone in the same run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "api_helpers.h"

namespace {

using namespace pawvella::testing;
using Clock = std::chrono::steady_clock;

// The baseline makes 300 pushes in all and the crowd 50 x 100 = 5000, so each 99th percentile
// rests on enough values to be more than the single slowest push.
constexpr int kClients = 50;
constexpr int kPushesPerClient = 100;
constexpr int kSoloPushes = 300;

struct Figures {
  double seconds = 0;
  std::vector<double> latencies_ms;
};

// Sorts its own copy, so the caller's order stays. The rank is cut down to a whole index: 300
// values at 0.99 give 296.01, hence index 296, the fourth highest. The list must not be empty,
// which run() ensures by ending the program on a short list.
double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const auto at = static_cast<size_t>(p * static_cast<double>(values.size() - 1));
  return values[at];
}

// One client's pushes on one connection; the latency of each, or an empty list when one failed.
std::vector<double> push_rounds(const ServerProcess& server, const std::string& token, int client, int rounds) {
  // The connection opens with the first request, so each client's first latency includes the TCP
  // and TLS set-up.
  httplib::SSLClient http("127.0.0.1", server.port());
  keep_alive_to(http, server);
  const httplib::Headers headers{{"Authorization", "Bearer " + token}};
  std::vector<double> out;
  // Counting from 1 keeps the totals in step with the deltas below on a new account: push 3
  // carries 3 stars and 30 keystrokes, after three deltas of 1 and 10.
  for (int i = 1; i <= rounds; ++i) {
    const Json shop{{"version", 3},
                    {"stars", i},
                    {"lifetimeStars", i},
                    {"lifetimeKeystrokes", 10 * i},
                    {"unlockedIds", {"hat", "bow"}},
                    {"updatedAt", i}};
    const Json fishing{{"version", 1},
                       {"updatedAt", i},
                       {"totalCatches", i},
                       {"speciesRecords", {{"carp", {{"catchCount", i}, {"maxWeightKg", 2}}}}}};
    // Client and round together make every nonce differ, as in b-7-3 for the third push of device
    // 7.
    const Json body{{"device_hash", device(client)},
                    {"device_label", "Windows"},
                    {"sync_nonce", "b-" + std::to_string(client) + "-" + std::to_string(i)},
                    {"sync_cosmetics", false},
                    {"sync_settings", false},
                    {"shop", shop},
                    {"fishing", fishing},
                    {"delta_lifetime_stars", 1},
                    {"delta_spent_stars", 0},
                    {"delta_keystrokes", 10}};
    // Building the Json objects is outside the measured time, but body.dump() is inside it.
    const auto start = Clock::now();
    const auto result = http.Post("/v1/sync/push", headers, body.dump(), "application/json");
    if (!result || result->status != 200) return {};
    out.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return out;
}

// Client c pushes as device first_device + c, the device its session signed in on.
Figures run(const ServerProcess& server, const std::vector<std::string>& tokens, int rounds, int first_device) {
  // Sized before any thread starts: each thread writes only its own element, so no lock is needed
  // and nothing moves.
  std::vector<std::vector<double>> per_client(tokens.size());
  std::vector<std::thread> threads;
  // The wall time also covers starting the threads and building the bodies, so the rate is a
  // little below what the latencies alone suggest.
  const auto start = Clock::now();
  for (size_t c = 0; c < tokens.size(); ++c) {
    threads.emplace_back(
        [&, c] { per_client[c] = push_rounds(server, tokens[c], first_device + static_cast<int>(c), rounds); });
  }
  for (auto& t : threads) t.join();
  Figures f;
  f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  for (const auto& list : per_client) {
    // A failed client returns an empty list, which would otherwise quietly shrink the figures.
    if (list.size() != static_cast<size_t>(rounds)) {
      std::fprintf(stderr, "a client's push failed\n");
      std::exit(1);
    }
    f.latencies_ms.insert(f.latencies_ms.end(), list.begin(), list.end());
  }
  return f;
}

void report(const char* name, const Figures& f) {
  std::printf("%-22s %6zu pushes  %8.0f pushes/s  median %7.2f ms  p99 %7.2f ms\n", name, f.latencies_ms.size(),
              static_cast<double>(f.latencies_ms.size()) / f.seconds, percentile(f.latencies_ms, 0.5),
              percentile(f.latencies_ms, 0.99));
}

}  // namespace

int main() {
  TempDir dir;
  ServerProcess server(dir.path(), {"--code-cooldown", "0", "--codes-per-ip", "100000", "--verifies-per-ip", "100000",
                                    "--threads", "64"});
  std::vector<std::string> tokens;
  // One account more than the crowd needs; account c signs in on device c, so tokens[0] belongs to
  // device 1.
  for (int c = 1; c <= kClients + 1; ++c) {
    tokens.push_back(sign_in(server, "bench" + std::to_string(c) + "@example.com", c));
    if (tokens.back().empty()) return 1;
  }
  // The last account, device 51, is the baseline's alone, so both runs start from accounts without
  // pushes.
  const std::vector<std::string> solo_token{tokens.back()};
  tokens.pop_back();

  // The runs follow one another, and their first_device values must match the sign-in numbering
  // above.
  const Figures solo = run(server, solo_token, kSoloPushes, kClients + 1);
  const Figures crowd = run(server, tokens, kPushesPerClient, 1);
  std::printf("sync push on loopback over HTTPS (SQLite WAL)\n");
  report("1 client (baseline)", solo);
  report("50 concurrent clients", crowd);
  std::printf("ratio 50 clients / baseline: median %.2fx, throughput %.2fx\n",
              percentile(crowd.latencies_ms, 0.5) / percentile(solo.latencies_ms, 0.5),
              (static_cast<double>(crowd.latencies_ms.size()) / crowd.seconds) /
                  (static_cast<double>(solo.latencies_ms.size()) / solo.seconds));
  return 0;
}
