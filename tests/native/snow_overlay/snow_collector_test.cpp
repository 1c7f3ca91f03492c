/*
 * Runs the snow collector one pass at a time against a fake host and window system, and checks
 * what it sends, how long it asks to sleep and when it ends. Each test changes the fake world,
 * calls pass(), then takes the events emitted since the last take. No real time passes: the passes
 * are called directly, and the test that needs time moves the host's clock. Steps within a test
 * build on each other, because the collector compares the world with what it sent before.
 */
#include "snow_overlay/snow_collector.h"

#include <gtest/gtest.h>

#include "snow_fixture.h"

namespace pawvella {
namespace {

using namespace std::chrono_literals;
using testing_support::kOverlayWindow;
using testing_support::SnowWorld;

// Starts from an active overlay with a collector of the current generation that has not run yet.
struct CollectorWorld : SnowWorld {
  std::unique_ptr<SnowCollector> collector;

  CollectorWorld() {
    EXPECT_TRUE(overlay->set_active(true, std::nullopt));
    // What switching the overlay on queued and logged is cleared here, so the tests count only
    // what the collector causes.
    host->drain_main();
    host->take_spawned();
    host->clear_log();
    world->clear_calls();
    collector = std::make_unique<SnowCollector>(overlay, snow->generation.load(),
                                                std::make_unique<FakeWindowSystem>(world));
  }
  // Work that the collector posts to the main thread runs only when the queue is drained, so its
  // effects are visible once this returns. An empty result means the collector has ended.
  std::optional<std::chrono::milliseconds> pass() {
    auto sleep = collector->pass();
    host->drain_main();
    return sleep;
  }
  // This clears the emitted events of every name, not just the one asked for, so take one kind
  // only when the others are no longer needed.
  std::vector<std::string> take(const std::string& event) {
    auto out = host->payloads(event);
    host->clear_emitted();
    return out;
  }
};

TEST(SnowCollector, FirstRefreshPlacesAndSendsThenOnlyRealChangesAreSent) {
  CollectorWorld w;
  w.add_other(80, {300, 200, 700, 600});
  EXPECT_EQ(w.pass(), 16ms);
  const auto log = w.host->log();
  EXPECT_NE(std::find(log.begin(), log.end(), "size snow-overlay 1920x1079"), log.end());
  auto frames = w.take("snow-surfaces");
  ASSERT_EQ(frames.size(), 1u);
  // The expected numbers follow from the window at 300,200 to 700,600. The surface is inset by 6
  // px at each side: x is 306 and the width is 700 - 300 - 12 = 388. The walls stand at 300 and
  // 700 and run from 206 to 594, 6 px short of the top and bottom edges.
  EXPECT_EQ(frames[0],
            R"({"monitorKey":"0:0:1920x1080@1.00:0:0","width":1920.0,"height":1079.0,"paused":false,"surfaces":[)"
            R"({"id":20480,"x":306.0,"y":200.0,"width":388.0,"kind":"window"},)"
            R"({"id":281474959933441,"x":0.0,"y":1040.0,"width":1920.0,"kind":"taskbar"}],"walls":[)"
            R"({"id":40960,"windowId":80,"x":300.0,"top":206.0,"bottom":594.0,"side":"left"},)"
            R"({"id":41216,"windowId":80,"x":700.0,"top":206.0,"bottom":594.0,"side":"right"}]})");
  EXPECT_EQ(w.overlay->bootstrap()["frame"].dump(), frames[0]);
  for (int i = 0; i < 10; ++i) w.pass();
  EXPECT_TRUE(w.take("snow-surfaces").empty());
  // A 1 px move is not worth a frame; 10 px is, within the fast cadence's two passes.
  w.world->edit(80, [](WindowFacts& f) { f.rect = ScreenRect{301, 200, 701, 600}; });
  // The 1 px move stays unsent however many passes see it. The next step is measured from the last
  // frame sent: 310 is 10 px from the 300 in it.
  for (int i = 0; i < 6; ++i) w.pass();
  EXPECT_TRUE(w.take("snow-surfaces").empty());
  w.world->edit(80, [](WindowFacts& f) { f.rect = ScreenRect{310, 200, 710, 600}; });
  w.pass();
  w.pass();
  EXPECT_EQ(w.take("snow-surfaces").size(), 1u);
  // Closing the window removes its surface.
  w.world->remove(80);
  w.pass();
  w.pass();
  frames = w.take("snow-surfaces");
  ASSERT_EQ(frames.size(), 1u);
  // 20480 is the surface id of window 80 in the first frame, so its absence shows that the surface
  // is gone.
  EXPECT_EQ(frames[0].find("20480"), std::string::npos);
}

TEST(SnowCollector, SleepsLongerWhenIdle) {
  CollectorWorld w;
  std::vector<std::chrono::milliseconds> sleeps;
  for (int i = 0; i < 25; ++i) sleeps.push_back(*w.pass());
  EXPECT_EQ(sleeps.front(), 16ms);  // the first frame starts the fast cadence, the cursor is fresh
  // Just over two seconds without a change ends the fast cadence, and the sleep grows from 16 to
  // 64 ms.
  w.host->clock_.advance(2001ms);
  EXPECT_EQ(*w.pass(), 64ms);
}

TEST(SnowCollector, CursorEventsInsideOnlyOnRealMovesAndAFinalReleaseOutside) {
  CollectorWorld w;
  struct Step {
    const char* name;
    int x, y;
    bool down;
    std::vector<std::string> sent;
  };
  // The steps share one collector and depend on their order. A drag that leaves the overlay sends
  // nothing, but its release is still reported, at the last inside point 500,500, so that the page
  // does not keep the button down. The inside area reaches 16 px past the left edge.
  const std::vector<Step> steps = {
      {"rest inside", 500, 500, false, {R"({"x":500.0,"y":500.0,"down":false})"}},
      {"same point", 500, 500, false, {}},
      {"press without move", 500, 500, true, {R"({"x":500.0,"y":500.0,"down":true})"}},
      {"drag out", -100, 500, true, {}},
      {"release outside", -100, 500, false, {R"({"x":500.0,"y":500.0,"down":false})"}},
      {"16 px left is inside", -16, 500, false, {R"({"x":-16.0,"y":500.0,"down":false})"}},
      {"17 px left is outside", -17, 500, false, {}},
  };
  w.pass();  // arms tracking
  w.take("snow-cursor");
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    w.world->move_pointer(step.x, step.y);
    w.world->set_buttons(step.down);
    w.pass();
    EXPECT_EQ(w.take("snow-cursor"), step.sent);
  }
}

TEST(SnowCollector, SubPixelMovesAtAScaleBelowAndAboveTheStep) {
  CollectorWorld w;
  MonitorInfo m;
  m.bounds = {0, 0, 1920, 1080};
  m.work = {0, 0, 1920, 1040};
  m.primary = true;
  m.scale = 10;  // one physical pixel is 0.1 logical
  w.world->set_monitors({m});
  w.host->scales[kSnowOverlayLabel] = 10;
  w.world->edit(kOverlayWindow, [](WindowFacts& f) { f.rect = ScreenRect{0, 0, 1920, 1079}; });
  w.world->move_pointer(1000, 500);
  w.pass();
  w.take("snow-cursor");
  // Moves are measured in logical pixels from the last position sent. At scale 10 the pointer goes
  // from 100.0 to 100.6, which is too little, then to 100.7, which is enough. The second move
  // alone is only 0.1, so small moves add up.
  w.world->move_pointer(1006, 500);  // 0.6 logical px
  w.pass();
  EXPECT_TRUE(w.take("snow-cursor").empty());
  w.world->move_pointer(1007, 500);  // 0.7
  w.pass();
  EXPECT_EQ(w.take("snow-cursor").size(), 1u);
}

TEST(SnowCollector, GamePassthroughSendsOnePausedFrameAndResumesWithAFullOne) {
  CollectorWorld w;
  w.add_other(80, {300, 200, 700, 600});
  w.pass();
  w.take("snow-surfaces");
  // Capture is switched on first so that the check below can show that pausing switches it off.
  w.snow->capture.store(true);
  w.state->game_safe_mode.store(true);
  w.state->game_passthrough.store(true);
  EXPECT_EQ(w.pass(), 180ms);
  EXPECT_EQ(w.pass(), 180ms);
  // Two paused passes give one frame and one hide. The frame carries the full monitor height of
  // 1080 and empty lists, which clears the snow's surfaces.
  EXPECT_EQ(w.take("snow-surfaces"), std::vector<std::string>{R"({"monitorKey":"0:0:1920x1080@1.00:0:0","width":1920.0,)"
                                                               R"("height":1080.0,"paused":true,"surfaces":[],"walls":[]})"});
  EXPECT_TRUE(w.snow->paused.load());
  EXPECT_FALSE(w.snow->capture.load());
  const auto paused_log = w.host->log();
  EXPECT_EQ(std::count(paused_log.begin(), paused_log.end(), "hide snow-overlay"), 1);
  // Game safe mode stays on here, so ending the passthrough alone is enough to resume.
  w.state->game_passthrough.store(false);
  w.host->clear_log();
  w.pass();
  EXPECT_FALSE(w.snow->paused.load());
  const auto log = w.host->log();
  EXPECT_NE(std::find(log.begin(), log.end(), "show snow-overlay"), log.end());
  auto frames = w.take("snow-surfaces");
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_NE(frames[0].find("\"paused\":false"), std::string::npos);
}

TEST(SnowCollector, AWrongPlacementIsCorrectedAtMostThreeTimes) {
  CollectorWorld w;
  // The window is put back to a wrong size after each pass, as if something kept resizing it.
  // Without a limit the collector would go on correcting it through all 1200 passes.
  auto wrong = [&] { w.world->edit(kOverlayWindow, [](WindowFacts& f) { f.rect = ScreenRect{0, 0, 1280, 720}; }); };
  int placements = 0;
  for (int i = 0; i < 1200; ++i) {
    w.collector->pass();
    w.host->drain_main();
    for (const auto& line : w.host->log()) placements += line.rfind("size snow-overlay", 0) == 0;
    w.host->clear_log();
    wrong();
  }
  EXPECT_EQ(placements, 4);  // the first refresh, then three corrections
}

TEST(SnowCollector, EndsOnANewGenerationAndTurnsOffWhenItsWindowIsGone) {
  CollectorWorld w;
  EXPECT_TRUE(w.pass());
  // A raised generation means this collector has been replaced. It ends without touching the
  // active flag, which would otherwise switch off its successor's overlay.
  w.snow->generation.fetch_add(1);
  EXPECT_FALSE(w.pass());
  EXPECT_TRUE(w.snow->active.load());  // a newer collector owns the overlay now

  // Here the generation still matches but the window is gone, so the collector itself clears the
  // active flag before it ends.
  CollectorWorld gone;
  gone.host->remove_shell_window(kSnowOverlayLabel);
  EXPECT_FALSE(gone.pass());
  EXPECT_FALSE(gone.snow->active.load());
}

}  // namespace
}  // namespace pawvella
