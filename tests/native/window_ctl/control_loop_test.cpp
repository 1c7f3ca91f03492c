// Rounds of the window-control loop on a fake window world with a virtual clock.
#include "window_ctl/control_loop.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fake_host.h"
#include "window_ctl/window_ctl_cmds.h"

namespace pawvella {
namespace {

using namespace testing_support;
using std::chrono::milliseconds;

// The pet at (1000, 600), 420 x 330; its default hit rectangle spans x 1059..1361, y 640..903.
constexpr ScreenPoint kCentre{1210, 765};
// Inside the window, but 5 px from its left and top edges, while the hit rectangle starts 59 and
// 40 px in.
constexpr ScreenPoint kTopLeftCorner{1005, 605};
constexpr ScreenPoint kMargin{960, 765};     // 40 px left of the window: near
constexpr ScreenPoint kFarAway{100, 100};

// Joins the loop under test to the fake world. A test moves the pointer or edits state, runs
// rounds for some virtual time, then reads the applied flag, the calls the world recorded and the
// events sent. Nothing here waits in real time, and rounds run on the test's own thread.
struct Loop : PetWorld {
  WindowControlLoop loop{ctl, windows};
  milliseconds last{0};

  // Only moves the fake pointer; the loop learns of it in its next round.
  void point(ScreenPoint p) { world->move_pointer(p.x, p.y); }
  // Rounds until `ms` of virtual time have passed; the clock moves by each round's sleep.
  void run(int ms) {
    const auto until = host->clock_.now() + milliseconds(ms);
    // Whole rounds only, so time can overshoot: run(1) still does one round and moves the clock by
    // its full sleep, and run(40) with 12 ms rounds does four and ends at 48. The tests count on
    // this when they aim between two rounds.
    while (host->clock_.now() < until) {
      last = loop.round();
      host->clock_.advance(last);
      host->drain_main();
    }
  }
  bool click_through() const { return state->click_through_applied.load(); }
  // Payloads in the order they were sent, so the last one is the current button state. Taking
  // back() needs at least one to have been sent.
  std::vector<std::string> lock_ui() const { return host->payloads("passthrough-lock-ui"); }
};

TEST(WindowControlLoop, DefaultHitRectTakesTheCentreAndLetsTheCornerThrough) {
  Loop t;
  t.point(kTopLeftCorner);
  t.run(40);
  EXPECT_TRUE(t.click_through());
  EXPECT_EQ(t.world->calls().back(), "input_region 7 59,40,362,304") << "only the hit rectangle takes the pointer";
  t.point(kCentre);
  // One round is enough, and the whole window becomes interactive rather than just the hit
  // rectangle.
  t.run(12);
  EXPECT_FALSE(t.click_through());
  EXPECT_EQ(t.world->calls().back(), "click_through 7 off");
}

// While the pet lets clicks through, its input region follows what it would catch.
TEST(WindowControlLoop, TheClickThroughRegionFollowsTheHitRectsTheSizeTheLockAndPassthrough) {
  Loop t;
  t.point(kFarAway);
  t.run(40);
  // The last request for the pet's input region.
  const auto region = [&] {
    const auto calls = t.world->calls();
    const auto it = std::find_if(calls.rbegin(), calls.rend(), [](const std::string& c) {
      // rfind with position 0 looks only at the start of the string, so this is a prefix test.
      return c.rfind("input_region 7", 0) == 0 || c.rfind("click_through 7", 0) == 0;
    });
    return it == calls.rend() ? std::string() : *it;
  };
  ASSERT_EQ(region(), "input_region 7 59,40,362,304");
  update_hit_rects(*t.state, {{0.5, 0.5, 0.25, 0.25}, {0, 0, 0.1, 0.1}});
  t.run(40);
  // Pixels inside the window, in list order: 0.5 to 0.75 of 420 is 210 to 315, so 316 is the
  // exclusive right edge; 0.75 of 330 is 247.5, whose last whole pixel 247 gives 248.
  EXPECT_EQ(region(), "input_region 7 210,165,316,248 0,0,43,34") << "new hit rectangles";
  // A larger pet (the scale command remembers the new size), and one moved by a drag: the same fractions.
  t.state->pet_window_rect.set(WindowRectRecord{1000, 600, 840, 660, 1});
  t.run(40);
  EXPECT_EQ(region(), "input_region 7 420,330,631,496 0,0,85,67") << "scaled";
  // Cleared so that an empty list after the move proves that no request was sent. Regions are
  // relative to the window, so a new position alone changes nothing in them.
  t.world->clear_calls();
  t.state->pet_window_rect.set(WindowRectRecord{300, 200, 840, 660, 1});
  t.run(40);
  EXPECT_TRUE(t.world->calls().empty()) << "moving keeps the window's own region";
  t.state->pet_window_rect.set(WindowRectRecord{1000, 600, 420, 330, 1});
  // The resting and the expanded button. The second gives the 252..379 by 33..67 expected below,
  // even though the cursor never hovers it.
  t.state->lock_button_rects.set({HitRect{0.8, 0.1, 0.1, 0.1}, HitRect{0.6, 0.1, 0.3, 0.1}});
  set_lock_click_through(t.ctl, t.windows, true);
  t.run(40);
  EXPECT_EQ(region(), "click_through 7 on") << "locked: nothing while the button is hidden";
  t.point({1250, 800});  // on a hit rectangle, off the button: the button shows after 220 ms
  t.run(300);
  ASSERT_EQ(t.lock_ui().back(), R"({"visible":true,"btnHovered":false,"locked":true})");
  EXPECT_EQ(region(), "input_region 7 252,33,379,67") << "the locked button, drawn expanded";
  // The flag stays set while the button takes the pointer through the region, since the pet as a
  // whole still lets clicks through.
  EXPECT_TRUE(t.click_through());
  t.point(kFarAway);
  // Long enough for the 450 ms linger, after which the region has to shrink from the button to
  // nothing.
  t.run(600);
  EXPECT_EQ(region(), "click_through 7 on") << "the button gone";
  set_lock_click_through(t.ctl, t.windows, false);
  t.run(40);
  EXPECT_EQ(region(), "input_region 7 210,165,316,248 0,0,43,34");
  // A foreground full-screen window over the whole area puts passthrough in force, which must
  // override the hit rectangles and leave no input region behind.
  t.add_other(50, {0, 0, 1920, 1080});
  t.world->edit(50, [](WindowFacts& f) { f.fullscreen = true; });
  t.world->set_foreground(50);
  t.run(600);
  ASSERT_TRUE(t.state->passthrough_in_force());
  EXPECT_TRUE(t.click_through());
  EXPECT_TRUE(t.world->facts(kPetWindow)->input_transparent) << "passthrough: nothing of the pet";
}

TEST(WindowControlLoop, AnEmptyHitListMakesTheWholePetClickThrough) {
  Loop t;
  // An empty list is taken literally and does not bring back the default rectangle, which would
  // have caught the centre.
  update_hit_rects(*t.state, {});
  t.point(kCentre);
  t.run(40);
  EXPECT_TRUE(t.click_through());
}

TEST(WindowControlLoop, TheMarginPollsFastSoTheRectTakesTheCursorWithinOneRound) {
  Loop t;
  t.point(kFarAway);
  t.run(40);
  EXPECT_EQ(t.last, milliseconds(40));
  t.point(kMargin);
  // Exactly one round: the sleep it returns must already be the short one, or the pointer could
  // reach the rectangle during a 40 ms sleep.
  t.run(1);
  EXPECT_EQ(t.last, milliseconds(12)) << "the margin counts as near";
  t.point(kCentre);
  t.run(12);
  EXPECT_FALSE(t.click_through());
}

TEST(WindowControlLoop, ALostMouseUpIsForgottenAfter80Ms) {
  Loop t;
  t.point(kCentre);
  // Set directly in the state, so no release command will follow; the loop has to find out from
  // the world's real button state.
  t.state->pointer_pressed.store(true);
  t.world->set_buttons(true);
  t.run(200);
  EXPECT_TRUE(t.state->pointer_pressed.load()) << "the button is really down";
  t.world->set_buttons(false);
  t.run(72);  // rounds at 0 .. 60 ms after the button went up
  EXPECT_TRUE(t.state->pointer_pressed.load());
  t.run(24);  // and at 72, 84
  EXPECT_FALSE(t.state->pointer_pressed.load());
}

TEST(WindowControlLoop, AfterAReleaseThePetStaysInteractiveNearThePointFor649Ms) {
  // One distance on each side of the 36 px radius. Both points are off the hit rectangle, so only
  // the grace can keep the pet interactive.
  for (const int away : {30, 40}) {
    SCOPED_TRACE(away);
    Loop t;
    t.point({1060, 765});  // just inside the hit rectangle's left edge
    t.run(12);
    // The press has to come first, because a release counts only after one. Both happen at 1060,
    // the point from which the distance is measured.
    set_pointer_pressed(t.ctl, t.windows, true);
    set_pointer_pressed(t.ctl, t.windows, false);
    t.point({1060 - away, 765});  // off the rectangle
    t.run(500);
    EXPECT_EQ(t.click_through(), away > 36) << "the grace holds within 36 px";
    // Takes the total past 700 ms, beyond the grace, so both distances now end click-through and
    // the remembered release is dropped.
    t.run(200);
    EXPECT_TRUE(t.click_through());
    EXPECT_FALSE(t.state->pointer_release.get().has_value());
  }
}

TEST(WindowControlLoop, AReleaseWithoutAPressRecordsNothing) {
  Loop t;
  // No press is in force, so this stray release must not open a grace period around the cursor.
  set_pointer_pressed(t.ctl, t.windows, false);
  EXPECT_FALSE(t.state->pointer_release.get().has_value());
}

TEST(WindowControlLoop, FilesDraggedBesideTheHitRectMakeItInteractiveAndHoverAnother120Ms) {
  Loop t;
  // Works out as 1000 + 58 - 84 = 974, which is 26 px left of the window. That is outside the hit
  // rectangle but within its file-drop widening, so the pet reacts only once a drag is on.
  const ScreenPoint beside{1000 + static_cast<int>(0.14 * 420) - static_cast<int>(0.2 * 420), 765};
  t.point(beside);
  t.run(40);
  ASSERT_TRUE(t.click_through());
  t.state->file_drag_hover.store(true);
  // A drag needs a held button. Once it is up, the hover flag lives on only for the 120 ms checked
  // below.
  t.world->set_buttons(true);
  t.run(12);
  EXPECT_FALSE(t.click_through());
  t.world->set_buttons(false);
  // Nine rounds of 12 ms, the last at 96 ms after the button went up. The next two fall at 108 and
  // 120, and the one at 120 clears the flag.
  t.run(108);
  EXPECT_TRUE(t.state->file_drag_hover.load()) << "still hovering within 120 ms";
  t.run(24);
  EXPECT_FALSE(t.state->file_drag_hover.load());
}

TEST(WindowControlLoop, LockedPetShowsItsButtonAfter220MsAndTakesClicksOnlyOnIt) {
  Loop t;
  // Covers about x 1189..1231 and y 749..781 on screen, so the centre is on it and (1100, 700) is
  // not. No expanded rectangle is given.
  t.state->lock_button_rects.set({HitRect{0.45, 0.45, 0.1, 0.1}, std::nullopt});
  t.point(kFarAway);
  set_lock_click_through(t.ctl, t.windows, true);
  t.run(40);
  // Drops what locking itself sent, so that the checks below see only events caused by the hover.
  t.host->clear_emitted();
  t.point({1100, 700});  // inside the hit rectangle, off the button
  // Rounds at 0 to 192 ms, all short of 220. The next 36 ms add rounds at 204, 216 and 228, and
  // the last of them shows the button.
  t.run(200);
  EXPECT_TRUE(t.click_through());
  EXPECT_TRUE(t.lock_ui().empty());
  t.run(36);
  ASSERT_EQ(t.lock_ui(), (std::vector<std::string>{R"({"visible":true,"btnHovered":false,"locked":true})"}));
  t.point({1210, 765});  // on the button
  t.run(24);
  EXPECT_EQ(t.lock_ui().back(), R"({"visible":true,"btnHovered":true,"locked":true})");
  EXPECT_FALSE(t.click_through());
  t.point(kFarAway);
  // The 450 ms linger is still running here; the 40 ms that follow carry it over the limit.
  t.run(440);
  EXPECT_EQ(t.lock_ui().back(), R"({"visible":true,"btnHovered":false,"locked":true})");
  t.run(40);
  EXPECT_EQ(t.lock_ui().back(), R"({"visible":false,"btnHovered":false,"locked":true})");
  EXPECT_TRUE(t.click_through());
}

TEST(WindowControlLoop, UnlockedButtonNeeds450Ms) {
  Loop t;
  t.point(kCentre);
  // Rounds at 0 to 432 ms. The next two come at 444 and 456, and only the second is past 450.
  t.run(444);
  EXPECT_TRUE(t.lock_ui().empty());
  t.run(24);
  EXPECT_EQ(t.lock_ui().back(), R"({"visible":true,"btnHovered":false,"locked":false})");
}

TEST(WindowControlLoop, ACoveringWindowFreezesTheStateWhenNotOnTop) {
  Loop t;
  // Off, so that another window may cover the pet. The window added below lies over the centre but
  // not over the corner.
  t.state->always_on_top.store(false);
  t.point(kTopLeftCorner);
  t.run(40);
  ASSERT_TRUE(t.click_through());
  t.add_other(40, {1100, 700, 1400, 900});
  t.world->set_foreground(40);
  t.point(kCentre);
  t.run(200);
  EXPECT_TRUE(t.click_through()) << "the covered point does not count as over the pet";
  // Same cursor and same window in front, but with the pet on top the covering no longer counts,
  // and the next round makes it interactive.
  t.state->always_on_top.store(true);
  t.run(12);
  EXPECT_FALSE(t.click_through());
}

TEST(WindowControlLoop, PassthroughKeepsThePetClickThroughAndSkipsTheProbe) {
  Loop t;
  t.add_other(50, {0, 0, 1920, 1080});
  t.world->edit(50, [](WindowFacts& f) { f.fullscreen = true; });
  t.world->set_foreground(50);
  t.point(kCentre);
  t.run(600);  // the keeper raised the pet above the game; the second check sees it uncovered
  EXPECT_TRUE(t.click_through());
  // The slow sleep, although the cursor sits on the hit rectangle: in passthrough its position
  // changes nothing.
  EXPECT_EQ(t.last, milliseconds(40));
  EXPECT_EQ(t.host->payloads("game-passthrough-changed"), (std::vector<std::string>{"true"}));
  t.world->remove(50);
  t.world->set_foreground(kNoWindow);
  t.run(500);
  // One event per change and not one per round.
  EXPECT_EQ(t.host->payloads("game-passthrough-changed"), (std::vector<std::string>{"true", "false"}));
  EXPECT_FALSE(t.click_through());
}

TEST(WindowControlLoop, AnUnseenPetKeepsOnlyTheTimedChecksAndTheShelf) {
  Loop t;
  // Switched off because the reveal is a reason of its own to read the cursor, which would hide
  // what is counted here.
  t.state->top_edge_reveal.store(false);
  t.point(kMargin);
  t.run(12);
  EXPECT_EQ(t.last, milliseconds(12));
  t.world->edit(kPetWindow, [](WindowFacts& f) { f.viewable = false; });
  t.run(40);
  // The count is taken after a first stretch with the window hidden, so the loop has noticed it
  // and further reads can be held to zero.
  int reads = t.world->pointer_reads();
  t.run(1000);
  EXPECT_EQ(t.last, milliseconds(100)) << "the cursor near a hidden pet is no reason to poll";
  EXPECT_EQ(t.world->pointer_reads(), reads);
  EXPECT_TRUE(t.state->pet_out_of_sight.load()) << "told to global input";
  t.state->top_edge_reveal.store(true);
  t.run(1000);
  EXPECT_EQ(t.last, milliseconds(100));
  // At 100 ms a round, 1000 ms give about ten reads; asking for nine leaves room for one round in
  // which the change is not yet seen.
  EXPECT_GE(t.world->pointer_reads(), reads + 9) << "the top-edge reveal still watches the cursor";
  t.state->shelf_open.store(true);
  t.run(100);
  EXPECT_EQ(t.last, milliseconds(40)) << "the open shelf follows the cursor as before";
  t.state->shelf_open.store(false);
  t.world->edit(kPetWindow, [](WindowFacts& f) { f.viewable = true; });
  t.run(100);
  EXPECT_EQ(t.last, milliseconds(12)) << "shown again: the margin polls fast at once";
  EXPECT_FALSE(t.state->pet_out_of_sight.load());
}

TEST(WindowControlLoop, APetCoveredInPassthroughIsMadeClickThroughThenLeftAlone) {
  Loop t;
  t.state->always_on_top.store(false);  // no re-stacking: the game stays above the pet
  t.add_other(50, {0, 0, 1920, 1080});
  t.world->edit(50, [](WindowFacts& f) { f.fullscreen = true; });
  t.world->set_foreground(50);
  t.point(kCentre);
  // The loop must first make the pet click-through and only then fall back to the 100 ms sleep, or
  // a hidden pet would keep taking the pointer.
  t.run(300);
  EXPECT_TRUE(t.click_through());
  EXPECT_EQ(t.last, milliseconds(100));
  EXPECT_TRUE(t.state->pet_out_of_sight.load());
  const int reads = t.world->pointer_reads();
  t.run(1000);
  EXPECT_EQ(t.world->pointer_reads(), reads) << "no top-edge reveal in passthrough";
  t.world->remove(50);
  t.world->set_foreground(kNoWindow);
  t.run(600);
  EXPECT_EQ(t.host->payloads("game-passthrough-changed"), (std::vector<std::string>{"true", "false"}));
  EXPECT_FALSE(t.click_through()) << "the cursor on the pet takes it again";
  EXPECT_EQ(t.last, milliseconds(12));
  EXPECT_FALSE(t.state->pet_out_of_sight.load());
}

TEST(WindowControlLoop, WithoutThePetWindowTheRoundSleeps40MsAndChangesNothing) {
  Loop t;
  // The pet can no longer be found by its label. The cursor is on the corner, which would
  // otherwise have switched click-through on.
  t.host->remove_shell_window(kPetLabel);
  t.point(kTopLeftCorner);
  t.run(400);
  EXPECT_FALSE(t.click_through());
  EXPECT_TRUE(t.world->calls().empty());
}

TEST(WindowControlLoop, ANewNativeWindowIsShapedAgain) {
  Loop t;
  t.point(kTopLeftCorner);
  t.run(40);
  ASSERT_TRUE(t.click_through());
  FakeWindow again;
  again.id = 8;
  again.facts = *t.world->facts(kPetWindow);
  // A fresh window takes input everywhere, whatever was applied to the old one.
  again.facts.input_transparent = false;
  t.world->add(again);
  // Points the pet's label at window 8. The wanted region is the same as before, so the loop must
  // notice the new id and not skip the request as already applied.
  t.host->add_shell_window(kPetLabel, 8);
  t.world->clear_calls();
  t.run(40);
  EXPECT_EQ(t.world->calls(), (std::vector<std::string>{"input_region 8 59,40,362,304"}));
}

TEST(WindowControlLoop, StartsOnItsOwnThreadAndReportsWhenItCannot) {
  Loop t;
  ASSERT_TRUE(start_window_control_loop(t.ctl));
  // The fake host keeps the thread body instead of running it, so the name can be checked without
  // a live loop.
  const auto spawned = t.host->take_spawned();
  ASSERT_EQ(spawned.size(), 1u);
  EXPECT_EQ(spawned[0].first, "pet-window-loop");
  t.host->spawn_fails = true;
  EXPECT_FALSE(start_window_control_loop(t.ctl)) << "the start fails with it";
}

TEST(PetWindowCommands, APressMakesAClickThroughPetInteractiveUnlessLockedOrPassingThrough) {
  struct Row {
    const char* name;
    bool locked;
    bool passthrough;
    bool interactive;
  };
  const Row rows[] = {
      {"plain", false, false, true},
      {"locked", true, false, false},
      {"passthrough in force", false, true, false},
  };
  for (const Row& row : rows) {
    Loop t;
    t.point(kTopLeftCorner);
    t.run(40);
    ASSERT_TRUE(t.click_through());
    // Both flags are set after the window became click-through and no round follows, so the
    // outcome below comes from the press alone.
    t.state->lock_click_through.store(row.locked);
    t.state->game_passthrough.store(row.passthrough);
    // A leftover from an earlier release. The press clears it in every row, including those where
    // the pet stays click-through.
    t.state->pointer_release.set(PointerRelease{1, 2, 3});
    set_pointer_pressed(t.ctl, t.windows, true);
    EXPECT_EQ(t.click_through(), !row.interactive) << row.name;
    EXPECT_FALSE(t.state->pointer_release.get().has_value()) << row.name;
  }
}

TEST(PetWindowCommands, LockingTwiceRefreshesTheTrayOnceAndUnlockingSendsTheButtonState) {
  Loop t;
  set_lock_click_through(t.ctl, t.windows, true);
  set_lock_click_through(t.ctl, t.windows, true);
  const auto refreshes = [&] {
    // Counts logged tray refreshes. The second lock changes nothing and must not add one, while
    // the unlock does.
    const auto log = t.host->log();
    return std::count(log.begin(), log.end(), "refresh_tray");
  };
  EXPECT_EQ(refreshes(), 1);
  EXPECT_TRUE(t.state->lock_ui_dirty.load());
  set_lock_click_through(t.ctl, t.windows, false);
  EXPECT_EQ(refreshes(), 2);
  // No round has run since the unlock, so the command itself sends this state.
  EXPECT_EQ(t.lock_ui().back(), R"({"visible":false,"btnHovered":false,"locked":false})");
}

TEST(PetFileDrag, NormalisesByTheRememberedRectangle) {
  WindowCtlState state;
  EXPECT_FALSE(handle_pet_file_drag(state, 10, 10).has_value()) << "no rectangle yet";
  state.pet_window_rect.set(WindowRectRecord{0, 0, 420, 330, 1});
  const auto far_left = handle_pet_file_drag(state, -50, 165);
  ASSERT_TRUE(far_left);
  EXPECT_EQ(far_left->nx, 0);
  EXPECT_TRUE(far_left->in_hit) << "0.14 - 0.28 < 0";
  // Near the top edge: 10 / 330 is about 0.03, above the hit rectangle's 0.12 but inside it once
  // it is widened by a tenth to 0.02.
  const auto hit = handle_pet_file_drag(state, 210, 10);
  ASSERT_TRUE(hit);
  EXPECT_TRUE(hit->in_hit);
  // A coordinate that is not a number gives no result at all, rather than a clamped position.
  EXPECT_FALSE(handle_pet_file_drag(state, std::nan(""), 5).has_value());
}

}  // namespace
}  // namespace pawvella
