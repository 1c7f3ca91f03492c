// The occlusion walk over snapshots of the windows above a window.
#include "system/window_walk.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/fake/fake_window_system.h"

namespace pawvella {
namespace {

StackedWindow app_window(NativeWindow id, ScreenRect rect) {
  StackedWindow w;
  w.id = id;
  w.facts.viewable = true;
  w.facts.pid = 4242;
  w.facts.rect = rect;
  return w;
}

constexpr ScreenPoint kPoint{150, 150};
constexpr ScreenRect kCovering{100, 100, 400, 400};

TEST(PointOcclusion, WhichWindowsCover) {
  struct Row {
    const char* name;
    std::function<void(WindowFacts&)> edit;
    bool filter;
    bool covered;
  };
  const Row rows[] = {
      {"an ordinary application window", [](WindowFacts&) {}, false, true},
      {"a panel or desktop", [](WindowFacts& f) { f.shell = true; }, false, false},
      {"hidden", [](WindowFacts& f) { f.viewable = false; }, false, false},
      {"minimised", [](WindowFacts& f) { f.minimised = true; }, false, false},
      {"on another workspace", [](WindowFacts& f) { f.other_desktop = true; }, false, false},
      {"click-through (empty input region)", [](WindowFacts& f) { f.input_transparent = true; }, false, false},
      {"an input region holding the point",
       [](WindowFacts& f) { f.input_region = {{300, 300, 320, 320}, {140, 140, 160, 160}}; }, false, true},
      {"an input region beside the point", [](WindowFacts& f) { f.input_region = {{151, 100, 400, 400}}; }, false, false},
      {"kept above, filter off", [](WindowFacts& f) { f.above = true; }, false, true},
      {"kept above, filter on", [](WindowFacts& f) { f.above = true; }, true, false},
      {"a tool window, filter on", [](WindowFacts& f) { f.tool = true; }, true, false},
      {"unnamed: counts as covering", [](WindowFacts& f) { f.named = false; }, false, true},
      {"unnamed panel still covers", [](WindowFacts& f) { f.named = false, f.shell = true; }, false, true},
      {"no rectangle", [](WindowFacts& f) { f.rect.reset(); }, false, false},
      {"point on the right edge (exclusive)", [](WindowFacts& f) { f.rect = ScreenRect{50, 100, 150, 400}; }, false, false},
      {"point on the left edge (inclusive)", [](WindowFacts& f) { f.rect = ScreenRect{150, 150, 400, 400}; }, false, true},
  };
  for (const Row& row : rows) {
    StackedWindow w = app_window(9, kCovering);
    row.edit(w.facts);
    const std::vector<StackedWindow> above = {w};
    EXPECT_EQ(point_occluded(above, kNoWindow, row.filter, kPoint), row.covered) << row.name;
  }
}

TEST(RectOcclusion, NeedsAtLeast32By32AndAPositiveOverlap) {
  const ScreenRect target{100, 100, 500, 500};
  struct Row {
    const char* name;
    ScreenRect window;
    bool covered;
  };
  const Row rows[] = {
      {"overlapping", {400, 400, 800, 800}, true},
      {"20 x 600: too narrow", {200, 0, 220, 600}, false},
      {"32 x 32 inside", {200, 200, 232, 232}, true},
      {"touching on the right", {500, 100, 900, 500}, false},
      {"touching below", {100, 500, 500, 900}, false},
  };
  for (const Row& row : rows) {
    const std::vector<StackedWindow> above = {app_window(9, row.window)};
    EXPECT_EQ(rect_occluded(above, kNoWindow, false, target), row.covered) << row.name;
  }
}

TEST(Occlusion, TheIgnoredWindowAndThe129thWindowDoNotCount) {
  std::vector<StackedWindow> above;
  for (NativeWindow id = 100; id < 228; ++id) above.push_back(app_window(id, {0, 0, 10, 10}));
  above.push_back(app_window(500, kCovering));  // the 129th
  EXPECT_FALSE(point_occluded(above, kNoWindow, false, kPoint));
  above.erase(above.begin());
  EXPECT_TRUE(point_occluded(above, kNoWindow, false, kPoint));
  EXPECT_FALSE(point_occluded(above, 500, false, kPoint));
}

TEST(Occlusion, OverTheLiveStackOnlyWindowsAboveCount) {
  auto world = std::make_shared<FakeWindowWorld>();
  FakeWindowSystem windows(world);
  FakeWindow below;
  below.id = 1;
  below.facts = app_window(1, kCovering).facts;
  world->add(below);
  FakeWindow pet;
  pet.id = 2;
  pet.facts = app_window(2, {0, 0, 420, 330}).facts;
  world->add(pet);
  EXPECT_FALSE(point_occluded_by_higher_window(windows, 2, kNoWindow, false, kPoint)) << "the window below";
  FakeWindow over = below;
  over.id = 3;
  world->add(over);
  EXPECT_TRUE(point_occluded_by_higher_window(windows, 2, kNoWindow, false, kPoint));
  EXPECT_TRUE(rect_occluded_by_higher_window(windows, 2, kNoWindow, false, {0, 0, 420, 330}));
  EXPECT_FALSE(point_occluded_by_higher_window(windows, 99, kNoWindow, false, kPoint)) << "not in the stack";
}

}  // namespace
}  // namespace pawvella
