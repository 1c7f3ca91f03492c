// Full-screen passthrough and game-safe mode.
#include "window_ctl/passthrough.h"

#include <gtest/gtest.h>

#include "fake_host.h"
#include "window_ctl/webview_suspend.h"

namespace pawvella {
namespace {

using namespace testing_support;

// Checks full-screen passthrough from the bottom up: the rectangle test, the choice of foreground
// window, whole rounds of passthrough_step at given times, and then whether the pet's page is told
// to hide or show. The Passthrough fixture begins with another program's full-screen window in
// front, so the first round starts passthrough unless a test changes something before it. Results
// are read from the shared state, the emitted events and the host's log. Page changes run on the
// main thread, so page() drains that queue before it reads the log.
TEST(RectCoversMonitor, TwoPixelsOfToleranceAndAMinimumMonitor) {
  const ScreenRect monitor{0, 0, 1920, 1080};
  struct Row {
    const char* name;
    ScreenRect window;
    ScreenRect monitor;
    bool covers;
  };
  // The tolerance holds for each edge by itself, and reaching past the monitor is no obstacle. The
  // minimum size is inclusive and applies to width and height separately: 319 x 240 fails although
  // the window matches it exactly, while 320 x 240 passes.
  const Row rows[] = {
      {"exact", {0, 0, 1920, 1080}, monitor, true},
      {"2 px short on every side", {2, 2, 1918, 1078}, monitor, true},
      {"3 px short on the left", {3, 0, 1920, 1080}, monitor, false},
      {"3 px short below", {0, 0, 1920, 1077}, monitor, false},
      {"larger than the monitor", {-10, -10, 1930, 1090}, monitor, true},
      {"monitor under 320 wide", {0, 0, 319, 240}, {0, 0, 319, 240}, false},
      {"monitor under 240 high", {0, 0, 320, 239}, {0, 0, 320, 239}, false},
      {"monitor 320 x 240", {0, 0, 320, 240}, {0, 0, 320, 240}, true},
  };
  for (const Row& row : rows) EXPECT_EQ(rect_covers_monitor(row.window, row.monitor), row.covers) << row.name;
}

struct Passthrough : PetWorld {
  // Carries the time of the last check from round to round, so each fixture needs its own for the
  // first round to be due at once.
  FullscreenCheck check;
  // The initialiser may call add_other because the PetWorld base is complete before any member
  // here is built.
  NativeWindow game = add_other(60, {0, 0, 1920, 1080});
  Passthrough() { world->set_foreground(game); }
  // The result tells whether a check was made in this round, not whether passthrough is on: it is
  // also true in the round that ends passthrough and while game-safe mode is off.
  bool step(uint64_t now) { return passthrough_step(ctl, windows, check, now); }
  std::vector<std::string> events() const { return host->payloads("game-passthrough-changed"); }
};

TEST(FullscreenForeground, OnlyAnotherProgramsNonShellWindowCounts) {
  struct Row {
    const char* name;
    std::function<void(WindowFacts&)> edit;
    bool fullscreen;
  };
  // Covering the monitor and asking for full screen are each enough alone. A shell window, our own
  // process (pid 1000 here) or an unknown one (pid 0) is refused even though it covers the
  // monitor. A right edge at 1917 is 3 px short, one more than the tolerance.
  const Row rows[] = {
      {"covers its monitor", [](WindowFacts&) {}, true},
      {"asks for full screen without covering", [](WindowFacts& f) { f.rect = ScreenRect{100, 100, 500, 500}, f.fullscreen = true; }, true},
      {"leaves 3 px", [](WindowFacts& f) { f.rect = ScreenRect{0, 0, 1917, 1080}; }, false},
      {"a desktop or panel", [](WindowFacts& f) { f.shell = true; }, false},
      {"our own window", [](WindowFacts& f) { f.pid = 1000; }, false},
      {"unknown process", [](WindowFacts& f) { f.pid = 0; }, false},
  };
  for (const Row& row : rows) {
    Passthrough t;
    t.world->edit(t.game, row.edit);
    EXPECT_EQ(foreground_is_fullscreen(t.windows), row.fullscreen) << row.name;
  }
}

TEST(Passthrough, StartsOnTheFirstRoundAndEndsWithASurfaceRecovery) {
  Passthrough t;
  EXPECT_TRUE(t.step(0)) << "the first check is due at once";
  EXPECT_TRUE(t.state->passthrough_in_force());
  EXPECT_EQ(t.events(), (std::vector<std::string>{"true"}));
  t.world->set_foreground(kNoWindow);
  // The interval counts from the check at 0, so passthrough outlasts the game until the round at
  // 500.
  EXPECT_FALSE(t.step(499)) << "not checked again before 500 ms";
  EXPECT_TRUE(t.state->game_passthrough.load());
  EXPECT_TRUE(t.step(500));
  EXPECT_EQ(t.events(), (std::vector<std::string>{"true", "false"}));
  EXPECT_EQ(t.host->log(), (std::vector<std::string>{"surface_recovery fullscreen_exit"}));
}

TEST(Passthrough, StartingItEndsARunningDrag) {
  Passthrough t;
  t.state->dragging.store(true);
  const uint64_t generation = t.state->drag_generation.load();
  t.step(0);
  EXPECT_FALSE(t.state->dragging.load());
  // The generation must move along with the flag, so that work begun under the old number can be
  // told from a later drag. The test asks for a larger number, not for exactly one more.
  EXPECT_GT(t.state->drag_generation.load(), generation);
}

TEST(Passthrough, GameSafeOffNeverStartsItButStillRecovers) {
  Passthrough t;
  // The input flag is optional; null is passed where a test has none to clear.
  set_game_safe_mode(t.ctl, nullptr, false);
  EXPECT_TRUE(t.step(0));
  EXPECT_FALSE(t.state->game_passthrough.load());
  t.world->set_foreground(kNoWindow);
  EXPECT_FALSE(t.step(1999)) << "checked every 2 s while off";
  EXPECT_TRUE(t.step(2000));
  EXPECT_TRUE(t.events().empty());
  // Full screen is still tracked while the mode is off, so its end brings a surface recovery
  // although no passthrough event was ever sent.
  EXPECT_EQ(t.host->log().back(), "surface_recovery fullscreen_exit");
}

TEST(Passthrough, SwitchingGameSafeOffEndsItAtOnceAndOnAgainWithin500Ms) {
  Passthrough t;
  std::atomic<bool> input_flag{true};
  t.step(0);
  // This takes effect inside the call, without a round: passthrough ends, the "false" event goes
  // out, the input flag is cleared and the tray is refreshed.
  set_game_safe_mode(t.ctl, &input_flag, false);
  EXPECT_FALSE(input_flag.load());
  EXPECT_FALSE(t.state->game_passthrough.load());
  EXPECT_EQ(t.events(), (std::vector<std::string>{"true", "false"}));
  EXPECT_EQ(t.host->log().back(), "refresh_tray");
  set_game_safe_mode(t.ctl, &input_flag, true);
  // Switching the mode on again does not bring the check forward. The last one was at 0, so 400 is
  // too early and 500 is the first round to look.
  t.step(400);
  EXPECT_FALSE(t.state->game_passthrough.load());
  t.step(500);
  EXPECT_TRUE(t.state->passthrough_in_force());
}

TEST(PetCover, OnlyAnOpaqueForegroundAboveThePetCoveringAllOfItCounts) {
  struct Row {
    const char* name;
    std::function<void(Passthrough&)> edit;
    bool covered;
  };
  // The first row meets all the conditions and each later row breaks one of them. The pet reaches
  // from 1000 to 1420 across, so a window that ends at 1400 leaves 20 px of it in view.
  const Row rows[] = {
      {"covers the pet from above", [](Passthrough&) {}, true},
      {"leaves a strip of the pet", [](Passthrough& t) { t.world->edit(t.game, [](WindowFacts& f) { f.rect = ScreenRect{0, 0, 1400, 1080}; }); }, false},
      {"translucent", [](Passthrough& t) { t.world->edit(t.game, [](WindowFacts& f) { f.opacity = 200; }); }, false},
      {"below the pet", [](Passthrough& t) { t.world->raise(kPetWindow); }, false},
      {"minimised", [](Passthrough& t) { t.world->edit(t.game, [](WindowFacts& f) { f.minimised = true; }); }, false},
      {"not the foreground", [](Passthrough& t) { t.world->set_foreground(kNoWindow); }, false},
      {"the pet hidden", [](Passthrough& t) { t.world->edit(kPetWindow, [](WindowFacts& f) { f.viewable = false; }); }, false},
  };
  for (const Row& row : rows) {
    Passthrough t;
    row.edit(t);
    EXPECT_EQ(pet_covered_by_foreground(t.windows, kPetWindow), row.covered) << row.name;
  }
}

// The pet's page as the main-thread steps left it.
struct CoveredPet : Passthrough {
  CoveredPet() {
    state->always_on_top.store(false);  // no re-stacking: the game stays above the pet
    resume_window_webview(*host, kPetLabel);  // the visibility table is process-wide
    // The resume above only counts once its queued work has run, and the log is cleared after
    // that, so page() starts out empty.
    host->drain_main();
    host->clear_log();
  }
  // The log is not cleared between calls, so the lists the tests expect grow from call to call.
  std::vector<std::string> page() {
    host->drain_main();
    std::vector<std::string> out;
    for (const auto& line : host->log())
      if (line.rfind("webview", 0) == 0) out.push_back(line);
    return out;
  }
};

TEST(Passthrough, ACoveredPetsPageIsHiddenUntilTheGameGoes) {
  CoveredPet t;
  t.step(0);
  EXPECT_EQ(t.page(), (std::vector<std::string>{"webview hidden pet"}));
  t.step(500);
  EXPECT_EQ(t.page(), (std::vector<std::string>{"webview hidden pet"})) << "told once";
  t.world->set_foreground(kNoWindow);
  t.step(1000);
  EXPECT_EQ(t.page(), (std::vector<std::string>{"webview hidden pet", "webview shown pet"}));
}

TEST(Passthrough, SwitchingGameSafeOffShowsTheCoveredPetAtTheNextRound) {
  CoveredPet t;
  t.step(0);
  set_game_safe_mode(t.ctl, nullptr, false);
  // Only 40 ms have passed since the last check, so showing the page again does not wait for the
  // next look at the foreground.
  t.step(40);
  EXPECT_EQ(t.page(), (std::vector<std::string>{"webview hidden pet", "webview shown pet"}));
}

TEST(Passthrough, APetAboveTheGameKeepsDrawing) {
  CoveredPet t;
  t.world->raise(kPetWindow);
  t.step(0);
  // Passthrough and hiding the page are separate decisions: the game is full screen, but it does
  // not cover a pet that is stacked above it.
  EXPECT_TRUE(t.state->passthrough_in_force());
  EXPECT_TRUE(t.page().empty());
}

TEST(Passthrough, APetWindowBuiltAgainWhileCoveredIsHiddenAgain) {
  CoveredPet t;
  t.step(0);
  FakeWindow rebuilt;
  rebuilt.id = 8;
  // The facts are copied before the old window is removed, because afterwards there would be
  // nothing to read.
  rebuilt.facts = *t.world->facts(kPetWindow);
  t.world->remove(kPetWindow);
  t.world->add(rebuilt);
  // A newly added window lands on top, so the game has to be raised again to cover the rebuilt
  // pet.
  t.world->raise(t.game);
  t.host->add_shell_window(kPetLabel, 8);
  t.step(500);
  // The second line has no "shown" before it: being told once applies to a window, not to the
  // label, and window 8 has not been told yet.
  EXPECT_EQ(t.page(), (std::vector<std::string>{"webview hidden pet", "webview hidden pet"}));
}

TEST(Passthrough, APetHiddenForAMinigameIsLeftToItsOwnShowAndHiddenAgainAfter) {
  CoveredPet t;
  t.step(0);
  t.host->hide(kPetLabel);
  schedule_webview_suspend(*t.host, kPetLabel);
  t.host->drain_main();
  t.host->clear_log();
  t.step(500);
  EXPECT_TRUE(t.page().empty()) << "no longer covered, but the minigame's suspension holds";
  t.host->show(kPetLabel);
  resume_window_webview(*t.host, kPetLabel);
  t.step(1000);
  // The first two lines come from the minigame's own resume. The last comes from the round at
  // 1000, which finds the pet visible and under the game again.
  EXPECT_EQ(t.page(), (std::vector<std::string>{"webview shown pet", "webview active pet", "webview hidden pet"}));
}

}  // namespace
}  // namespace pawvella
