/*
 * Keeps two process-wide flags about the pet being put away, and tells whether the foreground
 * window belongs to this process by comparing process ids up its owner chain.
 */
#include "window_ctl/pet_presence.h"

namespace pawvella {

std::atomic<bool>& pet_away_flag() {
  static std::atomic<bool> flag{false};
  return flag;
}

std::atomic<bool>& pet_hidden_flag() {
  static std::atomic<bool> flag{false};
  return flag;
}

bool foreground_is_own_process(WindowSystem& windows) {
  NativeWindow window = windows.foreground();
  if (window == kNoWindow) return false;
  const uint32_t own = windows.own_pid();
  const auto owned = [&](NativeWindow w) {
    const auto f = windows.facts(w);
    return f && f->pid != 0 && f->pid == own;
  };
  if (owned(window)) return true;
  // Up to four owners, then the root of the owner chain.
  for (int level = 0; level < 4; ++level) {
    window = windows.owner(window);
    if (window == kNoWindow) return false;
    if (owned(window)) return true;
  }
  // The cap of 64 steps ends the walk even when owners form a loop, and a window that owns itself
  // counts as the root.
  for (int guard = 0; guard < 64; ++guard) {
    const NativeWindow next = windows.owner(window);
    if (next == kNoWindow || next == window) break;
    window = next;
  }
  return owned(window);
}

}  // namespace pawvella
