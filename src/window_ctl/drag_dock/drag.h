// The native pet drag: "pet-drag-loop" moves the window under the cursor every 4 ms until the left
// button is released, previews the dock edge and reports the pointer's velocity.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "window_ctl/viewport_insets.h"
#include "window_ctl/window_ctl.h"

namespace pawvella {

inline constexpr int kDragStepMs = 4;
inline constexpr double kButtonTrustSeconds = 0.024;
inline constexpr double kDockedGlideSeconds = 0.16;
inline constexpr double kDockedPreviewSeconds = 0.18;
inline constexpr double kDragEmitSeconds = 0.014;

// Pointer velocity in window widths per second, smoothed over the last 28..56 ms.
class DragVelocityTracker {
 public:
  std::pair<double, double> update(double t, double x, double y, double width);

 private:
  struct Sample {
    double t = 0, x = 0, y = 0;
  };
  bool has_previous_ = false;
  double previous_t_ = 0;
  std::array<Sample, 16> samples_{};
  size_t next_ = 0;
  size_t count_ = 0;
  double vx_ = 0, vy_ = 0;
};

// {dragging, vx, vy, sessionId, previewEdge, native}
nlohmann::ordered_json drag_motion_json(bool dragging, double vx, double vy, uint64_t session,
                                        std::optional<PetDockEdge> preview, bool native);

// Main thread (the command bodies).
void begin_pet_drag(const WindowCtl& ctl, WindowSystem& windows, double grab_nx, double grab_ny,
                    std::optional<uint64_t> session);
PetViewportInsets end_pet_drag(const WindowCtl& ctl, WindowSystem& windows, std::optional<uint64_t> session);
void reset_pet_drag_sessions(WindowCtlState& state);

// Cancels a drag without a drop; without a window system nothing is announced.
void finish_pet_drag(const WindowCtl& ctl, WindowSystem* windows, std::optional<uint64_t> session);
// The drop; answers whether a drag was running.
bool settle_pet_drag(const WindowCtl& ctl, WindowSystem& windows, bool announce_end, uint64_t session);
void emit_pet_drag_motion(WindowCtlHost& host, uint64_t session);

struct DragContext {
  NativeWindow pet = kNoWindow;
  double scale = 1.0;
  uint64_t generation = 0;
  double grab_x = 0.5, grab_y = 0.5;
  uint64_t session = 0;
  std::optional<IntPoint> start_position;
  std::optional<std::pair<int64_t, int64_t>> start_size;
  bool began_docked = false;
  bool native = false;
};

// The body of "pet-drag-loop": step() until it answers false, then finish().
class PetDragLoop {
 public:
  PetDragLoop(WindowCtl ctl, WindowSystem& windows, DragContext context);
  // One 4 ms step; false when the drag is over. `sleep_ms` is how long to wait before the next.
  bool step(int& sleep_ms);
  // Settles the drag unless a newer one took it over.
  void finish();
  void run();

 private:
  WindowCtl ctl_;
  WindowSystem& windows_;
  DragContext ctx_;
  Clock::time_point start_;
  std::vector<MonitorInfo> monitors_;
  std::optional<IntPoint> last_position_;
  std::optional<std::pair<int64_t, int64_t>> last_size_;
  std::optional<PetDockEdge> preview_;
  DragVelocityTracker tracker_;
  double last_emit_ = 0;
};

}  // namespace pawvella
