// A weather upstream that knows no place and answers late, and clients asking the server for unknown
// places: the load of a slow upstream, for the benchmarks.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <httplib.h>

#include "api_helpers.h"
#include "loopback_https_server.h"

namespace pawvella::testing {

// Every place is unknown (404), after `delay`.
inline void answer_late_and_unknown(LoopbackHttpsServer& upstream, std::chrono::milliseconds delay) {
  upstream.set_script([delay](const SeenRequest&) {
    ScriptedReply reply;
    reply.status = 404;
    reply.body = "{}";
    reply.delay_before = delay;
    return reply;
  });
}

// What the askers were answered.
struct AskerTally {
  std::atomic<long> not_found{0};  // 404: the upstream's answer
  std::atomic<long> refused{0};    // 429: turned away
  std::atomic<long> other{0};      // any other status
  std::atomic<long> gave_up{0};    // no answer within 6 s
};

// Asker `n` from `address` asks for three unknown places of its own (named after `wave` too, so a later
// wave finds none of them cached), one after another, giving up on each after 6 s, until `stop`.
inline void ask_unknown_places(const ServerProcess& server, int n, const std::string& address,
                               const std::atomic<bool>& stop, AskerTally* tally = nullptr, int wave = 0) {
  httplib::SSLClient http("127.0.0.1", server.port());
  keep_alive_to(http, server);
  http.set_interface(address);
  http.set_read_timeout(6);
  for (int i = 0; i < 3 && !stop; ++i) {
    const auto r = http.Get(("/v1/weather?city=nowhere-" + std::to_string(wave) + "-" + std::to_string(n) + "-" +
                             std::to_string(i)).c_str());
    if (!tally) continue;
    std::atomic<long>& count = !r ? tally->gave_up
                               : r->status == 404 ? tally->not_found
                               : r->status == 429 ? tally->refused
                                                  : tally->other;
    ++count;
  }
}

// Asker `n` from `address` asks for unknown places of its own (named after `wave` too) until `stop`, the
// next one after each answer; when turned away (429) it waits a second and asks the same again on a new
// connection, as a client that retries would.
inline void ask_again_when_refused(const ServerProcess& server, int n, const std::string& address,
                                   const std::atomic<bool>& stop, AskerTally* tally = nullptr, int wave = 0) {
  std::unique_ptr<httplib::SSLClient> http;
  for (int place = 0; !stop;) {
    if (!http) {
      http = std::make_unique<httplib::SSLClient>("127.0.0.1", server.port());
      keep_alive_to(*http, server);
      http->set_interface(address);
      http->set_read_timeout(6);
    }
    const auto r = http->Get(
        ("/v1/weather?city=again-" + std::to_string(wave) + "-" + std::to_string(n) + "-" + std::to_string(place))
            .c_str());
    const bool refused = r && r->status == 429;
    if (tally) {
      std::atomic<long>& count = !r                 ? tally->gave_up
                                 : r->status == 404 ? tally->not_found
                                 : refused          ? tally->refused
                                                    : tally->other;
      ++count;
    }
    if (!refused) {
      ++place;
      continue;
    }
    http.reset();
    for (int i = 0; i < 20 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace pawvella::testing
