/*
 * Drives the overlay against the fakes in SnowWorld and checks the shared state, the events to the
 * page and the calls made on the window. A call such as set_active changes the state and answers
 * at once, while window work waits in a queue until drain_main() runs it. That is why the tests
 * drain before they read window calls. Reading window_calls() or take_spawned() also empties the
 * list, so each check sees only what happened since the last one.
 */
#include "snow_overlay/snow_overlay.h"

#include <gtest/gtest.h>

#include "snow_fixture.h"

namespace pawvella {
namespace {

using testing_support::kOverlayWindow;
using testing_support::kQuickMenuWindow;
using testing_support::SnowWorld;

// Matches one whole line anywhere in the list, so checks made with it say nothing about order or
// repeats.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(SnowOverlay, ActivatingBuildsPlacesStacksAndStartsOneCollectorPerCall) {
  SnowWorld w;
  EXPECT_TRUE(w.overlay->set_active(true, nlohmann::ordered_json{{"mode", "on"}, {"intensity", 40}}));
  // The event goes out before the queue is drained. ordered_json keeps the keys in the order
  // given, so the text can be compared as it is.
  EXPECT_EQ(w.host->payloads("snow-config-update"), std::vector<std::string>{R"({"mode":"on","intensity":40})"});
  w.host->drain_main();
  const auto calls = w.window_calls();
  EXPECT_TRUE(contains(calls, "click_through 50 on"));
  EXPECT_TRUE(contains(calls, "restack 50 above 0"));
  EXPECT_TRUE(contains(calls, "state 50 above on"));
  const auto log = w.host->log();
  EXPECT_TRUE(contains(log, "size snow-overlay 1920x1079"));  // the monitor less one pixel
  EXPECT_TRUE(contains(log, "show snow-overlay"));
  EXPECT_TRUE(contains(log, "refuse_focus snow-overlay"));
  auto spawned = w.host->take_spawned();
  ASSERT_EQ(spawned.size(), 1u);
  EXPECT_EQ(spawned[0].first, "pawvella-snow-collector");
  EXPECT_TRUE(w.snow->active.load());
  // The two counters differ: generation goes up with every activation, even a repeated one, while
  // window_generation stays the same as long as the window is reused.
  EXPECT_EQ(w.snow->generation.load(), 1u);
  EXPECT_EQ(w.overlay->window_generation(), 1u);

