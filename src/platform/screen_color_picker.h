// Picking a colour from the frozen screen: a full-screen overlay with a loupe, ended by a click or
// a cancel. One pick per call, on the calling thread.
#pragma once

#include <optional>
#include <string>

namespace pawvella {

struct ColorPickResult {
  std::optional<std::string> color;  // "#rrggbb", none when the user cancelled
  std::optional<std::string> error;  // the pick could not run
};

class ScreenColorPicker {
 public:
  virtual ~ScreenColorPicker() = default;
  virtual ColorPickResult pick() = 0;
};

}  // namespace pawvella
