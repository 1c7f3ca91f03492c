// Surface recovery: stage debounces, the walk over the labels and the watcher's reasons.
#include "webview_cache/surface_recovery.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/fake/fake_clock.h"

namespace pawvella {
namespace {

using std::chrono::milliseconds;

// nullopt stands for a state the shell could not determine. The two fields are treated
// differently: unknown visibility skips the window, while an unknown minimised state counts as not
// minimised.
struct FakeWindow {
  std::optional<bool> visible = true;
  std::optional<bool> minimised = false;
};

// Main-thread steps and threads are queued; tests run them.
class FakeSurfaceHost final : public SurfaceRecoveryHost {
 public:
  bool run_on_main(std::function<void()> step) override {
    main.push_back(std::move(step));
    return true;
  }
  // The body is only stored. A test runs it by calling the stored function, so the delayed stages
  // happen when the test wants them and never by themselves.
  bool start_thread(std::string name, std::function<void()> body) override {
    threads.emplace_back(std::move(name), std::move(body));
    return true;
  }
  bool window_exists(std::string_view label) override { return windows.count(std::string(label)) > 0; }
  // at() throws for a label that is not in the map, so the walk has to ask window_exists() first.
  std::optional<bool> is_visible(std::string_view label) override { return windows.at(std::string(label)).visible; }
  std::optional<bool> is_minimized(std::string_view label) override { return windows.at(std::string(label)).minimised; }
  void reapply_light(std::string_view label) override { seen.push_back("light " + std::string(label)); }
  void reapply_deep(std::string_view label, bool shown) override {
    seen.push_back("deep " + std::string(label) + (shown ? "" : " hidden"));
  }
  void emit_surface_recover(const std::string& reason, std::string_view stage) override {
    seen.push_back("pet-surface-recover " + reason + " " + std::string(stage));
  }
  void emit_gpu_process_exited() override { seen.push_back("pet-gpu-process-exited"); }
  void schedule_pet_window_check() override { seen.push_back("pet window check"); }

  // The step is moved out and erased before it runs, because it may queue further steps and so
  // reallocate the vector. The loop goes on until those have run as well.
  void drain() {
    while (!main.empty()) {
      auto step = std::move(main.front());
      main.erase(main.begin());
      step();
    }
  }
  // Handing over the events also empties the list, so each check sees only what happened since the
  // one before.
  std::vector<std::string> take() {
    drain();
    return std::exchange(seen, {});
  }

