// The 18 window definitions: page, title, size, size limits and window-manager flags of each window.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pawvella {

struct WindowDefinition {
  std::string label;
  bool create = true;
  std::string url;  // page path relative to the root of the embedded pages
  bool drag_drop_enabled = true;
  bool center = false;
  double width = 800;  // logical pixels
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> max_width;
  std::optional<double> max_height;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool skip_taskbar = false;
  bool accept_first_mouse = false;
  bool shadow = true;
  bool clipboard_write = false;  // scripts may write the clipboard without a user paste request
};

// The definitions in their fixed order. Read-only after the first call.
std::span<const WindowDefinition> window_definitions();

// The first definition whose label equals `label` byte for byte; none otherwise.
const WindowDefinition* find_window_definition(std::string_view label);

}  // namespace pawvella
