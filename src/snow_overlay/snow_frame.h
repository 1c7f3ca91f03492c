// The frame the collector sends to the snow page, and when a new one is worth sending.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "snow_overlay/snow_surfaces.h"

namespace pawvella {

struct SnowFrame {
  std::string monitor_key;
  double width = 0, height = 0;
  bool paused = false;
  std::vector<SnowSurface> surfaces;
  std::vector<SnowWall> walls;
};

// True when there was none, or the new one differs by identity, count, kind, flags or more than 1.5 px.
bool snow_frame_changed(const std::optional<SnowFrame>& previous, const SnowFrame& next);

nlohmann::ordered_json to_json(const SnowFrame& frame);

}  // namespace pawvella
