// Round trip of a cached `fetch_weather` through the dispatcher and the async pool, as a ratio against
// a trivial async command measured in the same run.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

#include "commands/dispatcher.h"
#include "manifest/context.h"
#include "shell/app_handle.h"
#include "system/system_bindings.h"
#include "system/system_context.h"
#include "updater/updater_state.h"
#include "util/clock.h"
#include "weather/weather_fetch.h"

namespace {

using namespace pawvella;
using Steady = std::chrono::steady_clock;

// An odd count has a true middle: with 11 rounds, index 5 has five rounds on either side.
constexpr int kRounds = 11;
constexpr int kCallsPerRound = 2000;

// Median microseconds per call, each call waiting for its answer.
double median_us(const InvokeHandler& dispatch, const char* command, const char* args) {
  // Shared with the reply callback, which may run on another thread. It sets the flag and notifies
  // while holding the mutex, so the waiting thread cannot leave the iteration and destroy the flag
  // while the callback still uses it.
  std::mutex mutex;
  std::condition_variable answered;
  std::vector<double> rounds;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = Steady::now();
    for (int i = 0; i < kCallsPerRound; ++i) {
      bool done = false;
      Invocation call{command, args, false, "pet", InvokeReply([&](bool ok, std::string) {
                        // A failed call still sets the flag below, so it is reported without
                        // leaving the loop waiting forever.
                        if (!ok) std::fprintf(stderr, "%s failed\n", command);
                        std::lock_guard lock(mutex);
                        done = true;
                        answered.notify_one();
                      })};
      dispatch(call);
      std::unique_lock lock(mutex);
      // The predicate covers a reply that arrives before the wait begins; a bare wait would miss
      // that notification and hang.
      answered.wait(lock, [&] { return done; });
    }
    const std::chrono::duration<double, std::micro> spent = Steady::now() - start;
    rounds.push_back(spent.count() / kCallsPerRound);
  }
  // Puts the middle value in its place without sorting the rest. Taking the median of round
  // averages keeps one disturbed round from shifting the result.
  std::nth_element(rounds.begin(), rounds.begin() + kRounds / 2, rounds.end());
  return rounds[kRounds / 2];
}

}  // namespace

int main() {
  auto built = build_manifest_context(app_identity().version);
  AppHandle app = AppHandle::create(std::get<ManifestContext>(built), Environment::from_process());
  auto weather = std::make_shared<WeatherState>();
  app.manage(weather);
  app.manage(std::make_shared<UpdaterState>());
  app.manage(std::make_shared<SystemContext>());
  // Must come before the measurement: the entry stamped with the current time is what the calls
  // with a null city are meant to find, so that no real fetch is timed.
  store_weather_cache(*weather, kOwnLocationKey, WeatherReport{}, SystemClock::instance().now());

  auto trivial = std::make_shared<CommandRegistry>();
  // The handler returns at once, so its time is that of the dispatch, the pool and the reply. Both
  // registries run against the same app, which leaves the handler as the difference between the
  // two figures.
  trivial->bind<UpdaterState>("check_app_update", [](const CommandInput&, UpdaterState&) { return CommandOutcome::ok(true); });
  auto real = std::make_shared<CommandRegistry>();
  bind_system_commands(*real);

  const double baseline = median_us(make_invoke_handler(app, trivial), "check_app_update", "{}");
  const double cached = median_us(make_invoke_handler(app, real), "fetch_weather", R"({"city":null})");
  std::printf("trivial async command: %.1f us per call\n", baseline);
  std::printf("cached fetch_weather:  %.1f us per call\n", cached);
  std::printf("cached / trivial:      %.2f (goal <= 1.5)\n", cached / baseline);
  return 0;
}
