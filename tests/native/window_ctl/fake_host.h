// Test support: a recording host for pet-window control over a fake window world and a fake clock.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_window_system.h"
#include "window_ctl/host.h"
#include "window_ctl/pet_window.h"
#include "window_ctl/window_ctl.h"

namespace pawvella::testing_support {

// Fixtures and tests share this id: the world knows the pet window by it, and the host maps
// kPetLabel to it.
inline constexpr NativeWindow kPetWindow = 7;

// The payload is turned into text at the time of the emit, so tests compare whole strings and also
// notice a changed key order.
struct Emitted {
  std::string target;  // empty for every window
  std::string event;
  std::string payload;  // JSON text, keys in the sent order
};

// The host, its main window system and the systems it opens all work on one shared world, so a
// move made through one is seen by the others. Spawned bodies and main-thread steps are only
// queued; the test decides when they run. The mutex guards the label map, the queues and the
// recorded lists, but not the public switches, which should be set before any other thread uses
// the host.
class FakeWindowCtlHost final : public WindowCtlHost {
 public:
  // main_ is built from the member world_, because the parameter has been moved from by then. This
  // needs world_ to stay declared before main_.
  explicit FakeWindowCtlHost(std::shared_ptr<FakeWindowWorld> world) : world_(std::move(world)), main_(world_) {}

  // Scripting.
  void add_shell_window(const std::string& label, NativeWindow id) {
    std::lock_guard lock(mutex_);
    windows_[label] = id;
  }
  void remove_shell_window(const std::string& label) {
    std::lock_guard lock(mutex_);
    windows_.erase(label);
  }
  // Runs the queued main-thread steps (and those they queue) in order.
  void drain_main() {
    for (;;) {
      // The step is taken out under the lock but run without it. A step may log, emit or queue
      // another step, and each of those locks the same non-recursive mutex.
      std::function<void()> step;
      {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return;
        step = std::move(queue_.front());
        queue_.pop_front();
      }
      // Marks the thread only while a step runs. This matters only when main_calls is false, since
      // is_main_thread otherwise answers true anyway.
      on_main_ = true;
      step();
      on_main_ = false;
    }
  }
  std::vector<Emitted> emitted() const {
    std::lock_guard lock(mutex_);
    return emitted_;
  }
  // Filters a copy of the list, so the lock is not held during the search. The target is ignored:
  // broadcasts and messages to one window come back together in the order sent.
  std::vector<std::string> payloads(const std::string& event) const {
    std::vector<std::string> out;
    for (const auto& e : emitted())
      if (e.event == event) out.push_back(e.payload);
    return out;
  }
  void clear_emitted() {
    std::lock_guard lock(mutex_);
    emitted_.clear();
  }
  std::vector<std::string> log() const {
    std::lock_guard lock(mutex_);
    return log_;
  }
  void clear_log() {
    std::lock_guard lock(mutex_);
    log_.clear();
  }
  // Hands the queued bodies to the caller and leaves the queue empty, so a second call returns
  // nothing new. The caller runs them outside the lock, where they can use the host freely.
  std::vector<std::pair<std::string, std::function<void()>>> take_spawned() {
    std::lock_guard lock(mutex_);
    return std::exchange(spawned_, {});
  }

  FakeClock clock_;
  // When set, spawn reports failure and drops the body, which lets a test follow the caller's
  // failure path.
  bool spawn_fails = false;
  bool rebuild_accepts = true;
  bool rebuild_pending = false;
  double pet_scale_setting = 1.0;
  // This is what load_window_pos returns. Saving appends to saves and does not change it, so a
  // test sets it by hand to imitate an earlier run.
  std::optional<SavedPosition> saved;
  std::vector<SavedPosition> saves;
  // Scale factors by window label, separate from the scale of the fake monitors. A label without
  // an entry has 1.0.
  std::map<std::string, double> scales;

