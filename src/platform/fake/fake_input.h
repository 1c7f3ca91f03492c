// A scripted window system for global input: cursor, held keys and buttons, monitors, the front window.
#pragma once

#include <deque>
#include <mutex>
#include <set>
#include <vector>

#include "platform/global_input.h"

namespace pawvella {

class FakeInputQueries final : public InputQueries {
 public:
  std::optional<ScreenPoint> cursor() override;
  bool key_down(uint32_t code) override;
  bool button_down(uint32_t button) override;
  std::optional<ScreenArea> monitor_at(int32_t x, int32_t y) override;
  ScreenArea primary_screen() override;
  NativeWindow foreground() override;
  ForegroundWindow foreground_details() override;

  void set_cursor(std::optional<ScreenPoint> point);
  void set_key(uint32_t code, bool down);
  void set_button(uint32_t button, bool down);
  // Monitors in order; the first is the primary screen.
  void set_monitors(std::vector<ScreenArea> monitors);
  void set_foreground(ForegroundWindow front);
  int monitor_lookups() const;

 private:
  mutable std::mutex mutex_;
  std::optional<ScreenPoint> cursor_{ScreenPoint{0, 0}};
  std::set<uint32_t> keys_, buttons_;
  std::vector<ScreenArea> monitors_{ScreenArea{0, 0, 1920, 1080}};
  ForegroundWindow front_;
  int lookups_ = 0;
};

// Reports handed out in order; next() waits on the clock of the caller's choosing only by returning none.
class FakeRawInputSource final : public RawInputSource {
 public:
  std::optional<RawInputReport> next(std::chrono::milliseconds timeout) override;
  void interrupt() override;
  void push(RawInputReport report);

 private:
  std::mutex mutex_;
  std::deque<RawInputReport> reports_;
};

}  // namespace pawvella
