// Shared state of pet-window control; its fields arrive with the pet window control code.
#pragma once

#include <atomic>

namespace pawvella {

struct WindowCtlState {
  // Whether a drag may end docked to a screen edge (the pet page's setting; on by default).
  std::atomic<bool> edge_dock_enabled{true};
  // Copied from the saved settings at start; set later by their commands.
  std::atomic<bool> always_on_top{true};
  std::atomic<bool> stream_capture_mode{false};
};

}  // namespace pawvella
