// What other areas read of the pet window: where it is, whether it is out of the way, and whether the
// user is working in one of this program's own windows. The rectangle and passthrough live in
// WindowCtlState (pet_window_rect, passthrough_in_force()).
#pragma once

#include <atomic>

#include "platform/window_system.h"

namespace pawvella {

// Raised while an open minigame window has put the pet away; pointer movement is not sent then.
std::atomic<bool>& pet_away_flag();
// Raised while the pet window is hidden because a minigame window opened.
std::atomic<bool>& pet_hidden_flag();

// True when the foreground window, one of its owners (up to four levels) or its root owner belongs to
// this process. Call it with the calling thread's own window system.
bool foreground_is_own_process(WindowSystem& windows);

}  // namespace pawvella
