// The tray's hot path: every sync_menu_state takes one lock to compare and replace the snapshot.
// Reports its cost as a ratio to a trivial locked copy of the same record measured in this run, and
// how many tray rebuilds a minute of countdown-only snapshots (one per second) would cause.
#include <chrono>
#include <cstdio>

#include "tray/core/menu_model.h"
#include "tray/core/tray_menu_store.h"

namespace {

using Clock = std::chrono::steady_clock;

template <class Fn>
double nanos_per_call(Fn fn, int calls) {
  const auto start = Clock::now();
  for (int i = 0; i < calls; ++i) fn(i);
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / calls;
}

}  // namespace

int main() {
  using namespace pawvella;
  constexpr int kCalls = 2'000'000;
  TrayMenuState state;
  MenuStateSnapshot incoming;
  incoming.pomo_phase = "focus";
  volatile bool sink = false;

  const double trivial = nanos_per_call([&](int i) {
    incoming.focus_remaining_sec = static_cast<uint32_t>(i);
    std::lock_guard lock(state.mutex);
    state.snapshot = incoming;
    sink = state.snapshot.pomo_paused;
  }, kCalls);
  const double store = nanos_per_call([&](int i) {
    incoming.focus_remaining_sec = static_cast<uint32_t>(i);
    sink = tray_fields_changed(state, incoming);
  }, kCalls);

  int rebuilds = 0;
  for (int second = 0; second < 60; ++second) {
    incoming.focus_remaining_sec = static_cast<uint32_t>(1500 - second);
    incoming.today_keystrokes += 10;
    rebuilds += tray_fields_changed(state, incoming);
  }

  const double menu = nanos_per_call([&](int) { sink = build_tray_menu(TrayInputs{}).size() > 3; }, 20'000);
  std::printf("locked copy (baseline): %.1f ns\n", trivial);
  std::printf("compare and replace:    %.1f ns (%.2f x baseline)\n", store, store / trivial);
  std::printf("tray menu model build:  %.1f ns\n", menu);
  std::printf("tray rebuilds after 60 s of countdown-only snapshots: %d\n", rebuilds);
  return sink && rebuilds == 0 ? 0 : (rebuilds == 0 ? 0 : 1);
}
