// The file shelf in the window-control loop's round: click-through outside its hit rectangles, hover
// reports to the shelf page, and the top-edge reveal machine.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "window_ctl/window_ctl.h"

namespace pawvella {

struct ShelfTestAnswer {
  bool active = false;
  bool click_through = false;
  bool operator==(const ShelfTestAnswer&) const = default;
};

ShelfTestAnswer shelf_click_through_test(bool drop_hover, bool left_down, const std::optional<WindowRectRecord>& rect,
                                         const std::optional<ScreenPoint>& cursor, const std::vector<HitRect>& hit_rects);

struct ShelfHoverReporter {
  std::optional<std::pair<double, double>> last;  // reported point
  std::optional<uint64_t> last_at;                // none when nothing is reported
  bool pressed = false;
};

// {inside, lx, ly}
nlohmann::ordered_json shelf_hover_json(bool inside, std::optional<double> lx, std::optional<double> ly);
std::optional<nlohmann::ordered_json> shelf_hover_step(ShelfHoverReporter& reporter,
                                                       std::optional<std::pair<double, double>> point, bool left_down,
                                                       uint64_t now);

struct ShelfRevealMachine {
  bool arming = false;
  uint64_t arming_at = 0;
  bool leaving = false;
  uint64_t leaving_at = 0;
  bool holding = false;
  uint64_t hold_until = 0;
  uint64_t cool_down_until = 0;
};

enum class ShelfRevealAction : uint8_t { kNone, kShow, kHide };

struct ShelfRevealInput {
  uint64_t now = 0;
  bool feature_on = false;
  bool top_edge_reveal = false;
  bool handled = false;  // the shelf is open and looked after this round
  bool auto_revealed = false;
  bool reveal_hold = false;
  bool pinned = false;  // pinned or its popover open
  bool busy = false;
  bool left_down = false;
  bool in_reveal_zone = false;
  bool in_keep_zone = false;
};

ShelfRevealAction shelf_reveal_step(ShelfRevealMachine& machine, const ShelfRevealInput& in);

// The monitor rectangle the reveal zones are measured on.
struct ShelfMonitor {
  ScreenRect bounds;
  int32_t work_top = 0;
  double scale = 1.0;
};
bool shelf_in_reveal_zone(const ShelfMonitor& m, ScreenPoint cursor, bool left_down);
bool shelf_in_keep_zone(const ShelfMonitor& m, ScreenPoint cursor, const std::optional<WindowRectRecord>& shelf,
                        bool popover_open);

// What the loop keeps for the shelf between rounds.
struct ShelfLoopState {
  int64_t last_rect_refresh = -2000;
  std::optional<uint64_t> drop_grace_since;
  ShelfHoverReporter hover;
  std::optional<ShelfMonitor> monitor;
  std::optional<uint64_t> monitor_at;
  ShelfRevealMachine reveal;
};

// Hooks the file shelf area fills: refresh the cached rectangle, clear its open flag, reveal, hide.
struct ShelfTasks {
  std::function<void()> cache_rect;
  std::function<void()> mark_closed;
  std::function<void()> reveal;
  std::function<void()> hide;
};
void set_shelf_tasks(ShelfTasks tasks);

// Step 15 of a round; answers whether the round was active because of the shelf.
bool shelf_round_step(const WindowCtl& ctl, WindowSystem& windows, ShelfLoopState& loop, uint64_t now,
                      const std::optional<PointerState>& pointer,
                      bool pet_busy);

}  // namespace pawvella
