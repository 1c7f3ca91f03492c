// A scripted window system for tests: a world of windows, monitors and a pointer that tests set up,
// and a log of every request, which also changes the world the way a window manager would.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/window_system.h"

namespace pawvella {

struct FakeWindow {
  NativeWindow id = kNoWindow;
  WindowFacts facts;
  NativeWindow owner = kNoWindow;
  bool desktop = false;  // the desktop window
};

class FakeWindowWorld {
 public:
  // Adds a window on top of the stack.
  void add(FakeWindow window);
  void remove(NativeWindow id);
  // Changes a window's facts in place (nothing when it is unknown).
  void edit(NativeWindow id, const std::function<void(WindowFacts&)>& change);
  std::optional<WindowFacts> facts(NativeWindow id) const;
  // Bottom to top.
  std::vector<NativeWindow> order() const;
  void raise(NativeWindow id);

  void set_pointer(std::optional<PointerState> pointer);
  void move_pointer(int32_t x, int32_t y);
  void set_buttons(bool left, bool right = false, bool middle = false);
  void set_foreground(NativeWindow id);
  void set_monitors(std::vector<MonitorInfo> monitors);
  void set_showing_desktop(bool on);
  void set_own_pid(uint32_t pid);
  // Requests fail (as if the connection were gone) while set.
  void set_fail_requests(bool fail);

  std::vector<std::string> calls() const;
  void clear_calls();
  int pointer_reads() const;

 private:
  friend class FakeWindowSystem;
  mutable std::mutex mutex_;
  std::vector<FakeWindow> windows_;  // bottom to top
  std::optional<PointerState> pointer_ = PointerState{};
  NativeWindow foreground_ = kNoWindow;
  std::vector<MonitorInfo> monitors_;
  bool showing_desktop_ = false;
  uint32_t own_pid_ = 1000;
  bool fail_ = false;
  std::vector<std::string> calls_;
  int pointer_reads_ = 0;
};

class FakeWindowSystem final : public WindowSystem {
 public:
  explicit FakeWindowSystem(std::shared_ptr<FakeWindowWorld> world) : world_(std::move(world)) {}
  // A factory whose instances all share one world.
  static WindowSystemFactory factory(std::shared_ptr<FakeWindowWorld> world);

  std::optional<PointerState> pointer() override;
  NativeWindow foreground() override;
  std::optional<WindowFacts> facts(NativeWindow window) override;
  bool walk_above(NativeWindow window, size_t limit,
                  const std::function<bool(NativeWindow, const WindowFacts&)>& visit) override;
  void walk_from_top(size_t limit, const std::function<bool(NativeWindow, const WindowFacts&)>& visit) override;
  NativeWindow owner(NativeWindow window) override;
  NativeWindow desktop_window() override;
  std::vector<MonitorInfo> monitors() override;
  bool showing_desktop() override;
  uint32_t own_pid() const override;
  bool set_click_through(NativeWindow window, bool click_through) override;
  bool set_input_region(NativeWindow window, const std::vector<ScreenRect>& rects) override;
  bool move_window(NativeWindow window, ScreenPoint outer) override;
  bool set_state(NativeWindow window, WindowStateFlag flag, bool on) override;
  bool restack(NativeWindow window, NativeWindow sibling, bool above) override;
  bool restore_without_focus(NativeWindow window) override;
  void flush() override {}

 private:
  bool request(const std::string& call);
  std::shared_ptr<FakeWindowWorld> world_;
};

}  // namespace pawvella
