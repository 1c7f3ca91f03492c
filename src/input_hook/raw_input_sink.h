// The raw-input sink: turns raw keyboard, mouse and pen reports into global input events, with the
// held-key and held-button tables from which missed releases are made up.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "input_hook/elevated_window_detector.h"
#include "input_hook/global_input_event.h"
#include "input_hook/hotkey_matcher.h"
#include "input_hook/input_hook_state.h"
#include "input_hook/pet_window_link.h"
#include "input_hook/virtual_pointer.h"
#include "platform/global_input.h"
#include "util/clock.h"

namespace pawvella {

struct RawInputSinkOptions {
  bool elevated = false;  // the process runs as root: no elevated-window detection
  uint32_t own_pid = 0;
  // The cursor skin's click animation: asked on every left, right or middle press outside passthrough.
  std::function<bool()> cursor_animation_on;
  std::function<void()> notify_cursor_click;
};

class RawInputSink {
 public:
  RawInputSink(InputHookState& input, PetWindowLink& pet, InputEventQueue& queue, Clock& clock,
               RawInputSinkOptions options);

  // One raw report, on the sink thread with its own connection.
  void on_report(const RawInputReport& report, InputQueries& queries);

  // Housekeeping, from either thread with that thread's connection.
  void release_keys_on_focus_change(InputQueries& queries);
  void release_stale_keys(InputQueries& queries);
  void release_stale_buttons(std::chrono::milliseconds age, InputQueries& queries);
  void emit_mouse_move(PointerPosition position, const ScreenArea& rect);
  bool pen_recently_active();

  // Milliseconds since the sink's start plus one (0 is never).
  uint64_t stamp() const;
  uint64_t stamp_of(SteadyTime at) const;
  uint64_t last_raw_motion_stamp() const { return last_raw_motion_.load(); }
  SteadyTime now() const { return clock_.now(); }
  bool elevated() const { return options_.elevated; }
  uint32_t own_pid() const { return options_.own_pid; }
  InputHookState& input() { return input_; }
  PetWindowLink& pet() { return pet_; }

  // Shared with the fall-back thread, each under its own lock.
  std::mutex pointer_mutex;
  VirtualPointer pointer;
  std::mutex monitor_mutex;
  MonitorRectCache monitors;
  std::mutex detector_mutex;
  ElevatedWindowDetector detector;

 private:
  struct HeldKeys {
    std::map<std::string, SteadyTime> pressed;
    std::map<std::string, uint32_t> key_codes;  // for codes that have a virtual key
  };

  void on_key(uint32_t code, bool press, InputQueries& queries);
  void on_button(uint32_t button, bool press, InputQueries& queries);
  void on_motion(const RawInputReport& report, InputQueries& queries);
  void on_pen_motion(InputQueries& queries);
  void foreground_check(RawInputKind kind, std::optional<NativeWindow> known, InputQueries& queries);
  ScreenArea cached_monitor(ScreenPoint point, InputQueries& queries);
  void note_focus(NativeWindow front);

  InputHookState& input_;
  PetWindowLink& pet_;
  InputEventQueue& queue_;
  Clock& clock_;
  RawInputSinkOptions options_;
  SteadyTime start_;

  std::atomic<uint64_t> last_foreground_check_{0};
  std::atomic<uint64_t> last_processed_motion_{0};
  std::atomic<uint64_t> last_pen_report_{0};
  std::atomic<uint64_t> last_raw_motion_{0};
  std::atomic<int32_t> pending_dx_{0};
  std::atomic<int32_t> pending_dy_{0};

  std::mutex keys_mutex_;
  HeldKeys keys_;
  ModifierTracker modifiers_;  // sink thread only
  std::mutex buttons_mutex_;
  std::map<std::string, SteadyTime> buttons_;
  std::mutex focus_mutex_;
  std::optional<NativeWindow> focus_;
  std::mutex pen_mutex_;
  std::optional<SteadyTime> pen_at_;
};

}  // namespace pawvella
