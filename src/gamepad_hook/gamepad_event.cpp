#include "gamepad_hook/gamepad_event.h"

#include <cmath>

namespace pawvella {
namespace {

// The shaped values have three decimals; keep float noise out of the text.
double shaped(float v) { return std::round(double(v) * 1000.0) / 1000.0; }

}  // namespace

nlohmann::ordered_json GamepadEvent::to_json() const {
  nlohmann::ordered_json out;
  out["kind"] = kind;
  if (button) out["button"] = *button;
  if (side) out["side"] = *side;
  if (axes) {
    const char* keys[] = {"lx", "ly", "rx", "ry", "lt", "rt"};
    for (size_t i = 0; i < axes->size(); ++i) out[keys[i]] = shaped((*axes)[i]);
  }
  out["layout"] = layout;
  if (name) out["name"] = *name;
  if (connected_count) out["connectedCount"] = *connected_count;
  return out;
}

nlohmann::ordered_json GamepadStatus::to_json() const {
  nlohmann::ordered_json out;
  out["enabled"] = enabled;
  out["connected"] = count > 0;
  out["count"] = count;
  out["name"] = name ? nlohmann::ordered_json(*name) : nlohmann::ordered_json(nullptr);
  out["layout"] = layout;
  return out;
}

}  // namespace pawvella
