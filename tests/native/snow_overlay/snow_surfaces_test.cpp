/*
 * Checks the geometry that turns desktop windows into ledges and walls for the snow page. A window
 * first has to count and is converted to logical pixels relative to the overlay. Then its top edge
 * and sides are cut by the windows in front of it, the taskbar is added, and the frame is compared
 * with the last one. Windows are listed front to back, and surface and wall ids are derived from
 * the window's id, so they stay stable while the windows do.
 */
#include "snow_overlay/snow_surfaces.h"

#include <gtest/gtest.h>

#include "snow_overlay/snow_frame.h"

namespace pawvella {
namespace {

constexpr double kW = 1000, kH = 800;

// Rectangles are id, left, top, right, bottom, with the front window first. The default limit of 4
// is the one for a monitor without a top panel.
SnowSurfaces build(std::vector<SnowWindowRect> windows, double top_limit = 4) {
  return build_snow_surfaces(windows, kW, kH, top_limit);
}

TEST(SnowSurfaces, KeepsSixPixelsFromTheWindowsOwnCorners) {
  const auto out = build({{7, 100, 200, 220, 400}});
  ASSERT_EQ(out.surfaces.size(), 1u);
  // The top edge runs from 100 to 220; six pixels off each end leave 106 to 214, a width of 108.
  // The id is the window's times 256 plus the piece number.
  EXPECT_EQ(out.surfaces[0], (SnowSurface{7 * 256, 106, 200, 108, "window"}));
  ASSERT_EQ(out.walls.size(), 2u);
  // Walls keep the same distance: 200 + 6 = 206 and 400 - 6 = 394. Their ids use 512 for each
  // window, with right walls starting 256 after left ones.
  EXPECT_EQ(out.walls[0], (SnowWall{7 * 512, 7, 100, 206, 394, "left"}));
  EXPECT_EQ(out.walls[1], (SnowWall{7 * 512 + 256, 7, 220, 206, 394, "right"}));
}

TEST(SnowSurfaces, AWindowInFrontSplitsTheEdgeAndShortPiecesKeepTheirNumber) {
  // Front window covers 300..400 of the edge at 200: pieces 100..300 and 400..600.
  auto out = build({{1, 300, 150, 400, 260}, {2, 100, 200, 600, 500}});
  std::vector<SnowSurface> mine;
  // Dividing the id by 256 drops the piece number and gives the window back.
  for (const auto& s : out.surfaces)
    if (s.id / 256 == 2) mine.push_back(s);
  ASSERT_EQ(mine.size(), 2u);
  // Only the window's own corners are trimmed, not the cuts: 106 to 300 and 400 to 594 are both
  // 194 wide.
  EXPECT_EQ(mine[0], (SnowSurface{512, 106, 200, 194, "window"}));
  EXPECT_EQ(mine[1], (SnowSurface{513, 400, 200, 194, "window"}));
  // A left piece of 30 px is dropped without using up piece 0.
  out = build({{1, 130, 150, 400, 260}, {2, 100, 200, 600, 500}});
  ASSERT_EQ(out.surfaces.back().id, 512u);
  EXPECT_EQ(out.surfaces.back().x, 400);
}

TEST(SnowSurfaces, OccluderReachIsTwoAboveAndThreeBelow) {
  struct Row {
    const char* name;
    double occluder_top, occluder_bottom;
    bool cuts;
  };
  // The edge lies at 200, so a window in front cuts it when its bottom is at 198 or lower and its
  // top at 203 or higher on the screen. Each pair of rows stands on both sides of one limit.
  const Row rows[] = {
      {"bottom 2 px above", 100, 198, true},
      {"bottom 3 px above", 100, 197, false},
      {"top 3 px below", 203, 300, true},
      {"top 4 px below", 204, 300, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto out = build({{1, 300, row.occluder_top, 400, row.occluder_bottom}, {2, 100, 200, 600, 500}});
    size_t pieces = 0;
    // The comparison adds 1 for each piece of window 2; a cut in the middle gives two, an
    // untouched edge one.
    for (const auto& s : out.surfaces) pieces += s.id / 256 == 2;
    EXPECT_EQ(pieces, row.cuts ? 2u : 1u);
  }
}

TEST(SnowSurfaces, SmallAndHighWindowsAndTheFloor) {
  // Under 90 wide: nothing, but it still covers the window behind.
  auto out = build({{1, 300, 150, 380, 260}, {2, 100, 200, 600, 500}});
  // Both surfaces belong to window 2, left and right of the 80 pixels that the narrow window
  // covers.
  EXPECT_EQ(out.surfaces.size(), 2u);
  EXPECT_TRUE(std::none_of(out.walls.begin(), out.walls.end(), [](const SnowWall& w) { return w.window_id == 1; }));
  // A maximised window at the top: walls but no surface under floor 4; a window at the overlay's left
  // edge has no left wall.
  out = build({{3, 0, 0, 500, 700}});
  EXPECT_TRUE(out.surfaces.empty());
  ASSERT_EQ(out.walls.size(), 1u);
  EXPECT_STREQ(out.walls[0].side, "right");
  // With a top panel (floor 28) a window at 20 has no surface, one at 30 has.
  EXPECT_TRUE(build({{4, 100, 20, 300, 300}}, 28).surfaces.empty());
  EXPECT_EQ(build({{4, 100, 30, 300, 300}}, 28).surfaces.size(), 1u);
  // Clipped below 4 × 4: covers nothing.
  out = build({{5, 998, 150, 1200, 260}, {2, 100, 200, 600, 500}});
  EXPECT_EQ(out.surfaces.size(), 1u);
}

TEST(SnowSurfaces, CapsAtThirtyTwoFrontFirstAndRejectsDegenerateSizes) {
  std::vector<SnowWindowRect> many;
  // Each window lies behind and above the ones before it, its top edge and left side in the open.
  for (uint64_t i = 0; i < 40; ++i) many.push_back({i + 1, 500.0 - i * 10, 700.0 - i * 15, 900, 790});
  const auto out = build(many);
  EXPECT_EQ(out.surfaces.size(), 32u);
  EXPECT_EQ(out.walls.size(), 32u);
  // 256 is window 1, piece 0: the cap keeps the front windows and drops those at the back.
  EXPECT_EQ(out.surfaces.front().id, 256u);
  EXPECT_TRUE(build_snow_surfaces({{1, 100, 200, 220, 400}}, 1, 800, 4).surfaces.empty());
  // A height that is not a number gives an empty result, as does a width of 1 above.
  EXPECT_TRUE(build_snow_surfaces({{1, 100, 200, 220, 400}}, kW, NAN, 4).walls.empty());
}

TEST(SnowSurfaces, SubtractCoveredSpans) {
  using Spans = std::vector<SnowSpan>;
  // A cover of no width must not split the span in two at 3.
  EXPECT_EQ(subtract_covered_spans({{0, 10}}, 3, 3), (Spans{{0, 10}}));
  // One cover can shorten several spans: it takes the end of the first and the start of the
  // second.
  EXPECT_EQ(subtract_covered_spans({{0, 10}, {20, 30}}, 5, 25), (Spans{{0, 5}, {25, 30}}));
  EXPECT_EQ(subtract_covered_spans({{0, 10}}, -5, 15), Spans{});
  // Touching at 10 is not overlapping, so the span stays whole.
  EXPECT_EQ(subtract_covered_spans({{0, 10}}, 10, 15), (Spans{{0, 10}}));
}

TEST(SnowSurfaces, RoundsHalvesAwayFromZero) {
  // 0.25 has an exact binary form, so this is a true half: 2.5 tenths become 3, not the even 2.
  EXPECT_EQ(round_tenth(0.25), 0.3);
  EXPECT_EQ(round_tenth(-0.25), -0.3);
  EXPECT_EQ(round_tenth(1.04), 1.0);
}

MonitorInfo monitor(ScreenRect bounds, ScreenRect work, double scale) {
  MonitorInfo m;
  m.bounds = bounds;
  m.work = work;
  m.scale = scale;
  return m;
}

TEST(SnowMonitor, KeyInsetsAndTaskbar) {
  const auto info = pet_monitor_info_of(monitor({0, 0, 2560, 1440}, {0, 0, 2560, 1380}, 1.5));
  EXPECT_EQ(info.key, "0:0:2560x1440@1.50:0:0");
  // The work area ends 1440 - 1380 = 60 physical pixels above the bottom, which is 60 / 1.5 = 40
  // logical ones.
  EXPECT_DOUBLE_EQ(info.bottom_inset, 40);
  EXPECT_DOUBLE_EQ(info.logical_width, 2560 / 1.5);
  // An empty work area is the whole monitor; a scale under 0.5 is 0.5.
  const auto whole = pet_monitor_info_of(monitor({1920, 0, 3840, 1080}, {}, 0.2));
  // The last two numbers are the logical origin: 1920 / 0.5 = 3840. They use the raised scale, not
  // the 0.2 passed in.
  EXPECT_EQ(whole.key, "1920:0:1920x1080@0.50:3840:0");
  EXPECT_EQ(whole.bottom_inset, 0);

  const auto bar = pet_monitor_info_of(monitor({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1));
  const SnowOverlayGeometry g = snow_overlay_geometry(ScreenRect{0, 0, 1920, 1079}, bar);
  SnowSurfaces out;
  add_taskbar_surface(out, bar, g);
  ASSERT_EQ(out.surfaces.size(), 1u);
  // The ledge lies at 1080 - 40 = 1040, measured from the monitor's bottom, not from the overlay,
  // which ends one pixel earlier.
  EXPECT_EQ(out.surfaces[0], (SnowSurface{kTaskbarSurfaceId, 0, 1040, 1920, "taskbar"}));
  EXPECT_EQ(snow_top_limit(bar, g), 4);
  // A top panel of 30 px: the floor is 28; no bottom panel, no taskbar surface.
  const auto top = pet_monitor_info_of(monitor({0, 0, 1920, 1080}, {0, 30, 1920, 1080}, 1));
  // The limit is two less than the panel's 30 pixels. Without an overlay rectangle the geometry
  // comes from the monitor alone.
  EXPECT_EQ(snow_top_limit(top, snow_overlay_geometry(std::nullopt, top)), 28);
  SnowSurfaces none;
  add_taskbar_surface(none, top, snow_overlay_geometry(std::nullopt, top));
  EXPECT_TRUE(none.surfaces.empty());
}

TEST(SnowWindows, WhichWindowsCount) {
  WindowFacts base;
  base.viewable = true;
  base.pid = 2000;
  base.rect = ScreenRect{0, 0, 100, 100};
  struct Row {
    const char* name;
    void (*change)(WindowFacts&);
    bool counts;
  };
  // Each row changes one fact of a window that counts, so a failing row points to one rule.
  // Opacity counts from 20 up.
  const Row rows[] = {
      {"plain", [](WindowFacts&) {}, true},
      {"unmapped", [](WindowFacts& f) { f.viewable = false; }, false},
      {"minimised", [](WindowFacts& f) { f.minimised = true; }, false},
      {"own process", [](WindowFacts& f) { f.pid = 1000; }, false},
      {"other desktop", [](WindowFacts& f) { f.other_desktop = true; }, false},
      {"tool", [](WindowFacts& f) { f.tool = true; }, false},
      {"dock", [](WindowFacts& f) { f.shell = true; }, false},
      {"override redirect", [](WindowFacts& f) { f.override_redirect = true; }, false},
      {"empty input shape", [](WindowFacts& f) { f.input_transparent = true; }, false},
      {"opacity 19", [](WindowFacts& f) { f.opacity = 19; }, false},
      {"opacity 20", [](WindowFacts& f) { f.opacity = 20; }, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WindowFacts f = base;
    row.change(f);
    EXPECT_EQ(snow_window_counts(f, 1000), row.counts);
  }
  SnowOverlayGeometry g;
  g.width = 1000;
  g.height = 800;
  g.scale = 2;
  g.origin = {100, 0};
  EXPECT_FALSE(snow_window_rect(1, {300, 100, 320, 500}, g));  // 10 logical px wide
  EXPECT_FALSE(snow_window_rect(1, {0, 0, 100, 500}, g));    // right edge on the overlay's left
  // The origin is taken off before the scale: left is (300 - 100) / 2 = 100 and bottom is 300 / 2
  // = 150.
  const auto r = snow_window_rect(1, {300, 100, 500, 300}, g);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->left, 100);
  EXPECT_EQ(r->bottom, 150);
}

// Moves a surface and a wall together by x; everything else stays equal between two frames.
SnowFrame frame_with(double x) {
  SnowFrame f;
  f.monitor_key = "k";
  f.width = 1920;
  f.height = 1079;
  f.surfaces = {{256, x, 100, 200, "window"}};
  f.walls = {{512, 1, x, 100, 300, "left"}};
  return f;
}

TEST(SnowFrame, ChangesAboveOneAndAHalfPixels) {
  EXPECT_TRUE(snow_frame_changed(std::nullopt, frame_with(10)));
  // A move of exactly 1.5 is not a change yet; 1.6 in the next check is.
  EXPECT_FALSE(snow_frame_changed(frame_with(10), frame_with(11.5)));
  EXPECT_TRUE(snow_frame_changed(frame_with(10), frame_with(11.6)));
  SnowFrame other = frame_with(10);
  other.walls[0].side = "right";
  // Sides, like the paused flag below, are compared exactly; the tolerance is for positions.
  EXPECT_TRUE(snow_frame_changed(frame_with(10), other));
  other = frame_with(10);
  other.paused = true;
  EXPECT_TRUE(snow_frame_changed(frame_with(10), other));
  // The page reads these names, so the text is compared whole. Positions are written as floating
  // point even when whole, ids as integers.
  EXPECT_EQ(to_json(frame_with(10)).dump(),
            R"({"monitorKey":"k","width":1920.0,"height":1079.0,"paused":false,)"
            R"("surfaces":[{"id":256,"x":10.0,"y":100.0,"width":200.0,"kind":"window"}],)"
            R"("walls":[{"id":512,"windowId":1,"x":10.0,"top":100.0,"bottom":300.0,"side":"left"}]})");
}

}  // namespace
}  // namespace pawvella
