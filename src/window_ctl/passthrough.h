// Full-screen passthrough: with game-safe mode on, a full-screen window of another program in front
// makes the pet click-through and out of the way until it goes.
#pragma once

#include <cstdint>

#include "window_ctl/window_ctl.h"

namespace pawvella {

inline constexpr uint64_t kFullscreenCheckSafeMs = 500;
inline constexpr uint64_t kFullscreenCheckOffMs = 2000;

// The window covers its monitor within 2 px on every side; monitors under 320 x 240 never count.
bool rect_covers_monitor(const ScreenRect& window, const ScreenRect& monitor);
// The foreground window is a full-screen window of another program (not a shell window).
bool foreground_is_fullscreen(WindowSystem& windows);

// The foreground window stands above the shown pet in the stack, opaque, and covers its whole rectangle.
bool pet_covered_by_foreground(WindowSystem& windows, NativeWindow pet);

struct FullscreenCheck {
  int64_t last_check = -2000;  // loop milliseconds; the first check is due at once
  bool fullscreen = false;
  bool pet_covered = false;  // the pet's page was made hidden behind the full-screen window
  NativeWindow checked_pet = kNoWindow;
};

// Step 1 of a round; answers whether the full-screen state changed at this round's check. While
// passthrough is in force and the full-screen window covers the pet, the pet's page counts as hidden
// (it draws nothing); it is visible again at the first round after either ends.
bool passthrough_step(const WindowCtl& ctl, WindowSystem& windows, FullscreenCheck& check, uint64_t now);

// The command: stores the mode (also in the input state's flag), ends passthrough when switched off.
void set_game_safe_mode(const WindowCtl& ctl, std::atomic<bool>* input_game_safe, bool enabled);

}  // namespace pawvella
