// pawvella-server on loopback (SQLite, the default settings) with a weather upstream that knows no place.
// Measures a signed-in /me (kept-alive, one request every 2 ms) unloaded, and beside 128 anonymous clients
// from 16 addresses asking for made-up places of an upstream that answers 404 after 4.5 s, in rounds of
// one run: each round times /me with nothing else going on, then beside a new wave of askers. Between
// rounds the upstream answers at once, so the lookups still queued end and the next unloaded figure is
// unloaded. Two loads:
//   - each asker asks for three places, one after another, as in the load benchmark (most are turned
//     away at once, the others wait for the upstream until they give up after 6 s); 16 new addresses
//     each round;
//   - the askers ask on and on, from the same 16 addresses in every round, which soon pass their limit;
//   - the askers ask on and on from 16 addresses of their own, and each one turned away (429) asks the same
//     again a second later on a new connection: the refusals of a full lane, then of the address limit.
// Reports the 99th percentiles of all rounds against the goal (loaded at most 3 x unloaded), what the
// askers were answered, and beside them the machine's own floor: /me while as many clients at the askers'
// priority make TLS connections to another server on this machine. A signed-in app's /me often comes on a
// new connection (its kept-alive one has timed out): beside the askers asking again it is measured so too,
// a request every 25 ms, each on a new connection.
// An argument sets the rounds (6); a second, unless it starts with "-", runs only the cases whose names
// contain it ("asking again", "floor", ...); options after them go to the server.
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "api_helpers.h"
#include "loopback_https_server.h"
#include "me_timing.h"
#include "weather_askers.h"

namespace {

using namespace pawvella::testing;
using namespace std::chrono_literals;

constexpr int kAskers = 128;
constexpr int kAddresses = 16;
constexpr int kUnloadedSamples = 400;
constexpr int kLoadedSamples = 1000;
constexpr int kNewConnectionSamples = 200;
constexpr auto kNewConnectionPace = 25ms;
constexpr auto kUpstreamDelay = 4500ms;
constexpr auto kBuildUp = 500ms;  // as in the load benchmark: the askers' first requests are in
constexpr double kGoal = 3;

// One load's thread: its number, the round and the flag that ends it.
using Load = std::function<void(int n, int round, const std::atomic<bool>& stop)>;

struct Figures {
  std::vector<double> unloaded;
  std::vector<double> loaded;
};

class Bench {
 public:
  explicit Bench(const std::vector<std::string>& server_options)
      : upstream_cert_(make_test_certificate(upstream_dir_.path())), upstream_(upstream_cert_) {
    upstream_.set_script([this](const SeenRequest& request) {
      ScriptedReply reply;
      reply.status = 404;
      reply.body = "{}";
      if (slow_ && request.path.find("place=floor") == std::string::npos) reply.delay_before = kUpstreamDelay;
      return reply;
    });
    std::vector<std::string> options{"--code-cooldown", "0", "--weather-upstream", upstream_.base() + "/observe",
                                     "--weather-upstream-ca", upstream_cert_.cert_file.string()};
    options.insert(options.end(), server_options.begin(), server_options.end());
    server_ = std::make_unique<ServerProcess>(dir_.path(), options);
    token_ = sign_in(*server_, "sun@example.com");
    me_ = client_of(*server_, "127.0.1.1");
    me_new_ = client_of(*server_, "127.0.1.2");
    me_new_->set_keep_alive(false);
  }

  [[nodiscard]] bool ready() const { return !token_.empty(); }
  [[nodiscard]] const ServerProcess& server() const { return *server_; }
  [[nodiscard]] const LoopbackHttpsServer& upstream() const { return upstream_; }
  [[nodiscard]] const TestCertificate& upstream_cert() const { return upstream_cert_; }

