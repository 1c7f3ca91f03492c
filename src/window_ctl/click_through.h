// The lock-button machine and the pet window's click-through decision: pure steps of the
// window-control loop's round.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "window_ctl/window_ctl_state.h"

namespace pawvella {

inline constexpr uint64_t kLockArmLockedMs = 220;
inline constexpr uint64_t kLockArmUnlockedMs = 450;
inline constexpr uint64_t kLockLingerMs = 450;
inline constexpr double kFileDragWidenX = 0.28;
inline constexpr double kFileDragWidenY = 0.1;

enum class LockButtonPhase : uint8_t { kIdle, kArming, kShown, kSuppressed };

struct LockButtonMachine {
  LockButtonPhase phase = LockButtonPhase::kIdle;
  uint64_t entered = 0;
  std::optional<bool> last_locked;  // unknown until the first round
};

struct LockButtonInput {
  uint64_t now = 0;
  bool active = false;  // the button is offered at all
  bool locked = false;
  bool inside = false;
  bool over_button = false;
  bool button_down = false;
  bool busy = false;
  bool dirty = false;
};

struct LockButtonOutput {
  bool visible = false;
  bool hovered = false;
  bool operator==(const LockButtonOutput&) const = default;
};

LockButtonOutput lock_button_ui_step(LockButtonMachine& machine, const LockButtonInput& in);

struct ClickThroughInput {
  bool passthrough = false;      // full-screen passthrough in force
  bool locked = false;           // click-through locked by the user
  bool probe = false;            // the cursor probe gave a result
  bool busy = false;             // pressed, dragging or files hovering
  bool near = false;
  bool inside = false;
  bool occluded = false;
  bool over_button = false;
  bool button_visible = false;   // the machine's output
  bool button_hovered = false;   // the machine's output
  bool file_drop_possible = false;  // files may be dragged in and the left button is down
  bool in_widened_hit = false;      // the cursor is in a hit rectangle widened for a file drop
};

struct ClickThroughDecision {
  std::optional<bool> click_through;  // none: leave the window as it is
  bool active = false;                // poll quickly next round
};

// The first of the eight rules that applies; `release_grace` is asked only when rule 7 is reached.
ClickThroughDecision decide_click_through(const ClickThroughInput& in, const std::function<bool()>& release_grace);

// What the pet window catches while it is click-through: the hit rectangles (none while locked or in
// passthrough) and the lock button while it shows, in the look the page draws (expanded while locked or
// hovered), as the window's physical pixels the cursor probe finds in them. Many rectangles become the one
// around them all.
struct PetRegionInput {
  double width = 0;  // the window, physical pixels
  double height = 0;
  bool passthrough = false;
  bool locked = false;
  std::vector<HitRect> hit_rects;
  LockButtonRects button_rects;
  LockButtonOutput button;
};
inline constexpr size_t kMaxPetRegionRects = 64;
std::vector<ScreenRect> pet_click_region(const PetRegionInput& in);

// Whether some rectangle, widened for a file drop (0.28 of the width each side, 0.1 of the height above
// and below), contains the normalised point.
bool in_widened_hit_rects(const std::vector<HitRect>& rects, double nx, double ny);

}  // namespace pawvella