  // Host.
  void emit(const std::string& event, nlohmann::ordered_json payload) override { record("", event, payload); }
  void emit_to(const std::string& label, const std::string& event, nlohmann::ordered_json payload) override {
    record(label, event, payload);
  }
  // The step is queued even when the caller is already on the main thread. Its effects appear only
  // after drain_main.
  bool run_on_main(std::function<void()> step) override {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(step));
    return true;
  }
  // An unknown label gives kNoWindow, which has_window and the operations built on it use as their
  // test for a missing window.
  NativeWindow native_window(std::string_view label) override {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(std::string(label));
    return it == windows_.end() ? kNoWindow : it->second;
  }
  bool spawn(std::string name, std::function<void()> body) override {
    if (spawn_fails) return false;
    std::lock_guard lock(mutex_);
    spawned_.emplace_back(std::move(name), std::move(body));
    return true;
  }
  // Each call makes a new window system, but without real_windows they all share the same world.
  std::unique_ptr<WindowSystem> open_window_system() override {
    return real_windows ? real_windows() : std::make_unique<FakeWindowSystem>(world_);
  }
  WindowSystemFactory real_windows;  // benches on a real display
  // The cast gives both branches the common type Clock&; the two clock classes would otherwise not
  // combine in one conditional expression.
  Clock& clock() override { return real_clock ? static_cast<Clock&>(SystemClock::instance()) : clock_; }
  bool real_clock = false;  // benches run on real time
  bool is_main_thread() override { return on_main_ || main_calls; }
  bool main_calls = true;  // command bodies run on the main thread in these tests

  void refresh_tray() override { note("refresh_tray"); }
  // Only the reason reaches the log, not the two flags.
  void schedule_surface_recovery(const std::string& reason, bool, bool) override { note("surface_recovery " + reason); }
  void reapply_webview_transparency(const std::string& label) override { note("reapply_transparency " + label); }
  // A forced request is told apart in the log by the ending " flush". The answer comes from
  // rebuild_accepts, and rebuild_pending is left as the test set it.
  bool request_pet_rebuild(const std::string& reason, bool force) override {
    note("rebuild " + reason + (force ? " flush" : ""));
    return rebuild_accepts;
  }
  bool app_quitting() override { return false; }
  bool pet_rebuild_pending() override { return rebuild_pending; }
  std::optional<SavedPosition> load_window_pos() override { return saved; }
  void save_window_pos(int32_t x, int32_t y, double dpi) override {
    std::lock_guard lock(mutex_);
    saves.push_back({x, y, dpi});
  }
  double read_pet_scale_setting() override { return pet_scale_setting; }

  WindowSystem& main_windows() override { return main_; }
  bool has_window(std::string_view label) override { return native_window(label) != kNoWindow; }
  // The size is logical and the stored rectangle is physical. At a factor of 1.5, 420 x 330
  // becomes 630 x 495 with the top-left corner kept. The log shows the logical numbers, and a
  // window without a rectangle is logged but not resized.
  std::optional<std::string> set_logical_size(std::string_view label, int width, int height) override {
    if (!has_window(label)) return std::string("window not found");
    note("size " + std::string(label) + " " + std::to_string(width) + "x" + std::to_string(height));
    const double f = scale_factor(label).value_or(1.0);
    world_->edit(native_window(label), [&](WindowFacts& facts) {
      if (facts.rect)
        *facts.rect = {facts.rect->left, facts.rect->top, facts.rect->left + static_cast<int32_t>(std::lround(width * f)),
                       facts.rect->top + static_cast<int32_t>(std::lround(height * f))};
    });
    return std::nullopt;
  }
  std::optional<double> scale_factor(std::string_view label) override {
    auto it = scales.find(std::string(label));
    return it == scales.end() ? 1.0 : it->second;
  }
  // Moves are not logged, so tests check them through the window's rectangle in the world.
  bool set_outer_position(std::string_view label, ScreenPoint p) override {
    if (!has_window(label)) return false;
    return main_.move_window(native_window(label), p);
  }
  // A minimised window does not count as visible even if it is viewable, so show alone is not
  // enough for it; unminimize has to follow.
  bool is_visible(std::string_view label) override {
    const auto f = world_->facts(native_window(label));
    return f && f->viewable && !f->minimised;
  }
  bool show(std::string_view label) override { return window_op("show", label, [](WindowFacts& f) { f.viewable = true; }); }
  bool hide(std::string_view label) override { return window_op("hide", label, [](WindowFacts& f) { f.viewable = false; }); }
  bool unminimize(std::string_view label) override {
    return window_op("unminimize", label, [](WindowFacts& f) { f.minimised = false; });
  }
  bool focus(std::string_view label) override { return window_op("focus", label, [](WindowFacts&) {}); }
  bool set_skip_taskbar(std::string_view label, bool skip) override {
    return window_op(skip ? "skip_taskbar on" : "skip_taskbar off", label, [](WindowFacts&) {});
  }
  bool set_always_on_top(std::string_view label, bool on) override {
    return window_op(on ? "on_top on" : "on_top off", label, [on](WindowFacts& f) { f.above = on; });
  }
  bool refuse_focus(std::string_view label) override { return window_op("refuse_focus", label, [](WindowFacts&) {}); }
  // The webview operations change nothing in the world, so the log line is their only trace.
  bool set_webview_visible(std::string_view label, bool visible) override {
    return window_op(visible ? "webview shown" : "webview hidden", label, [](WindowFacts&) {});
  }
  bool set_webview_frozen(std::string_view label, bool frozen) override {
    return window_op(frozen ? "webview frozen" : "webview active", label, [](WindowFacts&) {});
  }
  // The zoom factor is not recorded; the log shows only that a zoom was set.
  bool set_webview_zoom(std::string_view label, double) override { return window_op("zoom", label, [](WindowFacts&) {}); }
  // The handler is kept in pet_events so that a test can call it with events of its own.
  void watch_pet_window(std::function<void(const PetWindowEvent&)> handler) override { pet_events = std::move(handler); }
  std::function<void(const PetWindowEvent&)> pet_events;

