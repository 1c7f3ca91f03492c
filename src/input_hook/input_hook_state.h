// Shared state of global input: the report count, the hotkey table, and the privacy and detection flags.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "input_hook/hotkeys.h"

namespace pawvella {

struct InputHookState {
  // Keyboard reports and mouse reports with button or wheel flags; the password watcher compares it.
  std::atomic<uint64_t> input_event_count{0};
  std::mutex hotkey_mutex;
  bool hotkeys_enabled = true;                 // guarded by hotkey_mutex
  std::vector<HotkeyBinding> hotkey_bindings;  // guarded by hotkey_mutex
  // Key events carry a hand instead of a key code.
  std::atomic<bool> privacy_mode{false};
  // A password field has the focus somewhere on the desktop: keys leave in the privacy form too.
  std::atomic<bool> password_shield{false};
  // Full-screen passthrough is allowed (the pet page's game-safe setting; on by default).
  std::atomic<bool> game_safe_mode{true};
  // Set once, when an unelevated process first sees an elevated window take the input.
  std::atomic<bool> detected_elevated_window{false};
  // The saved elevated-launch preference, reported in the input-privilege status.
  std::atomic<bool> prefer_admin_launch{false};

  bool keys_in_privacy_form() const { return privacy_mode.load() || password_shield.load(); }
};

}  // namespace pawvella