  // `rounds` of /me unloaded, then beside `threads` threads of `load` (at the lowest priority: the
  // clients' own work would be done on their machines) while the upstream is slow; empty on a failure.
  std::optional<Figures> rounds(const char* name, int rounds, int threads, const Load& load,
                                bool new_connections = false) {
    httplib::SSLClient& me = new_connections ? *me_new_ : *me_;
    // New connections stay under the per-address rate of new connections.
    const auto pace = new_connections ? kNewConnectionPace : 2ms;
    const int unloaded_samples = new_connections ? kNewConnectionSamples : kUnloadedSamples;
    const int loaded_samples = new_connections ? kNewConnectionSamples : kLoadedSamples;
    Figures all;
    for (int round = 0; round < rounds; ++round) {
      if (!weather_idle()) {
        std::printf("%s, round %d: the weather lookups did not end\n", name, round);
        return std::nullopt;
      }
      auto base = me_round(me, token_, unloaded_samples, pace);
      slow_ = true;
      std::atomic<bool> stop{false};
      std::vector<std::thread> workers;
      for (int n = 0; n < threads; ++n) {
        workers.emplace_back([&, n] {
          setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
          load(n, round, stop);
        });
      }
      std::this_thread::sleep_for(kBuildUp);
      auto loaded = me_round(me, token_, loaded_samples, pace);
      stop = true;
      for (auto& w : workers) w.join();
      slow_ = false;
      if (base.empty() || loaded.empty()) {
        std::printf("%s, round %d: /me failed\n", name, round);
        return std::nullopt;
      }
      std::printf("  %s, round %d: unloaded p99 %6.2f ms, loaded p99 %7.2f ms\n", name, round,
                  percentile(base, 0.99), percentile(loaded, 0.99));
      all.unloaded.insert(all.unloaded.end(), base.begin(), base.end());
      all.loaded.insert(all.loaded.end(), loaded.begin(), loaded.end());
    }
    return all;
  }

 private:
  // Waits until a weather lookup is answered at once (404, neither queued behind others nor refused): the
  // lookups of the last wave have ended. False when that does not happen within a minute.
  bool weather_idle() {
    const auto until = BenchClock::now() + 60s;
    while (BenchClock::now() < until) {
      // Each probe from an address of its own, so that no probe is refused by its address's limit.
      ++probes_;
      auto http = client_of(*server_, "127.0." + std::to_string(200 + probes_ / 250) + "." +
                                          std::to_string(1 + probes_ % 250));
      const auto started = BenchClock::now();
      const auto r = http->Get(("/v1/weather?city=probe-" + std::to_string(probes_)).c_str());
      if (r && r->status == 404 && ms_since(started) < 200) return true;
      std::this_thread::sleep_for(250ms);
    }
    return false;
  }

  TempDir dir_;
  TempDir upstream_dir_;
  TestCertificate upstream_cert_;
  LoopbackHttpsServer upstream_;
  std::atomic<bool> slow_{false};
  std::unique_ptr<ServerProcess> server_;
  std::string token_;
  std::unique_ptr<httplib::SSLClient> me_;
  std::unique_ptr<httplib::SSLClient> me_new_;  // a new connection for every request
  int probes_ = 0;
};

bool report(const char* name, const std::optional<Figures>& f, bool goal) {
  if (!f) return false;
  const double base = percentile(f->unloaded, 0.99);
  const double loaded = percentile(f->loaded, 0.99);
  const bool within = loaded <= kGoal * base;
  std::printf("%-44s unloaded p50 %6.2f p99 %6.2f ms | loaded p50 %6.2f p99 %7.2f ms | ratio %5.2fx %s\n", name,
              percentile(f->unloaded, 0.5), base, percentile(f->loaded, 0.5), loaded, loaded / base,
              !goal ? "" : within ? "(within 3x)" : "(OVER 3x)");
  return !goal || within;
}

void report_askers(const AskerTally& tally) {
  std::printf("%-44s %ld answered 404, %ld refused (429), %ld other, %ld gave up after 6 s\n", "  the askers:",
              tally.not_found.load(), tally.refused.load(), tally.other.load(), tally.gave_up.load());
}

std::string asker_address(int block, int n) { return "127.0." + std::to_string(block) + "." + std::to_string(1 + n % kAddresses); }

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 6;
  int next = 2;
  const std::string only = argc > next && argv[next][0] != '-' ? argv[next++] : "";
  const auto wanted = [&](const std::string& name) { return name.find(only) != std::string::npos; };
  std::vector<std::string> options;
  for (int i = next; i < argc; ++i) options.emplace_back(argv[i]);
  Bench bench(options);
  if (!bench.ready()) return 1;
  std::printf("signed-in /me on loopback over HTTPS, one request every 2 ms; %d rounds of %d unloaded and %d loaded\n",
              rounds, kUnloadedSamples, kLoadedSamples);
  bool ok = true;

