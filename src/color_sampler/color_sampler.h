// The pick_screen_color command: one pick at a time, each on its own thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include "platform/screen_color_picker.h"

namespace pawvella {

inline constexpr const char* kColorSamplerThread = "win-color-sampler";

struct ColorSamplerState {
  std::atomic<bool> busy{false};
  // Opens the picker for one pick (its own display connection).
  std::function<std::unique_ptr<ScreenColorPicker>()> open;
};

// The colour as a JSON string, null when cancelled or another pick runs; the error text otherwise.
struct ColorSamplerAnswer {
  nlohmann::json value;
  std::optional<std::string> error;
};

// Blocks the calling task until the pick thread answers.
ColorSamplerAnswer pick_screen_color(ColorSamplerState& state);

}  // namespace pawvella
