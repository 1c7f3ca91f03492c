// The lock-button machine, the eight click-through rules and the region a click-through pet still takes, as
// pure steps.
#include "window_ctl/click_through.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pawvella {
namespace {

// Builds a step in which the button is offered and the cursor is on the pet unless told otherwise;
// the other fields keep their defaults. Time is a plain argument, so a test can land on the exact
// millisecond at either side of a threshold without waiting.
LockButtonInput hover(uint64_t now, bool locked, bool inside = true) {
  LockButtonInput in;
  in.now = now;
  in.active = true;
  in.locked = locked;
  in.inside = inside;
  return in;
}

TEST(LockButtonMachine, ArmsAfter220MsLockedAnd450MsUnlocked) {
  for (const bool locked : {true, false}) {
    SCOPED_TRACE(locked ? "locked" : "unlocked");
    const uint64_t arm = locked ? 220 : 450;
    LockButtonMachine m;
    EXPECT_EQ(lock_button_ui_step(m, hover(0, locked)), (LockButtonOutput{}));  // first sight: Idle -> Arming
    // One millisecond short, at 219 or 449, the button is still hidden; the next step shows that
    // the limit itself already counts as reached.
    EXPECT_EQ(lock_button_ui_step(m, hover(arm - 1, locked)), (LockButtonOutput{}));
    EXPECT_EQ(lock_button_ui_step(m, hover(arm, locked)), (LockButtonOutput{true, false}));
  }
}

TEST(LockButtonMachine, HoverKeepsItAndLeavingLingers450Ms) {
  LockButtonMachine m;
  lock_button_ui_step(m, hover(0, true));
  // The outputs of these two steps are not checked, as they only bring the machine to the shown
  // phase at the locked limit of 220 ms.
  lock_button_ui_step(m, hover(220, true));
  LockButtonInput over = hover(300, true, false);
  // The cursor is off the hit rectangle (inside is false) but on the button, and that alone keeps
  // the button shown and reports the hover.
  over.over_button = true;
  EXPECT_EQ(lock_button_ui_step(m, over), (LockButtonOutput{true, true}));
  // The linger counts from the last step that held the button, at 300, so it ends at 300 + 450 =
  // 750: still visible at 749, gone at 750.
  EXPECT_EQ(lock_button_ui_step(m, hover(749, true, false)), (LockButtonOutput{true, false}));
  EXPECT_EQ(lock_button_ui_step(m, hover(750, true, false)), (LockButtonOutput{}));
  EXPECT_EQ(m.phase, LockButtonPhase::kIdle);
}

TEST(LockButtonMachine, ALockChangeOnThePetSuppressesUntilTheCursorLeaves) {
  LockButtonMachine m;
  lock_button_ui_step(m, hover(0, false));
  lock_button_ui_step(m, hover(450, false));
  ASSERT_EQ(m.phase, LockButtonPhase::kShown);
  // The lock flips while the cursor stays on the pet. The button goes at once, without the linger
  // it gets when the cursor leaves.
  EXPECT_EQ(lock_button_ui_step(m, hover(460, true)), (LockButtonOutput{}));
  EXPECT_EQ(m.phase, LockButtonPhase::kSuppressed);
  // Steps run from 470 to 1970, many times the 220 ms a locked pet needs, so a suppressed machine
  // must not arm again just because time passes.
  for (uint64_t t = 470; t < 2000; t += 100) EXPECT_EQ(lock_button_ui_step(m, hover(t, true)), (LockButtonOutput{}));
  // A single step with the cursor off the pet ends the suppression; only from idle can a later
  // hover start arming again.
  lock_button_ui_step(m, hover(2000, true, false));
  EXPECT_EQ(m.phase, LockButtonPhase::kIdle);
}

TEST(LockButtonMachine, BusyButtonsAndNotOfferedResetIt) {
  struct Row {
    const char* name;
    bool active, busy, button_down;
  };
  for (const Row& row : {Row{"not offered", false, false, false}, Row{"busy", true, true, false},
                         Row{"button held", true, false, true}}) {
    SCOPED_TRACE(row.name);
    LockButtonMachine m;
    lock_button_ui_step(m, hover(0, true));
    // At 300 the 220 ms have passed, so without the row's flag this step would show the button.
    // The hidden result is therefore due to the flag and not to the time.
    LockButtonInput in = hover(300, true);
    in.active = row.active;
    in.busy = row.busy;
    in.button_down = row.button_down;
    EXPECT_EQ(lock_button_ui_step(m, in), (LockButtonOutput{}));
    EXPECT_EQ(m.phase, LockButtonPhase::kIdle);
  }
}

TEST(ClickThroughDecision, FirstRuleThatAppliesWins) {
  // One case per row: grace is what the callback will answer, an empty click_through means "leave
  // the window as it is", and active asks for fast polling.
  struct Row {
    const char* name;
    ClickThroughInput in;
    bool grace;
    std::optional<bool> click_through;
    bool active;
  };
  // Starts each input with the probe working, so a row names only what matters to its rule; the
  // "no probe" row switches it off again.
  const auto with = [](auto edit) {
    ClickThroughInput in;
    in.probe = true;
    edit(in);
    return in;
  };
  // The rows follow the order of precedence. Several set flags that a later rule would also act
  // on, such as passthrough with inside and near, so a changed order shows up as a different
  // answer.
  const Row rows[] = {
      {"passthrough beats everything", with([](auto& i) { i.passthrough = i.inside = i.near = true; }), true, true, false},
      {"locked: click-through", with([](auto& i) { i.locked = i.inside = i.near = true; }), false, true, true},
      {"locked, hovering the button", with([](auto& i) { i.locked = i.button_hovered = i.button_visible = true; }), false, false, true},
      {"no probe: interactive", with([](auto& i) { i.probe = false; }), false, false, false},
      {"busy: interactive, fast", with([](auto& i) { i.busy = true; }), false, false, true},
      {"occluded: no change", with([](auto& i) { i.occluded = i.near = i.inside = true; }), true, std::nullopt, false},
      {"inside", with([](auto& i) { i.inside = i.near = true; }), false, false, true},
      {"over the shown button", with([](auto& i) { i.over_button = i.button_visible = true; }), false, false, true},
      {"file drop beside a hit rect", with([](auto& i) { i.near = i.file_drop_possible = i.in_widened_hit = true; }), false, false, true},
      {"file drop far from it", with([](auto& i) { i.near = i.file_drop_possible = true; }), false, true, true},
      {"release grace", with([](auto& i) { i.near = true; }), true, false, true},
      {"near margin: click-through, fast", with([](auto& i) { i.near = true; }), false, true, true},
      {"far away: click-through, slow", with([](auto&) {}), false, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    bool asked = false;
    // The grace is handed over as a function so that the decision can settle without it; the flag
    // records whether it was called.
    const auto d = decide_click_through(row.in, [&] {
      asked = true;
      return row.grace;
    });
    EXPECT_EQ(d.click_through, row.click_through);
    EXPECT_EQ(d.active, row.active);
    // Any of these four flags settles the matter before the grace is due. The occluded row would
    // answer true if asked, yet must still give no change.
    if (row.in.passthrough || row.in.locked || row.in.inside || row.in.occluded) {
      EXPECT_FALSE(asked) << "grace asked too early";
    }
  }
}

TEST(ClickThroughDecision, FileDropWideningIsAQuarterAndATenth) {
  const std::vector<HitRect> rects = {{0.4, 0.4, 0.2, 0.2}};
  // The rectangle starts at 0.4 both ways. Taking 0.125 and refusing 0.115 puts the sideways
  // widening between 0.275 and 0.285 of the window; 0.305 against 0.295 puts the upward one at
  // about 0.1.
  EXPECT_TRUE(in_widened_hit_rects(rects, 0.125, 0.5));
  EXPECT_FALSE(in_widened_hit_rects(rects, 0.115, 0.5));
  EXPECT_TRUE(in_widened_hit_rects(rects, 0.5, 0.305));
  EXPECT_FALSE(in_widened_hit_rects(rects, 0.5, 0.295));
}

TEST(PetClickRegion, HitRectsAndTheShownButtonInWindowPixels) {
  // The button at rest and expanded, as fractions of the window. Both end at 0.9 on the right, so
  // the expanded one grows to the left.
  const HitRect button{0.8, 0.1, 0.1, 0.1}, wide{0.6, 0.1, 0.3, 0.1};
  struct Row {
    const char* name;
    double width;
    bool passthrough;
    bool locked;
    std::vector<HitRect> hits;
    LockButtonOutput shown;
    std::vector<ScreenRect> region;
  };
  // At 420 x 330 this spans x 58.8 to 361.2 and y 39.6 to 303.6. The first whole pixels inside are
  // 59 and 40, the last 361 and 303, and the region's right and bottom are one past those: 362 and
  // 304.
  const std::vector<HitRect> centre{{0.14, 0.12, 0.72, 0.8}};
  // Edges that fall exactly on a pixel include it: 210 to 315 becomes 210..316. For the same
  // reason the rectangle of zero width still holds one column, 126..127.
  const std::vector<HitRect> on_pixels{{0.5, 0.5, 0.25, 0.1}, {0.3, 0.3, 0, 0.2}};
  // The first runs from -210 to 210 and from 297 to 462 in pixels and is cut to 0..211 and
  // 297..330. The second has a negative width and yields nothing.
  const std::vector<HitRect> outside{{-0.5, 0.9, 1, 0.5}, {0.5, 0.5, -0.1, 0.1}};
  const std::vector<HitRect> not_numbers{{std::nan(""), 0, 1, 1}, {0, 0, std::numeric_limits<double>::infinity(), 1}};
  const ScreenRect hit{59, 40, 362, 304}, shown{336, 33, 379, 67}, wide_shown{252, 33, 379, 67};
  const Row rows[] = {
      {"the pixels the probe finds inside", 420, false, false, centre, {}, {hit}},
      {"edges on a pixel hold it", 420, false, false, on_pixels, {}, {{210, 165, 316, 199}, {126, 99, 127, 166}}},
      {"cut at the window, negative ones left out", 420, false, false, outside, {}, {{0, 297, 211, 330}}},
      {"not a number: left out", 420, false, false, not_numbers, {}, {}},
      {"no size: nothing", 0, false, false, centre, {}, {}},
      {"the shown button beside the pet", 420, false, false, centre, {true, false}, {hit, shown}},
      {"hovered: expanded", 420, false, false, {}, {true, true}, {wide_shown}},
      {"locked: the button only, expanded", 420, false, true, centre, {true, false}, {wide_shown}},
      {"locked, button hidden: nothing", 420, false, true, centre, {}, {}},
      {"passthrough: nothing", 420, true, false, centre, {true, true}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PetRegionInput in;
    in.width = row.width;
    in.height = 330;
    in.passthrough = row.passthrough;
    in.locked = row.locked;
    in.hit_rects = row.hits;
    // The order matters: resting first, expanded second. The expanded one is used when the button
    // is hovered and also whenever the pet is locked, even without a hover.
    in.button_rects = {button, wide};
    in.button = row.shown;
    EXPECT_EQ(pet_click_region(in), row.region);
  }
}

TEST(PetClickRegion, ManyRectsBecomeTheOneAroundThem) {
  PetRegionInput in;
  in.width = 1000;
  in.height = 1000;
  // The <= makes one rectangle more than the limit. Lefts start at pixel 100 and move by one, so
  // the expected right edge of 166 fits a limit of 64: the last one spans 164 to 165, plus one.
  for (size_t i = 0; i <= kMaxPetRegionRects; ++i)
    in.hit_rects.push_back({0.1 + 0.001 * static_cast<double>(i), 0.2, 0.001, 0.5});
  EXPECT_EQ(pet_click_region(in), (std::vector<ScreenRect>{{100, 200, 166, 701}}));
  // Exactly at the limit the rectangles stay separate, although neighbours share a pixel column;
  // they are merged only above it.
  in.hit_rects.pop_back();
  EXPECT_EQ(pet_click_region(in).size(), kMaxPetRegionRects);
}

}  // namespace
}  // namespace pawvella
