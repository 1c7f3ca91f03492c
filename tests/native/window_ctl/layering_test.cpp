// The top-most keeper, show-desktop restore, always-on-top off and the sticky-note layer.
#include "window_ctl/layering/layering.h"

#include <gtest/gtest.h>

#include "fake_host.h"
#include "tray/minigame_flags.h"

namespace pawvella {
namespace {

using namespace testing_support;

// Steps the top-most keeper and the layering sync by hand with chosen timestamps over a fake
// window world, then compares the call strings that world recorded. The keeper tests put the
// windows into a state, step once or in a loop, and count exact calls such as "restack 7 above 0",
// where 7 is the pet, so timing is checked without sleeping. Work queued for the main thread takes
// effect at drain_main. Flags reached through global functions outlive the fixture, so a test that
// sets one clears it again.
struct Keeper : PetWorld {
  TopmostKeeper::Options options;
  int elevated_reports = 0;
  // Declared last and so destroyed first, while the options and the counter that the callback
  // writes to still exist.
  std::unique_ptr<TopmostKeeper> keeper;
  explicit Keeper(bool detect_elevated = false) {
    // The callback captures this, so a Keeper must stay where it was built.
    if (detect_elevated) options.report_elevated = [this] { ++elevated_reports; };
    keeper = std::make_unique<TopmostKeeper>(ctl, windows, 0, options);
  }
  // Keeper steps every 40 ms from `from` to `to`.
  void run(uint64_t from, uint64_t to) {
    // The end is not stepped: run(0, 1000) makes its last step at 960.
    for (uint64_t t = from; t < to; t += 40) keeper->step(t, false);
  }
  // Whole strings are compared, so "restack 7 below 60" does not add to the count of "restack 7
  // above 0".
  size_t count(const std::string& call) const {
    const auto calls = world->calls();
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
  }
};

TEST(TopmostKeeper, ShowDesktopIsUndoneWithoutFocusAndTheSurfaceRecovered) {
  Keeper t;
  t.world->edit(kPetWindow, [](WindowFacts& f) { f.minimised = true, f.viewable = false; });
  t.keeper->step(0, false);
  EXPECT_EQ(t.count("restore 7"), 1u);
  t.host->drain_main();
  EXPECT_EQ(t.host->log(), (std::vector<std::string>{"surface_recovery win_d_restore"}));
  EXPECT_EQ(t.count("restack 7 above 0"), 1u) << "re-layered";
  t.world->edit(kPetWindow, [](WindowFacts& f) { f.minimised = true, f.viewable = false; });
  // The pet is minimised again here, so the interval alone holds the second restore back: 200 ms
  // after the one at 0 is too early, 220 ms is enough.
  t.keeper->step(200, false);
  EXPECT_EQ(t.count("restore 7"), 1u) << "at most every 220 ms";
  t.keeper->step(220, false);
  EXPECT_EQ(t.count("restore 7"), 2u);
}

TEST(TopmostKeeper, AMinigameWindowIsRestoredInsteadOfThePet) {
  Keeper t;
  t.add_other(30, {0, 0, 800, 600}, 1000);
  t.world->edit(30, [](WindowFacts& f) { f.minimised = true; });
  t.host->add_shell_window("fishing", 30);
  // This flag is process-wide. It is cleared straight after the step, or later tests in the same
  // process would still find a minigame open.
  minigame_open_flags().fishing.store(true);
  t.world->edit(kPetWindow, [](WindowFacts& f) { f.minimised = true; });
  t.keeper->step(0, false);
  minigame_open_flags().fishing.store(false);
  EXPECT_EQ(t.count("restore 30"), 1u);
  EXPECT_EQ(t.count("restore 7"), 0u);
  EXPECT_EQ(t.host->log(), (std::vector<std::string>{"surface_recovery win_d_restore"}));
}

TEST(TopmostKeeper, WithAlwaysOnTopOffItLeavesThePetAlone) {
  Keeper t;
  t.state->always_on_top.store(false);
  // Minimised and no longer above are the two states that would otherwise call for a restore or a
  // re-assert. The run lasts 3 s so that the slower 2 s check falls inside it too.
  t.world->edit(kPetWindow, [](WindowFacts& f) { f.minimised = true, f.above = false; });
  t.run(0, 3000);
  EXPECT_TRUE(t.world->calls().empty());
}

TEST(TopmostKeeper, AWindowThatKeepsWinningGetsThreeReassertsThenQuiet) {
  Keeper t(true);
  t.run(0, 1000);
  EXPECT_TRUE(t.world->calls().empty()) << "a pet on top with nothing over it is left alone";
  // This rectangle encloses the pet's, which is 1000 to 1420 across and 600 to 930 down.
  t.add_other(50, {900, 500, 1500, 1000});
  t.world->set_foreground(50);
  // The other window stays above the pet whatever the keeper does.
  for (uint64_t now = 1000; now < 12000; now += 40) {
    t.world->raise(50);
    t.keeper->step(now, false);
  }
  // At 1000, 1520 and 2040; quiet from 2560, then a re-assert at every other 2 s check (4560, 8560).
  EXPECT_EQ(t.count("restack 7 above 0"), 5u);
  // The gaps of 520 ms come from the 40 ms grid: 500 ms after 1000 is 1500, the step at 1480 is
  // too early and 1520 is the next. Three early re-asserts and the two at 4560 and 8560 make five;
  // the next would fall at 12560, after the loop ends.
  EXPECT_EQ(t.elevated_reports, 1) << "reported once";
}

TEST(TopmostKeeper, OnX11NoElevationIsEverReported) {
  // With false the callback stays unset, so the same losing contest must also run through without
  // one.
  Keeper t(false);
  t.add_other(50, {900, 500, 1500, 1000});
  t.world->set_foreground(50);
  for (uint64_t now = 0; now < 5000; now += 40) {
    t.world->raise(50);
    t.keeper->step(now, false);
  }
  EXPECT_EQ(t.elevated_reports, 0);
}

TEST(TopmostKeeper, AWindowBroughtOverThePetIsAnsweredWithin500Ms) {
  Keeper t;
  t.run(0, 600);
  t.add_other(50, {900, 500, 1500, 1000});
  t.world->set_foreground(50);
  // A single step has to be enough, and a count of one also shows that the quiet run before it
  // restacked nothing.
  t.keeper->step(640, false);
  EXPECT_EQ(t.count("restack 7 above 0"), 1u);
  EXPECT_EQ(t.world->order().back(), kPetWindow);
}

TEST(TopmostKeeper, WithAnOverlayShownThePetGoesDirectlyBeneathIt) {
  Keeper t;
  t.add_other(50, {900, 500, 1500, 1000});
  t.add_other(60, {0, 0, 1920, 1080}, 1000);
  t.world->edit(60, [](WindowFacts& f) { f.above = true, f.input_transparent = true; });
  t.host->add_shell_window("snow-overlay", 60);
  t.world->set_foreground(50);
  t.keeper->step(0, false);
  EXPECT_EQ(t.count("restack 7 below 60"), 1u);
  const auto order = t.world->order();
  // The order runs from bottom to top: the overlay is last and the pet comes just before it, still
  // above window 50.
  EXPECT_EQ(order[order.size() - 2], kPetWindow);
}

TEST(DesktopLayering, TurningAlwaysOnTopOffDropsThePetBelowTheWorkingWindow) {
  struct Row {
    const char* name;
    bool shell;
    bool restacked;
  };
  for (const Row& row : {Row{"an application", false, true}, Row{"a panel", true, false}}) {
    PetWorld t;
    t.add_other(50, {0, 0, 800, 600});
    t.world->edit(50, [&](WindowFacts& f) { f.shell = row.shell; });
    t.world->set_foreground(50);
    // The pet starts above window 50, so ending up below it takes a restack.
    t.world->raise(kPetWindow);
    schedule_pet_layering(t.ctl, false, true);
    t.host->drain_main();
    const auto calls = t.world->calls();
    // The above state is cleared first in both rows; what the shell flag decides is whether a
    // restack below the foreground window follows.
    EXPECT_EQ(calls.front(), "state 7 above off") << row.name;
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "restack 7 below 50") != calls.end(), row.restacked) << row.name;
    EXPECT_FALSE(t.state->always_on_top.load());
  }
}

TEST(LayeringSync, APinnedStickyBelowTheDesktopReturnsAboveItWithin280Ms) {
  PetWorld t;
  FakeWindow sticky;
  sticky.id = 70;
  sticky.facts.viewable = true;
  sticky.facts.rect = ScreenRect{10, 10, 210, 210};
  t.world->add(sticky);
  FakeWindow desktop;
  desktop.id = 80;
  desktop.desktop = true;
  desktop.facts.viewable = true;
  desktop.facts.shell = true;
  t.world->add(desktop);  // above the sticky: it fell below the desktop
  t.host->add_shell_window("sticky-1", 70);
  // Slot 0 goes with the label "sticky-1". The flag is process-wide, so it is cleared right after
  // the one step that needs it set.
  layering_flags().sticky[0].has_note.store(true);
  LayeringSync sync(t.ctl, t.windows, 0);
  sync.step(0);
  layering_flags().sticky[0].has_note.store(false);
  EXPECT_EQ(t.world->calls(), (std::vector<std::string>{"state 70 below on"}));
  sync.step(100);
  EXPECT_EQ(t.world->calls().size(), 1u) << "at most every 280 ms";
}

}  // namespace
}  // namespace pawvella
