// Round trip of a quick async command while 16 async bodies wait (as sign-in, leaderboard or weather calls
// wait on the network), as a ratio against the same command on an idle pool, measured in the same run.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "commands/command_table.h"
#include "commands/dispatcher.h"
#include "manifest/context.h"
#include "shell/app_handle.h"

namespace {

using namespace pawvella;
using Clock = std::chrono::steady_clock;

constexpr int kWaiting = 16;
constexpr int kCalls = 2000;

struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  int inside = 0;
  bool open = false;
};

// Median microseconds from sending the quick command to its answer.
double median_round_trip_us(const InvokeHandler& dispatch) {
  std::vector<double> times;
  times.reserve(kCalls);
  for (int i = 0; i < kCalls; ++i) {
    auto answered = std::make_shared<std::promise<void>>();
    auto done = answered->get_future();
    const auto start = Clock::now();
    Invocation call{"leaderboard_set_privacy", R"({"optOut":true})", false, "pet",
                    InvokeReply([answered](bool, std::string) { answered->set_value(); })};
    dispatch(call);
    if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return -1;
    times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::nth_element(times.begin(), times.begin() + kCalls / 2, times.end());
  return times[kCalls / 2];
}

struct AccountManager {};  // stands in for the signed-in account the command names

}  // namespace

int main() {
  auto built = build_manifest_context(app_identity().version);
  AppHandle app = AppHandle::create(std::get<ManifestContext>(built), Environment::from_process());
  app.manage(std::make_shared<AccountManager>());
  auto gate = std::make_shared<Gate>();
  auto registry = std::make_shared<CommandRegistry>();
  registry->bind_raw("pick_screen_color", {}, [gate](const CommandInput&, const StateList&) {
    std::unique_lock lock(gate->mutex);
    ++gate->inside;
    gate->changed.notify_all();
    gate->changed.wait(lock, [&] { return gate->open; });
    return CommandOutcome::ok("#000000");
  });
  registry->bind_raw("leaderboard_set_privacy", {state_slot<AccountManager>()},
                     [](const CommandInput& in, const StateList&) { return CommandOutcome::ok(in.get<bool>("optOut")); });
  const InvokeHandler dispatch = make_invoke_handler(app, registry);

  const double idle = median_round_trip_us(dispatch);
  for (int i = 0; i < kWaiting; ++i) {
    Invocation call{"pick_screen_color", "{}", false, "pet", InvokeReply([](bool, std::string) {})};
    dispatch(call);
  }
  bool all_waiting = false;
  {
    std::unique_lock lock(gate->mutex);
    all_waiting = gate->changed.wait_for(lock, std::chrono::seconds(10), [&] { return gate->inside == kWaiting; });
  }
  const double busy = median_round_trip_us(dispatch);
  {
    std::lock_guard lock(gate->mutex);
    gate->open = true;
  }
  gate->changed.notify_all();

  std::printf("waiting bodies running at once: %d of %d\n", gate->inside, kWaiting);
  std::printf("quick async command, idle pool:        %.1f us median\n", idle);
  if (busy < 0) {
    std::printf("quick async command, %d bodies waiting: no answer within 10 s (starved)\n", kWaiting);
    return 1;
  }
  std::printf("quick async command, %d bodies waiting: %.1f us median\n", kWaiting, busy);
  std::printf("waiting / idle:                        %.2f\n", busy / idle);
  return all_waiting ? 0 : 1;
}