  if (wanted("three places each")) {
    AskerTally three;
    const auto waves =
        bench.rounds("three places each", rounds, kAskers, [&](int n, int round, const std::atomic<bool>& stop) {
          ask_unknown_places(bench.server(), n, asker_address(10 + round, n), stop, &three, round);
        });
    ok = report("/me, 128 weather askers, 4.5 s upstream", waves, true) && ok;
    report_askers(three);
  }

  if (wanted("on and on")) {
    AskerTally on_and_on;
    const auto flood = bench.rounds("on and on", rounds, kAskers, [&](int n, int round, const std::atomic<bool>& stop) {
      for (int wave = 0; !stop; ++wave) {
        ask_unknown_places(bench.server(), n, asker_address(100, n), stop, &on_and_on, 1000 * (round + 1) + wave);
      }
    });
    ok = report("/me, 128 weather askers on and on", flood, true) && ok;
    report_askers(on_and_on);
  }

  if (wanted("asking again")) {
    AskerTally retrying;
    const auto again =
        bench.rounds("asking again", rounds, kAskers, [&](int n, int round, const std::atomic<bool>& stop) {
          ask_again_when_refused(bench.server(), n, asker_address(101, n), stop, &retrying, round);
        });
    ok = report("/me, 128 weather askers asking again", again, true) && ok;
    const auto fresh = bench.rounds(
        "asking again, /me on new connections", rounds, kAskers,
        [&](int n, int round, const std::atomic<bool>& stop) {
          ask_again_when_refused(bench.server(), n, asker_address(101, n), stop, &retrying, round);
        },
        true);
    ok = report("/me on new connections, askers asking again", fresh, true) && ok;
    report_askers(retrying);
  }

  // The floor: as many clients at the same priority, each making TLS connections with one request to the
  // upstream (another server on this machine, which answers these at once), beside /me: three each beside
  // the kept-alive /me, and one a second each (as the askers asking again) beside /me on new connections.
  if (wanted("floor")) {
    const auto upstream_once = [&] {
      httplib::SSLClient http("127.0.0.1", bench.upstream().port());
      http.set_ca_cert_path(bench.upstream_cert().cert_file.c_str());
      http.enable_server_certificate_verification(true);
      (void)http.Get("/observe?place=floor");
    };
    const auto floor = bench.rounds("floor", rounds, kAskers, [&](int, int, const std::atomic<bool>& stop) {
      for (int i = 0; i < 3 && !stop; ++i) upstream_once();
    });
    report("/me, 128 clients of another server", floor, false);
    const auto fresh_floor = bench.rounds(
        "floor, /me on new connections", rounds, kAskers,
        [&](int, int, const std::atomic<bool>& stop) {
          while (!stop) {
            upstream_once();
            for (int i = 0; i < 20 && !stop; ++i) std::this_thread::sleep_for(50ms);
          }
        },
        true);
    report("/me on new connections, 128 clients of another", fresh_floor, false);
  }
  return ok ? 0 : 2;
}
