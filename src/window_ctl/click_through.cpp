/*
 * Decides, without touching a window, whether the lock button shows, whether the pet window lets
 * clicks through and which pixels it still catches. A round first steps the button machine, then
 * feeds its output to `decide_click_through` and `pet_click_region`, so the button shown and the
 * area that takes clicks agree. The machine is the state kept between rounds, and the caller owns
 * it.
 */
#include "window_ctl/click_through.h"

#include <algorithm>
#include <cmath>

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
  // On the first round there is no previous lock state, so just `dirty` counts; later a changed
  // lock counts too. A pointer still on the pet or button then suppresses the button until it
  // leaves, so it does not reappear straight after a toggle.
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
      // Entered at 1000, the button shows from 1450 when unlocked or 1220 when locked.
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
        // Entering the phase again restarts the linger time, so the 450 ms count from the last
        // round with the pointer on the pet or button.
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

// Order matters: the lock outranks a press, and a press keeps the window interactive even where
// another window covers it.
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

std::vector<ScreenRect> pet_click_region(const PetRegionInput& in) {
  std::vector<ScreenRect> out;
  if (in.passthrough || !std::isfinite(in.width) || !std::isfinite(in.height) || in.width < 1 || in.height < 1)
    return out;
  // Window coordinates are 16-bit.
  const double width = std::min(in.width, 32767.0), height = std::min(in.height, 32767.0);
  const auto add = [&](const HitRect& r) {
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.w) || !std::isfinite(r.h)) return;
    // The pixels whose corner the rectangle holds, its edges included, as the cursor probe tests them (a
    // fraction's rounding error is no pixel).
    constexpr double kSlack = 1e-6;
    // At width 200, x 0.25 and w 0.5 give left 50 and right 151; right is exclusive, so pixels 50
    // to 150 are caught.
    const double left = std::clamp(std::ceil(r.x * width - kSlack), 0.0, width);
    const double top = std::clamp(std::ceil(r.y * height - kSlack), 0.0, height);
    const double right = std::clamp(std::floor((r.x + r.w) * width + kSlack) + 1, 0.0, width);
    const double bottom = std::clamp(std::floor((r.y + r.h) * height + kSlack) + 1, 0.0, height);
    if (right > left && bottom > top)
      out.push_back({static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                     static_cast<int32_t>(bottom)});
  };
  if (!in.locked)
    for (const HitRect& r : in.hit_rects) add(r);
  if (in.button.visible) {
    // Falls back to the collapsed look when there is no expanded rectangle.
    const bool expanded = (in.locked || in.button.hovered) && in.button_rects.expanded;
    if (const auto& drawn = expanded ? in.button_rects.expanded : in.button_rects.collapsed) add(*drawn);
  }
  // The single bounding box also catches the gaps between the rectangles, in exchange for a
  // bounded list.
  if (out.size() > kMaxPetRegionRects) {
    ScreenRect all = out.front();
    for (const ScreenRect& r : out) {
      all.left = std::min(all.left, r.left);
      all.top = std::min(all.top, r.top);
      all.right = std::max(all.right, r.right);
      all.bottom = std::max(all.bottom, r.bottom);
    }
    out.assign(1, all);
  }
  return out;
}

bool in_widened_hit_rects(const std::vector<HitRect>& rects, double nx, double ny) {
  for (const HitRect& r : rects) {
    // x 0.5 with w 0.2 widens to 0.22 through 0.98; the edges may fall outside 0 to 1.
    const HitRect wide{r.x - kFileDragWidenX, r.y - kFileDragWidenY, r.w + 2 * kFileDragWidenX, r.h + 2 * kFileDragWidenY};
    if (wide.contains(nx, ny)) return true;
  }
  return false;
}

}  // namespace pawvella
