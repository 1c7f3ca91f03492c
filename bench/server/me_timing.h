// Timing a signed-in /me on a kept-alive connection from a loopback address of its own, shared by the
// server benchmarks that measure it beside a load in short rounds.
#pragma once

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "api_helpers.h"

namespace pawvella::testing {

using BenchClock = std::chrono::steady_clock;

// The value below which the share `p` of the values lies; -1 when there are none.
inline double percentile(std::vector<double> values, double p) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1))];
}

inline double ms_since(BenchClock::time_point start) {
  return std::chrono::duration<double, std::milli>(BenchClock::now() - start).count();
}

// A kept-alive client of the server leaving from `address`.
inline std::unique_ptr<httplib::SSLClient> client_of(const ServerProcess& server, const std::string& address) {
  auto http = std::make_unique<httplib::SSLClient>("127.0.0.1", server.port());
  keep_alive_to(*http, server);
  http->set_interface(address);
  http->set_read_timeout(60);
  return http;
}

// /me latencies of one round, one request every `pace`, `samples` of them or as many as `round_time`
// allows; empty when a request failed.
inline std::vector<double> me_round(httplib::SSLClient& http, const std::string& token, int samples,
                                    std::chrono::milliseconds pace = std::chrono::milliseconds(2),
                                    std::chrono::seconds round_time = std::chrono::seconds(20)) {
  const httplib::Headers headers{{"Authorization", "Bearer " + token}};
  std::vector<double> out;
  const auto round_start = BenchClock::now();
  for (int i = 0; i < samples && BenchClock::now() - round_start < round_time; ++i) {
    const auto started = BenchClock::now();
    const auto r = http.Get("/v1/auth/me", headers);
    if (!r || r->status != 200) return {};
    out.push_back(ms_since(started));
    std::this_thread::sleep_for(pace);
  }
  return out;
}

}  // namespace pawvella::testing
