// Pet rescue in its three modes, escalation and the minigame hand-over.
#include "window_ctl/rescue.h"

#include <gtest/gtest.h>

#include "fake_host.h"
#include "tray/minigame_flags.h"
#include "window_ctl/pet_presence.h"

namespace pawvella {
namespace {

using namespace testing_support;
using std::chrono::milliseconds;

// Runs the pet rescue and the minigame hand-over against the fake host and checks where the pet
// ends up, which events go out and whether a rebuild was asked for. A rescue is queued, so the
// rescue() helper drains the main thread before a test looks at the result. Repeats are judged by
// a recorded time and minigames by open flags, and both are process-wide. The constructor
// therefore resets them, and tests move the fake clock forward instead of waiting.
struct Rescue : PetWorld {
  Rescue() {
    // A time left by an earlier test could make the first rescue here look like a repeat and turn
    // it into a rebuild.
    rescue_time().store(0);
    MinigameOpenFlags& open = minigame_open_flags();
    open.fishing.store(false);
    open.restaurant.store(false);
    open.rhythm.store(false);
    pet_hidden_flag().store(false);
    pet_away_flag().store(false);
  }
  // A test may end with fishing still open, which would steer later tests towards that window
  // instead of the pet.
  ~Rescue() { minigame_open_flags().fishing.store(false); }
  void rescue(RescueMode mode) {
    rescue_pet_window(ctl, mode);
    host->drain_main();
  }
  std::vector<std::string> rescues() const { return host->payloads("pet-rescue"); }
  // Needs the pet window to be in the world with a known rectangle; neither is checked.
  IntPoint at() const { return {world->facts(kPetWindow)->rect->left, world->facts(kPetWindow)->rect->top}; }
};

TEST(PetRescue, ResetMovesToTheDefaultCornerAndAnnouncesIt) {
  Rescue t;
  // The counter runs on through the whole process, so the expected number is taken relative to its
  // present value.
  const uint64_t seq = rescue_counter().load() + 1;
  reset_pet_position(t.ctl);
  EXPECT_TRUE(t.rescues().empty()) << "only queued";
  t.host->drain_main();
  // The corner leaves 24 px to the right and below: x is 1920 - 420 - 24 = 1476 and y is 1080 -
  // 330 - 24 = 726.
  EXPECT_EQ(t.at(), (IntPoint{1920 - 420 - 24, 1080 - 330 - 24}));
  EXPECT_EQ(t.rescues(), (std::vector<std::string>{R"({"forceReset":true,"reason":"reset_pet_position","seq":)" +
                                                    std::to_string(seq) + "}"}));
  const auto log = t.host->log();
  EXPECT_NE(std::find(log.begin(), log.end(), "surface_recovery reset_pet_position"), log.end());
  EXPECT_EQ(t.host->saves.back().x, 1920 - 420 - 24);
}

TEST(PetRescue, FindLeavesAnOnScreenPetInPlaceButBringsAnOffScreenOneBack) {
  Rescue t;
  t.rescue(RescueMode::kRescue);
  EXPECT_EQ(t.at(), (IntPoint{1000, 600}));
  EXPECT_NE(t.rescues().back().find(R"("reason":"rescue_pet_window")"), std::string::npos);
  EXPECT_NE(std::find(t.world->calls().begin(), t.world->calls().end(), "restack 7 above 0"), t.world->calls().end());
  Rescue off;
  // The left edge at 5000 lies far beyond the 1920 px monitor, so no part of the pet is visible.
  off.world->edit(kPetWindow, [](WindowFacts& f) { f.rect = ScreenRect{5000, 600, 5420, 930}; });
  off.rescue(RescueMode::kActivate);
  EXPECT_EQ(off.at(), (IntPoint{1920 - 420 - 24, 1080 - 330 - 24}));
  // The pet has been moved to the corner, yet forceReset stays false; it is true for the explicit
  // reset.
  EXPECT_NE(off.rescues().back().find(R"("forceReset":false,"reason":"activate_pet_window")"), std::string::npos);
}

TEST(PetRescue, ARepeatedFindBetween1200MsAnd15SRebuildsThePet) {
  struct Row {
    int after_ms;
    bool rebuilds;
  };
  // Both ends of the window count: 1200 and 15000 rebuild, while 1000 is too soon and 20000 too
  // late to be taken for a repeat.
  for (const Row& row : {Row{1000, false}, Row{1200, true}, Row{5000, true}, Row{15000, true}, Row{20000, false}}) {
    SCOPED_TRACE(row.after_ms);
    Rescue t;
    t.rescue(RescueMode::kRescue);
    t.host->clock_.advance(milliseconds(row.after_ms));
    // What the first rescue logged and sent is dropped, so the checks below see the second one
    // alone.
    t.host->clear_log();
    t.host->clear_emitted();
    t.rescue(RescueMode::kRescue);
    const auto log = t.host->log();
    const bool rebuilt = std::find(log.begin(), log.end(), "rebuild rescue_pet_window_escalated flush") != log.end();
    EXPECT_EQ(rebuilt, row.rebuilds);
    EXPECT_EQ(t.rescues().empty(), row.rebuilds) << "an accepted rebuild sends no rescue event";
    if (row.rebuilds) {
      // An accepted rebuild forgets the time, so the next find is not measured against the one
      // that led here.
      EXPECT_EQ(rescue_time().load(), 0u);
    }
  }
}

TEST(PetRescue, ARefusedRebuildIsAnOrdinaryRescue) {
  Rescue t;
  t.host->rebuild_accepts = false;
  t.rescue(RescueMode::kRescue);
  const uint64_t recorded = rescue_time().load();
  t.host->clock_.advance(milliseconds(5000));
  t.rescue(RescueMode::kRescue);
  EXPECT_EQ(t.rescues().size(), 2u);
  // The second find came 5 s later and did not overwrite the time of the first.
  EXPECT_EQ(rescue_time().load(), recorded) << "the time is kept";
}

TEST(PetRescue, AMissingPetIsRebuiltUnlessARebuildIsUnderWay) {
  Rescue t;
  t.host->remove_shell_window(kPetLabel);
  t.rescue(RescueMode::kRescue);
  EXPECT_EQ(t.host->log(), (std::vector<std::string>{"rebuild rescue_missing_pet"}));
  Rescue busy;
  busy.host->remove_shell_window(kPetLabel);
  // With a rebuild already pending nothing is logged at all, so a second one is not asked for.
  busy.host->rebuild_pending = true;
  busy.rescue(RescueMode::kRescue);
  EXPECT_TRUE(busy.host->log().empty());
}

TEST(PetRescue, WithFishingOpenTheFishingWindowComesForwardAndThePetStaysAway) {
  Rescue t;
  t.add_other(30, {0, 0, 800, 600}, 1000);
  t.host->add_shell_window("fishing", 30);
  minigame_open_flags().fishing.store(true);
  hide_pet_for_minigame(t.ctl);
  t.host->drain_main();
  EXPECT_TRUE(pet_away_flag().load());
  t.rescue(RescueMode::kRescue);
  const auto log = t.host->log();
  EXPECT_NE(std::find(log.begin(), log.end(), "focus fishing"), log.end());
  // The rescue leaves the hidden flag set. Clearing it would bring the pet back while the minigame
  // is still in use.
  EXPECT_TRUE(pet_hidden_flag().load());
  EXPECT_TRUE(t.rescues().empty());
}

TEST(PetRescue, ADockedPetIsUndockedWithoutMoving) {
  Rescue t;
  t.state->dock.with([](DockRecord& d) { d.edge = PetDockEdge::kTop; });
  t.rescue(RescueMode::kRescue);
  EXPECT_EQ(t.host->payloads("pet-dock-changed"), (std::vector<std::string>{R"({"docked":false,"edge":null})"}));
  // The pet is on screen, so only the dock record changes and its position is kept.
  EXPECT_EQ(t.at(), (IntPoint{1000, 600}));
}

TEST(MinigameHandOver, ClosingTheLastMinigameShowsThePetAndAsksForItsState) {
  Rescue t;
  MinigameOpenFlags& open = minigame_open_flags();
  open.fishing.store(true);
  open.rhythm.store(true);
  hide_pet_for_minigame(t.ctl);
  t.host->drain_main();
  EXPECT_FALSE(t.world->facts(kPetWindow)->viewable);
  open.fishing.store(false);
  // The closing minigame's flag is cleared before this call, which goes by the flags that are
  // still set. With rhythm open it leaves the pet hidden.
  restore_after_minigame(t.ctl);
  EXPECT_TRUE(t.host->payloads("pet-action").empty()) << "rhythm is still open";
  open.rhythm.store(false);
  restore_after_minigame(t.ctl);
  t.host->drain_main();
  EXPECT_TRUE(t.world->facts(kPetWindow)->viewable);
  EXPECT_FALSE(pet_away_flag().load());
  // The page is asked for its state once, although the hand-over was called twice.
  EXPECT_EQ(t.host->payloads("pet-action"), (std::vector<std::string>{R"({"action":"request_state"})"}));
}

}  // namespace
}  // namespace pawvella
