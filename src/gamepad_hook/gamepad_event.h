// The payload of "global-gamepad-event" and the status record of the gamepad commands.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace pawvella {

inline constexpr const char* kGlobalGamepadEvent = "global-gamepad-event";

// lx, ly, rx, ry in [-1, 1] (y up), lt, rt in [0, 1].
using PadAxes = std::array<float, 6>;

struct GamepadEvent {
  std::string kind;  // button_down, button_up, axis, connected, disconnected
  std::optional<std::string> button;  // left out in privacy mode
  std::optional<std::string> side;
  std::optional<PadAxes> axes;
  std::string layout = "xbox";
  std::optional<std::string> name;
  std::optional<uint32_t> connected_count;

  nlohmann::ordered_json to_json() const;
  bool operator==(const GamepadEvent&) const = default;
};

struct GamepadStatus {
  bool enabled = false;
  uint32_t count = 0;
  std::optional<std::string> name;
  std::string layout = "xbox";

  nlohmann::ordered_json to_json() const;  // {enabled, connected, count, name, layout}
  bool operator==(const GamepadStatus&) const = default;
};

}  // namespace pawvella
