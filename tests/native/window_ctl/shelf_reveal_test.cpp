// The file shelf's three pure steps with virtual time.
#include "window_ctl/shelf_reveal.h"

#include <gtest/gtest.h>

namespace pawvella {
namespace {

// Tests the file shelf's decisions as plain functions: whether a cursor position hits the shelf or
// passes through, when hovering is reported, when the shelf shows or hides, and which zones count
// for that. Time is an argument, so no host, clock or window is needed. The hover reporter and the
// reveal machine keep their state between calls, so within a test the order and the times of the
// steps matter. Many cases come in pairs, one on a limit and one just past it.
const WindowRectRecord kShelf{100, 0, 400, 200, 1.0};

TEST(ShelfClickThroughTest, HitRectsNearnessAndDrops) {
  // Hit rectangles are fractions of the shelf. The shelf spans 100 to 500 across and 0 to 200
  // down, so this one is its lower right quarter, from 300, 100 to 500, 200.
  const std::vector<HitRect> hits = {{0.5, 0.5, 0.5, 0.5}};
  struct Row {
    const char* name;
    bool drop, left;
    std::optional<WindowRectRecord> rect;
    std::optional<ScreenPoint> cursor;
    std::vector<HitRect> hits;
    ShelfTestAnswer answer;
  };
  // The answer holds near first and click-through second. Margins are measured from the shelf's
  // left edge at 100: 76 is exactly 24 px outside and 75 is 25, and with the button down 36 is
  // exactly 64 px outside and 35 is 65. A drop hover wins over the cursor, which is far away in
  // that row.
  const Row rows[] = {
      {"drop hover keeps it interactive", true, false, kShelf, ScreenPoint{0, 900}, hits, {true, false}},
      {"no rectangle", false, false, std::nullopt, ScreenPoint{200, 100}, hits, {false, false}},
      {"on a hit rect", false, false, kShelf, ScreenPoint{450, 150}, hits, {true, false}},
      {"off the hit rects", false, false, kShelf, ScreenPoint{150, 50}, hits, {true, true}},
      {"24 px outside: near, click-through", false, false, kShelf, ScreenPoint{76, 50}, hits, {true, true}},
      {"25 px outside: not near", false, false, kShelf, ScreenPoint{75, 50}, hits, {false, true}},
      {"empty list: the whole window", false, false, kShelf, ScreenPoint{150, 50}, {}, {true, false}},
      {"dragging: within 64 px", false, true, kShelf, ScreenPoint{36, 50}, hits, {true, false}},
      {"dragging: beyond 64 px", false, true, kShelf, ScreenPoint{35, 50}, hits, {false, true}},
  };
  for (const Row& row : rows)
    EXPECT_EQ(shelf_click_through_test(row.drop, row.left, row.rect, row.cursor, row.hits), row.answer) << row.name;
}

TEST(ShelfHover, ReportsAtMostEvery16MsAfter1Point5PxAndLeavesWithNulls) {
  ShelfHoverReporter r;
  // Coordinates are rounded to tenths in the report, so 10.04 becomes 10.0.
  EXPECT_EQ(shelf_hover_step(r, std::make_pair(10.04, 20.0), false, 0)->dump(), R"({"inside":true,"lx":10.0,"ly":20.0})");
  EXPECT_FALSE(shelf_hover_step(r, std::make_pair(20.0, 20.0), false, 15)) << "within 16 ms";
  // From 10.04, 20 to 11, 21 is about 1.39 px, too little to report. The refused step uses nothing
  // up, so the next one may report at the same time of 40 with 1.56 px.
  EXPECT_FALSE(shelf_hover_step(r, std::make_pair(11.0, 21.0), false, 40)) << "moved under 1.5";
  EXPECT_TRUE(shelf_hover_step(r, std::make_pair(11.6, 20.0), false, 40));
  EXPECT_FALSE(shelf_hover_step(r, std::make_pair(30.0, 30.0), true, 80)) << "button down: nothing";
  EXPECT_TRUE(shelf_hover_step(r, std::make_pair(30.0, 30.0), false, 81)) << "reported after a press";
  // Leaving is reported at once, although the last report was only 9 ms earlier.
  EXPECT_EQ(shelf_hover_step(r, std::nullopt, false, 90)->dump(), R"({"inside":false,"lx":null,"ly":null})");
  EXPECT_FALSE(shelf_hover_step(r, std::nullopt, false, 120)) << "left once";
}

// A closed shelf with the cursor in the reveal zone; the tests add the button, the time or busy.
ShelfRevealInput reveal_input(uint64_t now) {
  ShelfRevealInput in;
  in.now = now;
  in.feature_on = in.top_edge_reveal = true;
  in.in_reveal_zone = true;
  return in;
}

TEST(ShelfReveal, ArmsFor180MsOr120MsWhileDraggingThenCoolsDown650Ms) {
  for (const bool dragging : {false, true}) {
    SCOPED_TRACE(dragging);
    const uint64_t arm = dragging ? 120 : 180;
    ShelfRevealMachine m;
    auto in = reveal_input(0);
    in.left_down = dragging;
    EXPECT_EQ(shelf_reveal_step(m, in), ShelfRevealAction::kNone);
    in.now = arm - 1;
    EXPECT_EQ(shelf_reveal_step(m, in), ShelfRevealAction::kNone);
    in.now = arm;
    EXPECT_EQ(shelf_reveal_step(m, in), ShelfRevealAction::kShow);
    // The cool-down starts at the moment of showing: 180 + 650 = 830, or 120 + 650 = 770 while
    // dragging.
    EXPECT_EQ(m.cool_down_until, arm + 650);
    in.now = arm + 1;
    shelf_reveal_step(m, in);
    // The cursor has been in the zone for 648 ms since the step before, far longer than either
    // arming time, so the cool-down alone prevents a second show.
    in.now = arm + 649;
    EXPECT_EQ(shelf_reveal_step(m, in), ShelfRevealAction::kNone) << "cooling down";
  }
}

// A shelf that revealed itself and that the cursor has left.
ShelfRevealInput shown(uint64_t now) {
  ShelfRevealInput in;
  in.now = now;
  in.feature_on = in.top_edge_reveal = in.handled = in.auto_revealed = true;
  return in;
}

TEST(ShelfReveal, HidesAnAutoRevealedShelf420MsAfterTheCursorLeavesButNotWhileHeldOrPinned) {
  ShelfRevealMachine m;
  // The first step away from the shelf starts the 420 ms, so 1419 is still too early and 1420
  // hides.
  EXPECT_EQ(shelf_reveal_step(m, shown(1000)), ShelfRevealAction::kNone);
  EXPECT_EQ(shelf_reveal_step(m, shown(1419)), ShelfRevealAction::kNone);
  EXPECT_EQ(shelf_reveal_step(m, shown(1420)), ShelfRevealAction::kHide);

  ShelfRevealMachine held;
  auto in = shown(0);
  in.left_down = true;
  // Two seconds is several times the 420 ms delay, so a held button must stop the hiding and not
  // merely put it off a little.
  for (uint64_t t = 0; t < 2000; t += 100) {
    in.now = t;
    EXPECT_EQ(shelf_reveal_step(held, in), ShelfRevealAction::kNone);
  }
  ShelfRevealMachine pinned;
  in = shown(0);
  in.pinned = true;
  for (uint64_t t = 0; t < 2000; t += 100) {
    in.now = t;
    EXPECT_EQ(shelf_reveal_step(pinned, in), ShelfRevealAction::kNone);
  }
}

TEST(ShelfReveal, ANewAutoRevealHoldsAtLeast3Point5Seconds) {
  ShelfRevealMachine m;
  auto in = shown(0);
  in.reveal_hold = true;
  EXPECT_EQ(shelf_reveal_step(m, in), ShelfRevealAction::kNone);
  // The signal is present in the first step only, and the machine must remember it: the hold lasts
  // until 3500 although the 420 ms are long over.
  in.reveal_hold = false;
  in.now = 3499;
  EXPECT_EQ(shelf_reveal_step(m, in), ShelfRevealAction::kNone);
  in.now = 3500;
  EXPECT_EQ(shelf_reveal_step(m, in), ShelfRevealAction::kHide);
}

TEST(ShelfReveal, BusyHidesAnAutoRevealedShelfAndRevealsNothing) {
  ShelfRevealMachine m;
  auto in = shown(0);
  in.busy = true;
  // Busy hides in the very first step, without the 420 ms delay.
  EXPECT_EQ(shelf_reveal_step(m, in), ShelfRevealAction::kHide);
  auto closed = reveal_input(1000);
  closed.busy = true;
  // The cursor stays in the zone for nearly a second, well past the 180 ms arming time.
  for (uint64_t t = 1000; t < 2000; t += 50) {
    closed.now = t;
    EXPECT_EQ(shelf_reveal_step(m, closed), ShelfRevealAction::kNone);
  }
}

TEST(ShelfZones, RevealAtTheMiddleOfTheTopEdgeAndKeepAroundTheShelf) {
  const ShelfMonitor m{{0, 0, 1000, 800}, 0, 1.0};
  // Without a panel the zone begins at 240 across and reaches 8 px down, both inclusive.
  EXPECT_TRUE(shelf_in_reveal_zone(m, {240, 8}, false));
  EXPECT_FALSE(shelf_in_reveal_zone(m, {239, 0}, false));
  EXPECT_FALSE(shelf_in_reveal_zone(m, {500, 9}, false));
  EXPECT_TRUE(shelf_in_reveal_zone(m, {500, 12}, true)) << "dragging reaches 12 px down";
  const ShelfMonitor panel{{0, 0, 1000, 800}, 30, 1.0};
  EXPECT_TRUE(shelf_in_reveal_zone(panel, {500, 34}, false)) << "a top panel: just below it";
  // The middle third of 1000 px begins at about 333, so 300 is outside it although the height
  // fits.
  EXPECT_FALSE(shelf_in_reveal_zone(panel, {300, 34}, false)) << "only the middle third";
  const auto shelf = std::optional(kShelf);
  // The keep zone adds 48 px at the side (100 - 48 = 52) and 36 px below (200 + 36 = 236), limits
  // included.
  EXPECT_TRUE(shelf_in_keep_zone(m, {52, 100}, shelf, false));
  EXPECT_FALSE(shelf_in_keep_zone(m, {51, 100}, shelf, false));
  EXPECT_TRUE(shelf_in_keep_zone(m, {200, 236}, shelf, false));
  EXPECT_FALSE(shelf_in_keep_zone(m, {200, 237}, shelf, false));
  // With no shelf rectangle known, a fixed depth stands in for it: 272 still counts and 273 does
  // not.
  EXPECT_TRUE(shelf_in_keep_zone(m, {500, 272}, std::nullopt, false));
  EXPECT_FALSE(shelf_in_keep_zone(m, {500, 273}, std::nullopt, false));
  EXPECT_TRUE(shelf_in_keep_zone(m, {500, 620}, std::nullopt, true)) << "with the popover open";
}

}  // namespace
}  // namespace pawvella
