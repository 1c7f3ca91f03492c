// Shared state of pet-window control: the page's settings, the window's rectangles and the drag and
// dock bookkeeping, read and written by the commands, the window-control loop and the drag threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/window_system.h"

namespace pawvella {

// A rectangle in fractions of a window's client area, top-left origin.
struct HitRect {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
  // Closed bounds: x <= nx <= x + w and y <= ny <= y + h.
  bool contains(double nx, double ny) const { return x <= nx && nx <= x + w && y <= ny && ny <= y + h; }
  bool operator==(const HitRect&) const = default;
};

// The pet page's click-through lock button in its two looks.
struct LockButtonRects {
  std::optional<HitRect> collapsed;
  std::optional<HitRect> expanded;
  bool operator==(const LockButtonRects&) const = default;
};

// A window's outer rectangle in physical screen pixels and its scale factor.
struct WindowRectRecord {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double scale = 1.0;
  bool operator==(const WindowRectRecord&) const = default;
};

// The last pointer release on the pet: monotonic milliseconds and physical screen position.
struct PointerRelease {
  double at = 0;
  double x = 0;
  double y = 0;
};

enum class PetDockEdge : uint8_t { kLeft, kRight, kTop };

struct IntPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const IntPoint&) const = default;
};

// Edge docking and the drag's origin; one lock for the whole record.
struct DockRecord {
  uint64_t move_generation = 0;             // raised whenever a move animation must stop
  std::optional<IntPoint> pre_dock;         // where the window stood before it docked
  std::optional<IntPoint> drag_origin;      // where the window stood when the current drag began
  std::optional<PetDockEdge> edge;          // the edge the pet is docked to
  std::optional<PetDockEdge> preview_edge;  // the edge a drop would dock to now
};

// The quick menu's last placement beside the pet; written and read by the quick menu only.
struct QuickMenuPlacement {
  int32_t menu[4] = {0, 0, 0, 0};
  int32_t pet[4] = {0, 0, 0, 0};
  int32_t offset_x = 0;
  int32_t offset_y = 0;
  uint8_t placement = 255;  // 255 = none
};

// A value behind its own mutex, held only while copying in or out.
template <class T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}
  T get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void set(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }
  // Without waiting: none while another thread holds the lock.
  std::optional<T> try_get() const {
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return std::nullopt;
    return value_;
  }
  T exchange(T value) {
    std::lock_guard lock(mutex_);
    return std::exchange(value_, std::move(value));
  }
  // Runs fn on the value under the lock and answers what fn answers.
  template <class Fn>
  auto with(Fn&& fn) {
    std::lock_guard lock(mutex_);
    return fn(value_);
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

struct WindowCtlState {
  Guarded<std::vector<HitRect>> hit_rects{std::vector<HitRect>{{0.14, 0.12, 0.72, 0.8}}};
  Guarded<std::vector<HitRect>> shelf_hit_rects{std::vector<HitRect>{{0, 0, 1, 1}}};
  Guarded<DockRecord> dock;
  Guarded<std::optional<QuickMenuPlacement>> quick_menu_placement;
  Guarded<LockButtonRects> lock_button_rects;
  // The pet window's outer rectangle, physical pixels; read by global input for the pet's place.
  Guarded<std::optional<WindowRectRecord>> pet_window_rect;
  Guarded<std::optional<PointerRelease>> pointer_release;
  Guarded<std::optional<WindowRectRecord>> shelf_window_rect;
  // Where the pet window takes the pointer while it is click-through (window pixels; empty: nowhere).
  Guarded<std::vector<ScreenRect>> pet_input_region;

  std::atomic<uint64_t> always_on_top_generation{0};
  std::atomic<uint64_t> drag_generation{0};
  std::atomic<uint64_t> active_drag_session{0};
  std::atomic<uint64_t> drag_session_high_water{0};
  std::atomic<uint32_t> fishing_scale_milli{1000};
  std::atomic<uint32_t> restaurant_scale_milli{1000};
  std::atomic<uint32_t> rhythm_scale_milli{1350};

  std::atomic<bool> edge_dock_enabled{true};
  std::atomic<bool> always_on_top{true};
  std::atomic<bool> lock_click_through{false};
  std::atomic<bool> recycle_enabled{true};
  std::atomic<bool> shelf_enabled{true};
  std::atomic<bool> top_edge_reveal{true};
  std::atomic<bool> shelf_clothesline{false};
  std::atomic<bool> shelf_pinned{false};
  std::atomic<bool> shelf_popover_open{false};
  std::atomic<bool> shelf_auto_reveal{false};
  std::atomic<bool> shelf_reveal_hold{false};
  std::atomic<bool> shelf_click_through_applied{false};
  std::atomic<bool> shelf_drop_hover{false};
  std::atomic<bool> shelf_drag_out{false};
  std::atomic<bool> shelf_drag_out_dropped{false};
  std::atomic<bool> shelf_open{false};
  std::atomic<bool> game_safe_mode{true};
  std::atomic<bool> passthrough_hover_drag{true};
  std::atomic<bool> lock_ui_dirty{false};
  std::atomic<bool> stream_capture_mode{false};
  std::atomic<bool> game_passthrough{false};
  std::atomic<bool> click_through_applied{false};
  // The control loop's last answer: the pet window is hidden, minimised or covered in passthrough.
  std::atomic<bool> pet_out_of_sight{false};
  std::atomic<bool> pointer_pressed{false};
  std::atomic<bool> dragging{false};
  std::atomic<bool> file_drag_hover{false};

  // Full-screen passthrough is in force: the pet is out of the way of the program in front.
  bool passthrough_in_force() const { return game_safe_mode.load() && game_passthrough.load(); }
  // A drag may not run: click-through is locked or passthrough is in force.
  bool drag_blocked() const { return lock_click_through.load() || passthrough_in_force(); }
};

}  // namespace pawvella
