#include "snow_overlay/snow_frame.h"

#include <cmath>
#include <cstring>

namespace pawvella {
namespace {

constexpr double kFrameTolerance = 1.5;

bool moved(double a, double b) { return std::fabs(a - b) > kFrameTolerance; }

}  // namespace

bool snow_frame_changed(const std::optional<SnowFrame>& previous, const SnowFrame& next) {
  if (!previous) return true;
  const SnowFrame& p = *previous;
  if (p.monitor_key != next.monitor_key || p.paused != next.paused || moved(p.width, next.width) ||
      moved(p.height, next.height) || p.surfaces.size() != next.surfaces.size() || p.walls.size() != next.walls.size())
    return true;
  for (size_t i = 0; i < p.surfaces.size(); ++i) {
    const SnowSurface &a = p.surfaces[i], &b = next.surfaces[i];
    if (a.id != b.id || std::strcmp(a.kind, b.kind) != 0 || moved(a.x, b.x) || moved(a.y, b.y) ||
        moved(a.width, b.width))
      return true;
  }
  for (size_t i = 0; i < p.walls.size(); ++i) {
    const SnowWall &a = p.walls[i], &b = next.walls[i];
    if (a.id != b.id || a.window_id != b.window_id || std::strcmp(a.side, b.side) != 0 || moved(a.x, b.x) ||
        moved(a.top, b.top) || moved(a.bottom, b.bottom))
      return true;
  }
  return false;
}

nlohmann::ordered_json to_json(const SnowFrame& frame) {
  nlohmann::ordered_json surfaces = nlohmann::ordered_json::array();
  for (const SnowSurface& s : frame.surfaces) surfaces.push_back(to_json(s));
  nlohmann::ordered_json walls = nlohmann::ordered_json::array();
  for (const SnowWall& w : frame.walls) walls.push_back(to_json(w));
  return {{"monitorKey", frame.monitor_key}, {"width", round_tenth(frame.width)}, {"height", round_tenth(frame.height)},
          {"paused", frame.paused},          {"surfaces", std::move(surfaces)},    {"walls", std::move(walls)}};
}

}  // namespace pawvella
