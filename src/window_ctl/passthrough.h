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

struct FullscreenCheck {
  int64_t last_check = -2000;  // loop milliseconds; the first check is due at once
  bool fullscreen = false;
};

// Step 1 of a round; answers whether the full-screen state changed at this round's check.
bool passthrough_step(const WindowCtl& ctl, WindowSystem& windows, FullscreenCheck& check, uint64_t now);

// The command: stores the mode (also in the input state's flag), ends passthrough when switched off.
void set_game_safe_mode(const WindowCtl& ctl, std::atomic<bool>* input_game_safe, bool enabled);

}  // namespace pawvella
