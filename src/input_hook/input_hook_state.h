// Shared state of global input: the hotkey switch and table, guarded by the hotkey lock.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "input_hook/hotkeys.h"

namespace pawvella {

struct InputHookState {
  std::atomic<bool> enabled{true};
  // The saved elevated-launch preference, reported in the input-privilege status.
  std::atomic<bool> prefer_admin_launch{false};
  // Set once, when an unelevated process first sees an elevated window take the input.
  std::atomic<bool> detected_elevated_window{false};
  // Full-screen passthrough is allowed (the pet page's game-safe setting; on by default).
  std::atomic<bool> game_safe_mode{true};
  std::mutex hotkey_mutex;
  bool hotkeys_enabled = true;                 // guarded by hotkey_mutex
  std::vector<HotkeyBinding> hotkey_bindings;  // guarded by hotkey_mutex
};

}  // namespace pawvella