 private:
  void record(const std::string& target, const std::string& event, const nlohmann::ordered_json& payload) {
    std::lock_guard lock(mutex_);
    emitted_.push_back({target, event, payload.dump()});
  }
  void note(std::string line) {
    std::lock_guard lock(mutex_);
    log_.push_back(std::move(line));
  }
  // An unknown label returns false and leaves no log line. The lock must not be held here, because
  // has_window and note each take it themselves.
  bool window_op(const std::string& what, std::string_view label, const std::function<void(WindowFacts&)>& change) {
    if (!has_window(label)) return false;
    note(what + " " + std::string(label));
    world_->edit(native_window(label), change);
    return true;
  }

  std::shared_ptr<FakeWindowWorld> world_;
  FakeWindowSystem main_;
  // Mutable so that the const readers can lock it too.
  mutable std::mutex mutex_;
  std::map<std::string, NativeWindow> windows_;
  std::deque<std::function<void()>> queue_;
  std::vector<Emitted> emitted_;
  std::vector<std::string> log_;
  std::vector<std::pair<std::string, std::function<void()>>> spawned_;
  bool on_main_ = false;
};

// A world with one 1920 x 1080 monitor (work area above a 40 px panel) and the pet window on it.
struct PetWorld {
  // Members are built in the order they are declared: the host and windows need the world, and ctl
  // needs the host and state. Reordering them would pass empty pointers.
  std::shared_ptr<FakeWindowWorld> world = std::make_shared<FakeWindowWorld>();
  std::shared_ptr<FakeWindowCtlHost> host = std::make_shared<FakeWindowCtlHost>(world);
  std::shared_ptr<WindowCtlState> state = std::make_shared<WindowCtlState>();
  WindowCtl ctl{host, state};
  // A second window system beside the host's own, for calls that take one as an argument. Both see
  // the same world.
  FakeWindowSystem windows{world};

  // The default rectangle is 420 x 330, the logical pet size at scale 1, so setting that scale
  // changes nothing.
  explicit PetWorld(ScreenRect pet = {1000, 600, 1420, 930}) {
    MonitorInfo monitor;
    monitor.bounds = {0, 0, 1920, 1080};
    // The work area ends 40 px above the bounds, so an expected value shows which of the two the
    // code measured against.
    monitor.work = {0, 0, 1920, 1040};
    monitor.primary = true;
    world->set_monitors({monitor});
    // This matches the pet window's pid, so the pet belongs to the program itself, while add_other
    // uses another pid by default.
    world->set_own_pid(1000);
    FakeWindow window;
    window.id = kPetWindow;
    window.facts.viewable = true;
    window.facts.above = true;
    window.facts.pid = 1000;
    window.facts.rect = pet;
    world->add(window);
    // The label links the host's calls to the window in the world. Removing it makes the pet
    // missing for the host while the world keeps the window.
    host->add_shell_window(kPetLabel, kPetWindow);
  }

  // Another program's window on top of the stack.
  NativeWindow add_other(NativeWindow id, ScreenRect rect, uint32_t pid = 2000) {
    FakeWindow window;
    window.id = id;
    window.facts.viewable = true;
    window.facts.pid = pid;
    window.facts.rect = rect;
    world->add(window);
    return id;
  }
};

}  // namespace pawvella::testing_support
