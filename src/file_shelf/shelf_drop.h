// Files dragged onto the shelf window and files dragged out of it: the hover and drop events the
// page gets, their point in the window, and the rules of a drag-out.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/clock.h"

namespace pawvella {

inline constexpr size_t kDragOutPathLimit = 80;
inline constexpr auto kDropOverThrottle = std::chrono::milliseconds(32);
inline constexpr auto kDragOutStartWait = std::chrono::seconds(3);

namespace drag_text {
inline constexpr const char* kNothingLeft = "待拖出文件已不存在";
inline constexpr const char* kScheduleFailed = "调度 Windows 主线程拖拽失败：";
inline constexpr const char* kStartTimeout = "启动 Windows 文件拖出超时";
inline constexpr const char* kNoSystemPath = "未能解析待拖出文件的系统路径";
}  // namespace drag_text

struct ShelfDropPoint {
  double nx = 0.5, ny = 0.5;  // fractions of the logical size, 0..1
  double lx = 0, ly = 0;      // logical pixels from the top-left corner
};
// The point (physical client pixels) in a window of this outer size (physical) and scale.
ShelfDropPoint shelf_drop_point(std::optional<std::pair<double, double>> outer_size, std::optional<double> scale,
                                double x, double y);

struct ShelfDropEvent {
  enum class Kind { kEnter, kOver, kDrop, kLeave };
  Kind kind = Kind::kLeave;
  std::vector<std::string> paths;  // enter and drop
  double x = 0, y = 0;             // physical client pixels
};

// The shelf flags a drag touches.
struct ShelfDragFlags {
  std::atomic<bool>& drop_hover;
  std::atomic<bool>& drag_out_active;
  std::atomic<bool>& drag_out_self_drop;
};

// One per shelf window generation: turns the window's drag events into page events.
class ShelfDropHandler {
 public:
  using Emit = std::function<void(const std::string& event, nlohmann::ordered_json payload)>;
  using PointOf = std::function<ShelfDropPoint(double x, double y)>;
  ShelfDropHandler(ShelfDragFlags flags, Emit emit, PointOf point, Clock& clock);
  void on_event(const ShelfDropEvent& event);

 private:
  ShelfDragFlags flags_;
  Emit emit_;
  PointOf point_;
  Clock& clock_;
  std::mutex throttle_mutex_;
  Clock::time_point last_over_;
  uint64_t count_ = 0;
};

// The paths to drag out, exactly as given (never trimmed): not blank, existing, at most 80.
std::vector<std::string> drag_out_paths(const std::vector<std::string>& paths);
// A drag counts as dropped when something took it and it did not land on the shelf itself.
inline bool drag_out_dropped(bool accepted, bool self_drop) { return accepted && !self_drop; }
nlohmann::ordered_json drag_ended_payload(bool dropped, const std::vector<std::string>& paths);

}  // namespace pawvella
