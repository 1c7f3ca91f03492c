#include "window_ctl/click_through.h"

namespace pawvella {

LockButtonOutput lock_button_ui_step(LockButtonMachine& m, const LockButtonInput& in) {
  const auto go = [&](LockButtonPhase phase) {
    m.phase = phase;
    m.entered = in.now;
  };
  if (!in.active) {
    m.last_locked = in.locked;
    go(LockButtonPhase::kIdle);
    return {};
  }
  const std::optional<bool> prev = m.last_locked;
  m.last_locked = in.locked;
  if ((!prev && in.dirty) || (prev && (*prev != in.locked || in.dirty))) {
    go(in.inside || in.over_button ? LockButtonPhase::kSuppressed : LockButtonPhase::kIdle);
    return {};
  }
  switch (m.phase) {
    case LockButtonPhase::kIdle:
      if (in.inside && !in.button_down && !in.busy) go(LockButtonPhase::kArming);
      return {};
    case LockButtonPhase::kArming: {
      if (!in.inside || in.button_down || in.busy) {
        go(LockButtonPhase::kIdle);
        return {};
      }
      const uint64_t arm = in.locked ? kLockArmLockedMs : kLockArmUnlockedMs;
      if (in.now - m.entered >= arm) {
        go(LockButtonPhase::kShown);
        return {true, in.over_button};
      }
      return {};
    }
    case LockButtonPhase::kShown:
      if (in.busy && !in.over_button) {
        go(LockButtonPhase::kIdle);
        return {};
      }
      if (in.over_button) {
        go(LockButtonPhase::kShown);
        return {true, true};
      }
      if (in.inside) {
        go(LockButtonPhase::kShown);
        return {true, false};
      }
      if (in.now - m.entered < kLockLingerMs) return {true, false};
      go(LockButtonPhase::kIdle);
      return {};
    case LockButtonPhase::kSuppressed:
      if (!in.inside && !in.over_button) go(LockButtonPhase::kIdle);
      return {};
  }
  return {};
}

ClickThroughDecision decide_click_through(const ClickThroughInput& in, const std::function<bool()>& release_grace) {
  if (in.passthrough) return {true, false};
  if (in.locked) return {!in.button_hovered, in.near || in.button_visible};
  if (!in.probe || in.busy) return {false, in.busy};
  if (in.occluded) return {std::nullopt, false};
  const bool near_or_shown = in.near || in.button_visible;
  if (in.inside || (in.over_button && in.button_visible)) return {false, near_or_shown};
  if (in.near && in.file_drop_possible && in.in_widened_hit) return {false, near_or_shown};
  if (release_grace && release_grace()) return {false, true};
  return {true, near_or_shown};
}

bool in_widened_hit_rects(const std::vector<HitRect>& rects, double nx, double ny) {
  for (const HitRect& r : rects) {
    const HitRect wide{r.x - kFileDragWidenX, r.y - kFileDragWidenY, r.w + 2 * kFileDragWidenX, r.h + 2 * kFileDragWidenY};
    if (wide.contains(nx, ny)) return true;
  }
  return false;
}

}  // namespace pawvella