  std::map<std::string, FakeWindow> windows{{"pet", {}}};
  std::vector<std::function<void()>> main;
  std::vector<std::pair<std::string, std::function<void()>>> threads;
  std::vector<std::string> seen;
};

// recovery is declared last because it holds on to the clock and the host above it.
struct World {
  FakeClock clock;
  FakeSurfaceHost host;
  SurfaceRecovery recovery{host, clock};
};

TEST(SurfaceRecovery, DeepRequestRunsThreeStagesOverShownWindowsInOrder) {
  World w;
  w.host.windows["sticky-2"] = {};
  w.host.windows["notes"] = {};
  w.host.windows["settings"] = {};                          // never walked
  w.host.windows["fishing"] = {true, true};                 // minimised
  w.host.windows["rhythm"] = {false, false};                // hidden
  w.host.windows["restaurant"] = {std::nullopt, false};     // visibility unknown: skipped
  w.host.windows["quick-menu"] = {true, std::nullopt};      // minimised unknown: shown
  w.recovery.schedule("  session_unlock ", true, false);
  // The order is the recovery's own, not that of the map, which would put notes before pet. The
  // reason arrives trimmed.
  EXPECT_EQ(w.host.take(), (std::vector<std::string>{"deep pet", "deep quick-menu", "deep notes", "deep sticky-2",
                                                     "pet-surface-recover session_unlock immediate"}));
  ASSERT_EQ(w.host.threads.size(), 1u);
  EXPECT_EQ(w.host.threads[0].first, kSurfaceRecoverThread);
  // Only sleeps made by the worker are compared, so those already on the clock are skipped.
  const auto sleeps_before = w.clock.sleeps().size();
  // The delays add up from the request: 400 ms, then 1100 ms more, give the stage named
  // delayed_1500. Both delayed stages are light although the request was deep, and their steps
  // wait in the main queue until the next take().
  w.host.threads[0].second();
  const auto sleeps = w.clock.sleeps();
  EXPECT_EQ(std::vector<milliseconds>(sleeps.begin() + static_cast<long>(sleeps_before), sleeps.end()),
            (std::vector<milliseconds>{milliseconds(400), milliseconds(1100)}));
  EXPECT_EQ(w.host.take(), (std::vector<std::string>{"light pet", "light quick-menu", "light notes", "light sticky-2",
                                                     "pet-surface-recover session_unlock delayed_400", "light pet",
                                                     "light quick-menu", "light notes", "light sticky-2",
                                                     "pet-surface-recover session_unlock delayed_1500"}));
}

TEST(SurfaceRecovery, DebouncesOfTheStages) {
  {
    SCOPED_TRACE("two display changes 100 ms apart");
    World w;
    w.recovery.schedule("display_change", true, false);
    w.clock.advance(milliseconds(100));
    w.recovery.schedule("display_change", true, false);
    const auto seen = w.host.take();
    // The window check is asked for on each display change, even when the debounce holds back the
    // rest. The held request starts no worker, so one thread remains.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "pet window check"), 2);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "pet-surface-recover display_change immediate"), 1);
    EXPECT_EQ(w.host.threads.size(), 1u);
  }
  {
    SCOPED_TRACE("a GPU exit 300 ms after a broadcast");
    World w;
    w.recovery.schedule("power_resume", true, false);
    w.host.take();
    w.clock.advance(milliseconds(300));
    w.recovery.schedule("gpu_process_exited", true, true);
    // A GPU exit gets through 300 ms after a broadcast, and adds its own event after the usual
    // one.
    EXPECT_EQ(w.host.take(), (std::vector<std::string>{"deep pet", "pet-surface-recover gpu_process_exited immediate",
                                                       "pet-gpu-process-exited"}));
    ASSERT_EQ(w.host.threads.size(), 2u);
    EXPECT_EQ(w.host.threads[1].first, kGpuExitRecoverThread);
    // The first worker, from the power resume, is never run, so what follows comes from the GPU
    // worker alone: two light passes, each followed by the GPU event and without
    // pet-surface-recover.
    w.host.threads[1].second();
    EXPECT_EQ(w.host.take(), (std::vector<std::string>{"light pet", "pet-gpu-process-exited", "light pet",
                                                       "pet-gpu-process-exited"}));
  }
  {
    SCOPED_TRACE("a GPU exit 100 ms after another");
    World w;
    w.recovery.schedule("gpu_process_exited", true, true);
    w.host.take();
    w.clock.advance(milliseconds(100));
    w.recovery.schedule("gpu_process_exited", true, true);
    // Within the debounce the page still hears of the exit, but no window is touched again.
    EXPECT_EQ(w.host.take(), (std::vector<std::string>{"pet-gpu-process-exited"}));
    EXPECT_EQ(w.host.threads.size(), 1u) << "no new thread";
  }
  {
    SCOPED_TRACE("light after deep is held, deep after light is not");
    World w;
    w.recovery.schedule("session_unlock", true, false);
    w.host.take();
    w.clock.advance(milliseconds(200));
    w.recovery.schedule("pet_unminimized", false, false);
    // A light pass adds nothing so soon after a deep one. The reverse is let through, because a
    // light pass does not do the work of a deep one.
    EXPECT_TRUE(w.host.take().empty());
    World v;
    v.recovery.schedule("pet_unminimized", false, false);
    v.host.take();
    v.clock.advance(milliseconds(200));
    v.recovery.schedule("session_unlock", true, false);
    EXPECT_EQ(v.host.take().front(), "deep pet");
  }
}

TEST(SurfaceRecovery, WithoutThePetWalksButEmitsNothingAndCutsReasons) {
  World w;
  w.host.windows.clear();
  w.host.windows["notes"] = {};
  // The GPU flag is set to show that its event, too, is left out when there is no pet window to
  // receive it.
  w.recovery.schedule(std::string(60, 'r') + "\n", false, true);
  EXPECT_EQ(w.host.take(), (std::vector<std::string>{"light notes"}));
  World c;
  c.recovery.schedule(std::string(60, 'r'), false, false);
  // The 60 characters are cut to 48, with nothing added to mark the cut.
  EXPECT_EQ(c.host.take().back(), "pet-surface-recover " + std::string(48, 'r') + " immediate");
}

TEST(SurfaceWatcher, SignalsMapToReasons) {
  const std::pair<SurfaceSignal, const char*> table[] = {
      {SurfaceSignal::kDisplayOn, "display_on"},         {SurfaceSignal::kPowerResume, "power_resume"},
      {SurfaceSignal::kDisplayChange, "display_change"}, {SurfaceSignal::kSessionConnect, "session_connect"},
      {SurfaceSignal::kSessionUnlock, "session_unlock"}, {SurfaceSignal::kCompositionChanged, "dwm_composition_changed"},
  };
  for (const auto& [signal, reason] : table) {
    // A new World for each signal keeps the debounce of one from swallowing the next.
    World w;
    on_surface_signal(w.recovery, signal);
    const auto seen = w.host.take();
    EXPECT_EQ(seen.back(), std::string("pet-surface-recover ") + reason + " immediate");
    // A display change also records a window check, so the deep pass is searched for instead of
    // comparing the whole list.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "deep pet"), seen.end()) << "watcher requests are deep";
  }
}

}  // namespace
}  // namespace pawvella