  // Again: same window, a new collector, the answer still true; the config stays without one given.
  EXPECT_TRUE(w.overlay->set_active(true, nlohmann::ordered_json(nullptr)));
  EXPECT_EQ(w.host->take_spawned().size(), 1u);
  EXPECT_EQ(w.snow->generation.load(), 2u);
  EXPECT_EQ(w.overlay->window_generation(), 1u);
  EXPECT_EQ(w.overlay->bootstrap().dump(), R"({"active":true,"config":{"mode":"on","intensity":40},"frame":null})");
}

TEST(SnowOverlay, StacksDirectlyBelowAVisibleQuickMenu) {
  SnowWorld w;
  FakeWindow menu;
  menu.id = kQuickMenuWindow;
  menu.facts.viewable = true;
  menu.facts.pid = 1000;
  w.world->add(menu);
  // The menu has to be known in two places: as a viewable window in the fake window system and
  // under its label in the shell. With it the overlay goes below window 60; without it the first
  // test expects "above 0".
  w.host->add_shell_window("quick-menu", kQuickMenuWindow);
  ASSERT_TRUE(w.overlay->set_active(true, std::nullopt));
  w.host->drain_main();
  EXPECT_TRUE(contains(w.window_calls(), "restack 50 below 60"));
}

TEST(SnowOverlay, DeactivatingWhenNeverOnTouchesNoWindow) {
  SnowWorld w;
  // The config passed here is not stored, as the null in the bootstrap below shows; with
  // activation it would be.
  EXPECT_FALSE(w.overlay->set_active(false, nlohmann::ordered_json{{"mode", "on"}}));
  // Switching off counts too: after a first deactivation both counters stand at 1, just as after a
  // first activation.
  EXPECT_EQ(w.snow->generation.load(), 1u);
  EXPECT_EQ(w.overlay->window_generation(), 1u);
  EXPECT_TRUE(w.builder.empty());
  EXPECT_EQ(w.overlay->bootstrap().dump(), R"({"active":false,"config":null,"frame":null})");
}

TEST(SnowOverlay, ConfigOutlivesDeactivationAndTheFrameDoesNot) {
  SnowWorld w;
  // A config may arrive before any window exists. It is stored and later activation without a
  // config keeps it.
  w.overlay->update_config({{"intensity", 70}});
  ASSERT_TRUE(w.overlay->set_active(true, std::nullopt));
  w.overlay->store_frame({{"monitorKey", "k"}});
  EXPECT_FALSE(w.overlay->set_active(false, std::nullopt));
  // The whole list is compared, so one activation and one deactivation give exactly one open and
  // one close.
  EXPECT_EQ(w.builder, (std::vector<std::string>{"open", "close"}));
  EXPECT_EQ(w.overlay->bootstrap().dump(), R"({"active":false,"config":{"intensity":70},"frame":null})");
}

TEST(SnowOverlay, BuildFailureAnswersFalseAndStartsNothing) {
  SnowWorld w;
  w.build_error = "no display";
  // The answer tells whether the overlay is on, not whether the request was understood, so a
  // failed build gives false.
  EXPECT_FALSE(w.overlay->set_active(true, nlohmann::ordered_json{{"mode", "on"}}));
  EXPECT_TRUE(w.host->take_spawned().empty());
  EXPECT_FALSE(w.snow->active.load());
  // The config is stored even though the build failed, so the next attempt can go without one.
  EXPECT_EQ(w.overlay->bootstrap()["config"].dump(), R"({"mode":"on"})");
}

TEST(SnowOverlay, DuringGamePassthroughTheWindowIsBuiltButNotShown) {
  SnowWorld w;
  w.state->game_safe_mode.store(true);
  w.state->game_passthrough.store(true);
  EXPECT_TRUE(w.overlay->set_active(true, std::nullopt));
  w.host->drain_main();
  // Only the show step is left out during passthrough. The window still gets its size, and
  // set_active still answers true.
  EXPECT_FALSE(contains(w.host->log(), "show snow-overlay"));
  EXPECT_TRUE(contains(w.host->log(), "size snow-overlay 1920x1079"));
}

TEST(SnowOverlay, CaptureFollowsActiveAndTouchesTheWindowOncePerChange) {
  SnowWorld w;
  w.overlay->set_capture(true);  // off: stays false
  EXPECT_FALSE(w.snow->capture.load());
  ASSERT_TRUE(w.overlay->set_active(true, std::nullopt));
  w.host->drain_main();
  w.window_calls();
  w.overlay->set_capture(true);
  // A repeat changes nothing and so queues nothing; the check below would otherwise find the line
  // twice.
  w.overlay->set_capture(true);
  w.host->drain_main();
  // The sense is reversed: capture on means click-through off, since a click-through window gets
  // no presses.
  EXPECT_EQ(w.window_calls(), std::vector<std::string>{"click_through 50 off"});
  w.overlay->set_capture(false);
  w.host->drain_main();
  EXPECT_EQ(w.window_calls(), std::vector<std::string>{"click_through 50 on"});
}

TEST(SnowOverlay, OutsideCaptureTheWindowTakesPressesInThePagesRegionOnly) {
  SnowWorld w;
  // A scale other than 1 tells page pixels from physical ones; with 1 a missing conversion would
  // go unnoticed.
  w.host->scales["snow-overlay"] = 1.5;
  w.overlay->set_input_region({{10, 20, 30, 40}});  // off: kept, the window untouched
  w.host->drain_main();
  EXPECT_TRUE(w.window_calls().empty());
  ASSERT_TRUE(w.overlay->set_active(true, std::nullopt));
  w.host->drain_main();
  EXPECT_EQ(w.window_calls().back(), "click_through 50 on") << "a new window: none of the old page's region";

  // In physical pixels, rounded outwards.
  w.overlay->set_input_region({{10.2, 20.9, 30, 40}, {100, 100, 8, 8}});
  w.overlay->set_input_region({{10.2, 20.9, 30, 40}, {100, 100, 8, 8}});  // the same: nothing to do
  w.host->drain_main();
  // The first rectangle spans 10.2 to 40.2 across, times 1.5 is 15.3 to 60.3, so 15 and 61. Down,
  // 20.9 to 60.9 becomes 31.35 to 91.35, so 31 and 92. The second ends at 108 * 1.5 = 162.
  EXPECT_EQ(w.window_calls(), std::vector<std::string>{"input_region 50 15,31,61,92 150,150,162,162"});
  EXPECT_EQ(w.world->facts(kOverlayWindow)->input_region.size(), 2u);

  // A restack makes the window click-through, then gives the region back.
  ASSERT_TRUE(w.overlay->set_active(true, std::nullopt));
  w.host->drain_main();
  const auto shown = w.window_calls();
  const auto at = std::find(shown.begin(), shown.end(), "click_through 50 on");
  ASSERT_NE(at, shown.end());
  // The region has to be the last call. If click-through came after it, the window would stay deaf
  // to presses until the page sent a different region.
  EXPECT_EQ(shown.back(), "input_region 50 15,31,61,92 150,150,162,162") << testing::PrintToString(shown);

  // Capturing takes the whole window; the region changes meanwhile and comes back with the end of capture.
  w.overlay->set_capture(true);
  w.overlay->set_input_region({{0, 0, 4, 4}});
  w.host->drain_main();
  // One call only: the region that arrived during capture was stored without touching the window.
  EXPECT_EQ(w.window_calls(), std::vector<std::string>{"click_through 50 off"});
  w.overlay->set_capture(false);
  w.host->drain_main();
  // The window gets the region stored during capture, not the one from before it: 4 * 1.5 = 6.
  EXPECT_EQ(w.window_calls(), std::vector<std::string>{"input_region 50 0,0,6,6"});

  // An empty region is click-through; so is any region while a game hides the overlay.
  w.overlay->set_input_region({});
  w.host->drain_main();
  EXPECT_EQ(w.window_calls(), std::vector<std::string>{"click_through 50 on"});
  w.snow->paused.store(true);
  w.overlay->set_input_region({{0, 0, 4, 4}});
  w.host->drain_main();
  // The region is not empty, yet the pause wins and the window is made click-through.
  EXPECT_EQ(w.window_calls(), std::vector<std::string>{"click_through 50 on"});
  w.snow->paused.store(false);

  // A window built anew starts without the old page's region.
  w.overlay->set_input_region({{0, 0, 4, 4}});
  EXPECT_FALSE(w.overlay->set_active(false, std::nullopt));
  // Takes the old window away, so the next activation has to build a new one and does not reuse
  // it.
  w.destroy_overlay();
  ASSERT_TRUE(w.overlay->set_active(true, std::nullopt));
  w.host->drain_main();
  EXPECT_EQ(w.window_calls().back(), "click_through 50 on");
}

TEST(SnowOverlay, ThePagesRegionIsReadStrictly) {
  using Rects = std::vector<SnowPageRect>;
  // The result holds either the rectangles or an error text, so the checks below ask which of the
  // two it is.
  const auto parsed = [](const char* text) { return parse_snow_page_rects(nlohmann::ordered_json::parse(text)); };
  EXPECT_EQ(std::get<Rects>(parsed("[]")), Rects{});
  // The edges of what is allowed: negative positions, a height of 0 and exactly 100000 all pass,
  // and fractions are kept.
  EXPECT_EQ(std::get<Rects>(parsed("[[1.5, -2, 30, 0], [0, 0, 100000, 1]]")),
            (Rects{{1.5, -2, 30, 0}, {0, 0, 100000, 1}}));
  // The closing bracket is left off so that the same text serves twice: closed as it is it holds
  // the largest allowed number, and with one more rectangle it is refused at the end.
  std::string many = "[";
  for (size_t i = 0; i < kMaxSnowPageRects; ++i) many += std::string(i ? "," : "") + "[0,0,1,1]";
  EXPECT_EQ(std::get<Rects>(parse_snow_page_rects(nlohmann::ordered_json::parse(many + "]"))).size(), kMaxSnowPageRects);
  // Each text breaks a rule of shape, type or range. 1e300 is a finite number but far out of
  // range, and true does not pass as 1. All of them get the same message.
  const char* wrong[] = {
      "{}", "null", "[[1, 2, 3]]", "[[1, 2, 3, 4, 5]]", R"([[1, "2", 3, 4]])", "[[1, 2, -1, 4]]", "[[1, 2, 3, -0.5]]",
      "[[100001, 0, 1, 1]]", "[[0, 0, 1, 1e300]]", "[[0, 0, 1, true]]", "[{}]", "[1, 2, 3, 4]",
  };
  for (const char* text : wrong) {
    const auto out = parsed(text);
    ASSERT_TRUE(std::holds_alternative<std::string>(out)) << text;
    EXPECT_EQ(std::get<std::string>(out),
              "rects must be an array of at most 64 [x, y, width, height] rectangles of finite numbers within ±100000, "
              "width and height not negative")
        << text;
  }
  EXPECT_TRUE(std::holds_alternative<std::string>(parse_snow_page_rects(nlohmann::ordered_json::parse(many + ",[0,0,1,1]]"))));
}

TEST(SnowOverlay, OnlyTheCurrentWindowsDestructionStopsTheCollector) {
  SnowWorld w;
  ASSERT_TRUE(w.overlay->set_active(true, std::nullopt));
  // Off and on again before the old window is gone: the old window's listener is stale.
  EXPECT_FALSE(w.overlay->set_active(false, std::nullopt));
  w.destroy_overlay();
  EXPECT_TRUE(w.overlay->set_active(true, std::nullopt));
  // One listener for each window built, the oldest first.
  ASSERT_EQ(w.destroyed.size(), 2u);
  // Plays a late notice from the first window. The listener has to see that a newer window has
  // taken over, or it would stop the collector of a window still in use.
  w.destroyed.front()();
  EXPECT_TRUE(w.snow->active.load());
  // The system closes the current window: the collector stops.
  w.destroy_overlay();
  EXPECT_FALSE(w.snow->active.load());
}

}  // namespace
}  // namespace pawvella
