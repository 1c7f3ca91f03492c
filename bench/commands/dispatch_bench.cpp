// Cost per call of dispatching a trivial sync command (name match, argument reading, reply), as a
// ratio against settling a reply directly with the same body, measured in the same run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "commands/command_table.h"
#include "commands/dispatcher.h"
#include "manifest/context.h"
#include "shell/app_handle.h"
#include "window_ctl/window_ctl_state.h"

namespace {

using namespace pawvella;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 15;
constexpr int kCallsPerRound = 20000;

// Median nanoseconds per call over the rounds.
template <class Fn>
double median_ns(Fn&& one_call) {
  std::vector<double> rounds;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = Clock::now();
    for (int i = 0; i < kCallsPerRound; ++i) one_call();
    const std::chrono::duration<double, std::nano> spent = Clock::now() - start;
    rounds.push_back(spent.count() / kCallsPerRound);
  }
  std::nth_element(rounds.begin(), rounds.begin() + kRounds / 2, rounds.end());
  return rounds[kRounds / 2];
}

}  // namespace

int main() {
  auto built = build_manifest_context(app_identity().version);
  AppHandle app = AppHandle::create(std::get<ManifestContext>(built), Environment::from_process());
  auto window_ctl = std::make_shared<WindowCtlState>();
  app.manage(window_ctl);

  auto body = [](WindowCtlState& state, bool enabled) {
    state.edge_dock_enabled.store(enabled, std::memory_order_relaxed);
    return CommandOutcome::ok();
  };
  auto registry = std::make_shared<CommandRegistry>();
  registry->bind<WindowCtlState>("set_passthrough_hover_drag", [body](const CommandInput& in, WindowCtlState& s) {
    return body(s, in.get<bool>("enabled"));
  });
  const InvokeHandler dispatch = make_invoke_handler(app, registry);

  size_t answered = 0;
  auto sink = [&answered](bool ok, std::string) { answered += ok; };

  // Baseline: the same body and a reply settled with its answer, no dispatcher.
  const double direct = median_ns([&] {
    InvokeReply reply(sink);
    const CommandOutcome outcome = body(*window_ctl, true);
    reply.resolve_json(outcome.value().dump());
  });
  const double dispatched = median_ns([&] {
    Invocation call{"set_passthrough_hover_drag", R"({"enabled":true})", false, "pet", InvokeReply(sink)};
    dispatch(call);
  });
  const double matching = median_ns([&] {
    volatile bool found = find_command("set_passthrough_hover_drag") != nullptr;
    (void)found;
  });

  std::printf("calls answered: %zu\n", answered);
  std::printf("baseline (body + reply): %.0f ns per call\n", direct);
  std::printf("dispatched sync command: %.0f ns per call\n", dispatched);
  std::printf("name matching alone:     %.1f ns per call\n", matching);
  std::printf("dispatch / baseline:     %.2f\n", dispatched / direct);
  return answered == 2u * kRounds * kCallsPerRound ? 0 : 1;
}
