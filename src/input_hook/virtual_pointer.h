// The virtual pointer that keeps the gaze moving when the cursor is pinned or raw input is missing.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/global_input.h"

namespace pawvella {

using SteadyTime = std::chrono::steady_clock::time_point;

struct PointerPosition {
  double x = 0, y = 0;
  bool operator==(const PointerPosition&) const = default;
};

class VirtualPointer {
 public:
  // A raw mouse report: the cursor (none when it cannot be read), the deltas and whether they are absolute.
  std::optional<PointerPosition> update_relative(std::optional<ScreenPoint> cursor, int32_t dx, int32_t dy,
                                                 bool absolute, const ScreenArea& rect, SteadyTime now);
  // A pen report or a polled cursor position.
  std::optional<PointerPosition> update_absolute(ScreenPoint point, const ScreenArea& rect, SteadyTime now);

  std::optional<SteadyTime> last_update() const { return last_update_; }
  bool initialised() const { return initialised_; }
  std::optional<ScreenPoint> real_point() const { return real_point_; }

 private:
  std::optional<PointerPosition> emit_check(SteadyTime now);

  std::optional<SteadyTime> last_emit_;
  std::optional<SteadyTime> last_update_;
  PointerPosition position_;
  std::optional<ScreenPoint> real_point_;
  bool initialised_ = false;
  uint8_t pinned_ = 0;
};

// The monitor under the pointer, kept for 2 s while the pointer stays on it.
class MonitorRectCache {
 public:
  // The cached rectangle when it holds the point and is fresh, else `lookup` (stored with `now`).
  template <class Lookup>
  ScreenArea rect_at(ScreenPoint point, SteadyTime now, Lookup&& lookup) {
    if (fetched_ && now - *fetched_ < kLifetime && rect_.contains(point.x, point.y)) return rect_;
    rect_ = lookup(point);
    fetched_ = now;
    return rect_;
  }
  static constexpr std::chrono::milliseconds kLifetime{2000};

 private:
  ScreenArea rect_;
  std::optional<SteadyTime> fetched_;
};

// The nearest monitor's whole rectangle, else the primary screen.
ScreenArea monitor_rect_at_point(InputQueries& queries, ScreenPoint point);

}  // namespace pawvella
