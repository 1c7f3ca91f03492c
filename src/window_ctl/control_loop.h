// The window-control loop: polls the cursor and makes the pet window interactive, or click-through but
// for the page's hit rectangles and its lock button, and drives passthrough, layering and the file shelf
// in its rounds.
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "window_ctl/click_through.h"
#include "window_ctl/layering/layering.h"
#include "window_ctl/passthrough.h"
#include "window_ctl/shelf_reveal.h"
#include "window_ctl/window_ctl.h"

namespace pawvella {

inline constexpr std::chrono::milliseconds kActiveRound{12};
inline constexpr std::chrono::milliseconds kIdleRound{40};
// While the pet is out of sight (hidden, minimised, or covered in passthrough) and the file shelf is
// closed: the rounds keep their timed checks and the shelf's top-edge reveal.
inline constexpr std::chrono::milliseconds kUnseenRound{100};
inline constexpr uint64_t kStalePressMs = 80;
inline constexpr uint64_t kFileDragGraceMs = 120;
inline constexpr double kNearLogicalPx = 80;
inline constexpr uint64_t kOcclusionCacheMs = 120;
inline constexpr int32_t kOcclusionCachePx = 7;
inline constexpr double kReleaseGraceMs = 649;
inline constexpr double kReleaseGracePx = 36;

// Milliseconds of the clock, the time base of pointer releases.
double clock_ms(Clock& clock);

// Keeps the pet interactive near a recent release on it; clears a record that no longer holds.
bool release_grace_active(WindowCtlState& state, double now_ms, double x, double y, double scale);

struct PetFileDragHit {
  double nx = 0;
  double ny = 0;
  bool in_hit = false;
};
// The hit test for files dragged over the pet at (x, y), physical pixels relative to the window.
std::optional<PetFileDragHit> handle_pet_file_drag(WindowCtlState& state, double x, double y);

class WindowControlLoop {
 public:
  WindowControlLoop(WindowCtl ctl, WindowSystem& windows, TopmostKeeper::Options keeper = {});
  // One round; answers how long to wait before the next.
  std::chrono::milliseconds round();
  [[noreturn]] void run();

 private:
  struct Probe {
    bool near = false;
    bool inside = false;
    double nx = 0, ny = 0;
    bool sized = false;
  };
  std::optional<Probe> probe(NativeWindow pet, const std::optional<PointerState>& pointer);
  bool occluded(NativeWindow pet, ScreenPoint cursor, uint64_t now);
  void send_lock_ui(const LockButtonOutput& out, bool locked);
  bool out_of_sight(NativeWindow pet);
  std::chrono::milliseconds unseen_round(uint64_t now);
  // Whole window (none) or click-through outside `region`; the main-thread steps follow a change between them.
  void apply(NativeWindow pet, const std::optional<std::vector<ScreenRect>>& region);
  std::vector<ScreenRect> click_region(const LockButtonOutput& button) const;

  WindowCtl ctl_;
  WindowSystem& windows_;
  Clock::time_point origin_;
  FullscreenCheck fullscreen_;
  TopmostKeeper keeper_;
  LayeringSync layering_;
  ShelfLoopState shelf_;
  NativeWindow last_pet_ = kNoWindow;
  std::optional<uint64_t> stale_press_since_;
  std::optional<uint64_t> file_grace_since_;
  struct Occlusion {
    uint64_t at = 0;
    NativeWindow foreground = kNoWindow;
    ScreenPoint point;
    bool answer = false;
  };
  std::optional<Occlusion> occlusion_;
  static constexpr int kRectRefreshRounds = 12;  // about half a second of 40 ms rounds
  int rounds_since_capture_ = 0;
  LockButtonMachine machine_;
  LockButtonOutput sent_;
  bool sent_locked_ = false;
};

// Starts the loop on its own thread with its own window system. False when the thread cannot start.
[[nodiscard]] bool start_window_control_loop(const WindowCtl& ctl);

}  // namespace pawvella
