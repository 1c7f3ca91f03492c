// Edge docking: preview, placement, toggle, undock and the move animation.
#include "window_ctl/drag_dock/dock.h"

#include <gtest/gtest.h>

#include "fake_host.h"

namespace pawvella {
namespace {

using namespace testing_support;

// The work area equals the bounds, so tests using this helper have no panel offset to account for.
MonitorInfo monitor(ScreenRect bounds, double scale = 1.0) {
  MonitorInfo m;
  m.bounds = bounds;
  m.work = bounds;
  m.scale = scale;
  return m;
}

// The window in_middle is 420 x 330 and lies wholly inside the monitor, so in the rows that use it
// only the pointer's distance can select an edge.
TEST(DockPreview, EdgesScoresAndNeighbours) {
  const MonitorInfo right = monitor({1920, 0, 3840, 1080});
  const MonitorInfo left = monitor({0, 0, 1920, 1080});
  const std::vector<MonitorInfo> one = {right};
  const std::vector<MonitorInfo> two = {left, right};
  const ScreenRect in_middle{2500, 400, 2920, 730};
  struct Row {
    const char* name;
    double cx, cy;
    ScreenRect window;
    const std::vector<MonitorInfo>* monitors;
    std::optional<PetDockEdge> edge;
  };
  // Pointer distances are counted from x = 1920, where the right-hand monitor begins, so x = 1930
  // is 10 px away. With both monitors listed that edge is shared and gives no preview. In the two
  // pushed rows the pointer is 100 px from the edge and the overhang decides: 168 of 420 px is 40
  // %, 126 of 420 px is 30 %.
  const Row rows[] = {
      {"10 px from a free left edge", 1930, 500, in_middle, &one, PetDockEdge::kLeft},
      {"10 px from a left edge with a neighbour", 1930, 500, in_middle, &two, std::nullopt},
      {"left 10, top 9: left (10 is not > 9 + 2)", 1930, 9, in_middle, &one, PetDockEdge::kLeft},
      {"left 12, top 9: top", 1932, 9, in_middle, &one, PetDockEdge::kTop},
      {"pushed 40 % past the right edge", 3740, 500, {3840 - 252, 400, 3840 + 168, 730}, &one, PetDockEdge::kRight},
      {"pushed 30 %: nothing", 3740, 500, {3840 - 294, 400, 3840 + 126, 730}, &one, std::nullopt},
      {"far from every edge", 2800, 500, in_middle, &one, std::nullopt},
  };
  for (const Row& row : rows)
    EXPECT_EQ(preview_dock_edge(row.cx, row.cy, row.window, right, *row.monitors), row.edge) << row.name;
  // The pointer is 18 px from the edge. Divided by 0.2 that would be 90 logical px; counted at
  // scale 1 it stays 18 and still docks.
  EXPECT_EQ(preview_dock_edge(1938, 500, in_middle, monitor({1920, 0, 3840, 1080}, 0.2), one), PetDockEdge::kLeft)
      << "a scale below 0.25 counts as 1";
  const MonitorInfo hi_dpi = monitor({1920, 0, 3840, 1080}, 2.0);
  EXPECT_EQ(preview_dock_edge(1955, 500, in_middle, hi_dpi, {hi_dpi}), PetDockEdge::kLeft) << "35 px is 17.5 logical";
}

// The docked axis snaps to the edge and the other axis is clamped so the window fits the work
// area. On the right, x is 1920 - 420 = 1500 and y = 900 is pulled up to 1080 - 330 = 750.
TEST(DockPlacement, FlushWithTheWorkAreaEdge) {
  const ScreenRect work{0, 30, 1920, 1080};
  EXPECT_EQ(dock_placement(work, 420, 330, {500, 5}, PetDockEdge::kLeft), (IntPoint{0, 30}));
  EXPECT_EQ(dock_placement(work, 420, 330, {500, 900}, PetDockEdge::kRight), (IntPoint{1500, 750}));
  EXPECT_EQ(dock_placement(work, 420, 330, {-50, 600}, PetDockEdge::kTop), (IntPoint{0, 30})) << "below a top panel";
  // Parsing ignores case and surrounding blanks. The bottom is not a docking edge, so it gives no
  // value.
  EXPECT_EQ(parse_dock_edge(" Top "), PetDockEdge::kTop);
  EXPECT_EQ(parse_dock_edge("bottom"), std::nullopt);
}

// In the first case left and right are both 300 away and top counts 270 + 48 = 318, so the tie
// between the sides goes to left.
TEST(DockToggle, AutomaticPicksTheNearestEdgeWithTopWeighted48) {
  const MonitorInfo m = monitor({0, 0, 1000, 1000});
  EXPECT_EQ(auto_dock_edge(300, 270, monitor({0, 0, 600, 1000}), {}), PetDockEdge::kLeft) << "top counts 318";
  EXPECT_EQ(auto_dock_edge(800, 500, m, {}), PetDockEdge::kRight);
  EXPECT_EQ(auto_dock_edge(500, 40, m, {}), PetDockEdge::kTop);
  // Neighbours touch the left, right and top edges, which rules out all three. The point is
  // nearest to left and top, so the answer right can only come from the fallback.
  const std::vector<MonitorInfo> walled = {m, monitor({-1000, 0, 0, 1000}), monitor({1000, 0, 2000, 1000}),
                                           monitor({0, -1000, 1000, 0})};
  EXPECT_EQ(auto_dock_edge(100, 100, m, walled), PetDockEdge::kRight) << "no edge allowed: right";
}

// The fake host only queues spawned work. A started move leaves the window where it is until
// finish_moves runs the body on the test's own thread.
struct Dock : PetWorld {
  void finish_moves() {
    // Taking the list empties it, so each body runs once. A body spawned while these run waits for
    // the next call.
    for (auto& [name, body] : host->take_spawned()) {
      EXPECT_EQ(name, "pet-dock-anim");
      body();
    }
  }
  ScreenRect rect() { return *world->facts(kPetWindow)->rect; }
};

TEST(DockToggle, DocksAnimatedSavesThePreDockPlaceAndUndocksBack) {
  Dock t;
  // The pet starts at (1000, 600). The returned JSON must match the emitted event exactly, and
  // both exist before the animation has run.
  const auto docked = toggle_edge_dock(t.ctl, t.windows, std::string(" Top "));
  EXPECT_EQ(docked.dump(), R"({"docked":true,"edge":"top"})");
  EXPECT_EQ(t.host->payloads("pet-dock-changed"), (std::vector<std::string>{docked.dump()}));
  EXPECT_EQ(t.host->log(), (std::vector<std::string>{"refresh_tray"}));
  t.finish_moves();
  EXPECT_EQ(t.rect().top, 0);
  EXPECT_EQ(t.rect().left, 1000);
  ASSERT_EQ(t.host->saves.size(), 1u) << "saved once, at the end of the move";
  EXPECT_EQ(t.host->saves[0].y, 600) << "the place before docking";
  EXPECT_EQ(t.host->payloads("pet-viewport-insets").size(), 1u);

  const auto undocked = undock_pet_window(t.ctl, t.windows);
  EXPECT_EQ(undocked.dump(), R"({"docked":false,"edge":null})");
  t.finish_moves();
  EXPECT_EQ(t.rect().top, 600);
  // Cleared so that the last check sees only what the second undock emits.
  t.host->clear_emitted();
  EXPECT_EQ(undock_pet_window(t.ctl, t.windows).dump(), R"({"docked":false,"edge":null})");
  EXPECT_TRUE(t.host->emitted().empty()) << "undocking an undocked pet emits nothing";
}

TEST(DockToggle, UndockingToAVanishedMonitorGoesToTheDefaultCorner) {
  Dock t;
  // Only the record is changed; the window itself stays at its starting place. The saved x = 2500
  // lies beyond the single 1920 px wide monitor.
  t.state->dock.with([](DockRecord& d) {
    d.edge = PetDockEdge::kLeft;
    d.pre_dock = IntPoint{2500, 300};
  });
  undock_pet_window(t.ctl, t.windows);
  EXPECT_TRUE(t.host->take_spawned().empty()) << "placed at once";
  // The corner is (1476, 726), measured from the monitor's 1080 px bounds and not from the 1040 px
  // work area.
  EXPECT_EQ((IntPoint{t.rect().left, t.rect().top}), (IntPoint{1920 - 420 - 24, 1080 - 330 - 24}));
}

TEST(DockAnimation, ASecondMoveStopsTheFirstWhereItIs) {
  Dock t;
  place_pet_window(t.ctl, t.windows, {0, 600}, 180);
  // The first body is held back unrun, so the second request is already in place when it starts.
  auto first = t.host->take_spawned();
  ASSERT_EQ(first.size(), 1u);
  place_pet_window(t.ctl, t.windows, {1500, 600}, 180);
  first[0].second();  // the older animation sees a newer generation and stops at once
  EXPECT_EQ(t.rect().left, 1000);
  EXPECT_TRUE(t.host->saves.empty());
  t.finish_moves();
  EXPECT_EQ(t.rect().left, 1500);
  const auto sleeps = t.host->clock_.sleeps();
  ASSERT_FALSE(sleeps.empty());
  EXPECT_EQ(sleeps.front(), std::chrono::milliseconds(8));
  // The integer division gives 22, plus one is 23 steps. 22 steps would cover only 176 ms, the
  // 23rd reaches 184.
  EXPECT_EQ(sleeps.size(), 180u / 8 + 1) << "8 ms steps over 180 ms";
}

TEST(DockAnimation, AShortMoveIsImmediateAndADragStopsAnAnimation) {
  Dock t;
  // A move of 2 px on each axis is done inside the call, with nothing spawned.
  place_pet_window(t.ctl, t.windows, {1002, 598}, 180);
  EXPECT_TRUE(t.host->take_spawned().empty());
  EXPECT_EQ(t.rect().left, 1002);
  place_pet_window(t.ctl, t.windows, {0, 598}, 180);
  // The flag is set before the queued body runs, so the animation gives way at its start and the
  // window stays at 1002.
  t.state->dragging.store(true);
  t.finish_moves();
  EXPECT_EQ(t.rect().left, 1002);
}

// The first call finds no docked edge and stays silent. The second clears a recorded edge, emits
// once, and leaves the window at x = 1000.
TEST(DockState, ClearForgetsWithoutMovingAndAnnouncesOnlyAChange) {
  Dock t;
  clear_pet_dock_state(t.ctl);
  EXPECT_TRUE(t.host->emitted().empty());
  t.state->dock.with([](DockRecord& d) { d.edge = PetDockEdge::kRight; });
  clear_pet_dock_state(t.ctl);
  EXPECT_EQ(t.host->payloads("pet-dock-changed"), (std::vector<std::string>{R"({"docked":false,"edge":null})"}));
  EXPECT_EQ(t.rect().left, 1000);
}

}  // namespace
}  // namespace pawvella
