// Edge docking: the pet placed flush with the left, right or top edge of its monitor's work area,
// by a drop at a previewed edge or by the dock toggle, and moved back on undock.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "window_ctl/window_ctl.h"

namespace pawvella {

inline constexpr double kDockNearLogicalPx = 18;
inline constexpr double kDockOverhang = 0.35;
inline constexpr int64_t kNeighbourTolerancePx = 12;
inline constexpr int kDockDropMs = 180;
inline constexpr int kDockToggleMs = 190;
inline constexpr int kUndockMs = 210;

// "left", "right" or "top" after trimming and lower-casing; anything else is none (automatic).
std::optional<PetDockEdge> parse_dock_edge(std::string_view text);
const char* dock_edge_name(PetDockEdge edge);
nlohmann::ordered_json edge_json(std::optional<PetDockEdge> edge);
// {docked, edge}
nlohmann::ordered_json dock_state_json(std::optional<PetDockEdge> edge);

bool pet_edge_dock_active(const WindowCtlState& state);

// Where a window of size (w, h) at `pos` sits docked to `edge` of the work area.
IntPoint dock_placement(const ScreenRect& work, int64_t w, int64_t h, IntPoint pos, PetDockEdge edge);
// Does the edge of `bounds` lead to another monitor (within 12 px), seen from the point (rx, ry)?
bool edge_leads_to_neighbour(PetDockEdge edge, const ScreenRect& bounds, const std::vector<MonitorInfo>& monitors,
                             int64_t rx, int64_t ry);
// The drop candidate while dragging: the cursor within 18 logical px of an edge, or the window pushed
// 35 % of its size past it; never an edge that leads to a neighbouring monitor.
std::optional<PetDockEdge> preview_dock_edge(double cx, double cy, const ScreenRect& window, const MonitorInfo& cursor_monitor,
                                             const std::vector<MonitorInfo>& monitors);
// The toggle's automatic choice for a window centred at (cx, cy).
PetDockEdge auto_dock_edge(int64_t cx, int64_t cy, const MonitorInfo& monitor, const std::vector<MonitorInfo>& monitors);

nlohmann::ordered_json current_dock_state(const WindowCtlState& state);
// Emits "pet-dock-changed", refreshes the tray, answers the state.
nlohmann::ordered_json emit_pet_dock_changed(const WindowCtl& ctl);
void clear_pet_dock_state(const WindowCtl& ctl);
nlohmann::ordered_json undock_pet_window(const WindowCtl& ctl, WindowSystem& windows);
nlohmann::ordered_json toggle_edge_dock(const WindowCtl& ctl, WindowSystem& windows, const std::optional<std::string>& edge);
void dock_after_drop(const WindowCtl& ctl, WindowSystem& windows, PetDockEdge edge, std::optional<IntPoint> drag_origin);
void snap_pet_to_dock_edge(const WindowCtl& ctl, WindowSystem& windows);
// After a settled move: records the rectangle, emits the insets and saves the position.
void settle_pet_move(const WindowCtl& ctl, WindowSystem& windows, std::optional<IntPoint> at);
// Moves the pet, animated on "pet-dock-anim" when the move is longer than 2 px.
void place_pet_window(const WindowCtl& ctl, WindowSystem& windows, IntPoint target, int duration_ms);

// The move animation of "pet-dock-anim": call step() every 8 ms until it answers false.
class PetMoveAnimation {
 public:
  PetMoveAnimation(WindowCtl ctl, WindowSystem& windows, NativeWindow pet, int duration_ms, uint64_t generation,
                   IntPoint from, IntPoint to);
  bool step();
  void run();

 private:
  WindowCtl ctl_;
  WindowSystem& windows_;
  NativeWindow pet_;
  int duration_ms_;
  uint64_t generation_;
  IntPoint from_, to_;
  std::optional<IntPoint> last_;
  Clock::time_point start_;
};

}  // namespace pawvella
