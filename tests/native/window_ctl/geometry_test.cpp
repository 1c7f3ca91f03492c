// Pet scale, position and viewport insets on fake monitors.
#include "window_ctl/pet_geometry.h"

#include <gtest/gtest.h>

#include "fake_host.h"
#include "window_ctl/viewport_insets.h"

namespace pawvella {
namespace {

using namespace testing_support;

// Needs the pet window and its rectangle to exist; both optionals are read unchecked.
ScreenRect pet_rect(PetWorld& t) { return *t.world->facts(kPetWindow)->rect; }

TEST(PetScale, ClampsToTheRangeAndSkipsAnUnchangedSize) {
  struct Row {
    double scale;
    PixelSize size;
  };
  // The sizes show the limits: 5 is held at 2 (840 x 660), 0.1 is raised to 0.3 (126 x 99), and a
  // NaN counts as 1.
  for (const Row& row : {Row{5, {840, 660}}, Row{0.1, {126, 99}}, Row{1.5, {630, 495}}, Row{std::nan(""), {420, 330}}})
    EXPECT_EQ(pet_logical_size(row.scale), row.size) << row.scale;
  PetWorld t;
  ASSERT_EQ(set_pet_scale(t.ctl, t.windows, 1.0), std::nullopt);
  EXPECT_TRUE(t.host->saves.empty()) << "the same size changes and saves nothing";
  // The value beyond the range is clamped and not refused, so the call succeeds, resizes the
  // window and saves the position once.
  ASSERT_EQ(set_pet_scale(t.ctl, t.windows, 5), std::nullopt);
  EXPECT_EQ(pet_rect(t).width(), 840);
  EXPECT_EQ(t.host->saves.size(), 1u);
}

// Each row on the monitor doubles a 420 x 330 window. The half in which its centre lies decides,
// separately for each axis, which edge stays fixed.
TEST(PetScale, GrowsAwayFromTheNearerCornerAndStaysOnTheMonitor) {
  const ScreenRect monitor{0, 0, 1920, 1080};
  struct Row {
    const char* name;
    ScreenRect window;
    IntPoint at;
  };
  // In the third row the centre is at x = 1110, right of 960, so the right edge 1320 stays and x
  // becomes 1320 - 840 = 480. In the last row the same rule gives 1280, which would overhang, so x
  // is limited to 1920 - 840 = 1080.
  const Row rows[] = {
      {"bottom-right quarter grows to the top-left", {1400, 700, 1820, 1030}, {1400 - 420, 700 - 330}},
      {"top-left quarter grows to the bottom-right", {100, 100, 520, 430}, {100, 100}},
      {"the right half keeps its right edge", {900, 100, 1320, 430}, {480, 100}},
      {"past the right edge is pulled in", {1700, 100, 2120, 430}, {1920 - 840, 100}},
  };
  for (const Row& row : rows)
    EXPECT_EQ(rescaled_position(row.window, monitor, {840, 660}), row.at) << row.name;
  // Without a monitor there is neither a nearer corner nor a limit, so the top-left corner stays.
  EXPECT_EQ(rescaled_position({5000, 5000, 5420, 5330}, std::nullopt, {840, 660}), (IntPoint{5000, 5000}));
}

// The failure comes back as text for the caller; success is an empty optional.
TEST(PetScale, WithoutThePetWindowFailsWithItsText) {
  PetWorld t;
  t.host->remove_shell_window(kPetLabel);
  EXPECT_EQ(set_pet_scale(t.ctl, t.windows, 1.2), "pet window not found");
}

TEST(PetStart, AScaleOf1Point004KeepsTheCreatedSize) {
  PetWorld t;
  apply_pet_scale(t.ctl, t.windows, 1.004, true, false);
  // The steps queued on the main thread must run before the log is read, or the check would pass
  // without having tested anything.
  t.host->drain_main();
  // Searching backwards from position 0 can match only at the start of the line, so this looks for
  // log lines that begin with "size".
  for (const auto& line : t.host->log()) EXPECT_EQ(line.rfind("size", 0), std::string::npos) << line;
}

TEST(PetStart, RestoresASavedPositionOnlyWhenMoreThan63PxAreOnAMonitor) {
  struct Row {
    const char* name;
    SavedPosition saved;
    IntPoint at;
  };
  // This is (1476, 726), the fallback when too little of the saved place is on a monitor.
  const IntPoint corner{1920 - 420 - 24, 1080 - 330 - 24};
  const Row rows[] = {
      {"well inside", {300, 200, 1}, {300, 200}},
      {"64 px on screen", {1920 - 64, 200, 1}, {1920 - 64, 200}},
      {"20 px inside the right edge", {1900, 200, 1}, corner},
      {"on a monitor that is gone", {3000, 200, 1}, corner},
  };
  // A new world for each row keeps one restored position from affecting the next.
  for (const Row& row : rows) {
    PetWorld t;
    t.host->saved = row.saved;
    restore_saved_pet_position(t.ctl, t.windows, t.host->saved);
    EXPECT_EQ((IntPoint{pet_rect(t).left, pet_rect(t).top}), row.at) << row.name;
  }
}

TEST(PetStart, TheDefaultCornerUsesTheMonitorScale) {
  MonitorInfo m;
  m.bounds = {1920, 0, 3840, 1080};
  m.scale = 1.5;
  // Both the pet size and the 24 px margin are multiplied by 1.5, to 630 x 495 and 36, which gives
  // (3174, 549).
  EXPECT_EQ(default_corner_target(m, std::nullopt), (IntPoint{3840 - 630 - 36, 1080 - 495 - 36}));
  // A measured size of 50 x 50 is too small to be a finished window, so the standard size is used
  // as if none were known.
  EXPECT_EQ(default_corner_target(m, PixelSize{50, 50}), (IntPoint{3840 - 630 - 36, 1080 - 495 - 36})) << "not laid out";
  m.bounds = {0, 0, 300, 200};
  m.scale = 1;
  // 300 - 420 - 24 is negative, so the result is held at the monitor's own corner.
  EXPECT_EQ(default_corner_target(m, PixelSize{420, 330}), (IntPoint{0, 0})) << "never left of or above the monitor";
}

TEST(PetPosition, WhileDockedTheUndockedPlaceIsSaved) {
  PetWorld t;
  // The window itself still stands at (1000, 600), so a saved (500, 400) can only come from the
  // record.
  t.state->dock.with([](DockRecord& d) {
    d.edge = PetDockEdge::kLeft;
    d.pre_dock = IntPoint{500, 400};
  });
  persist_pet_position(t.ctl, t.windows);
  ASSERT_EQ(t.host->saves.size(), 1u);
  EXPECT_EQ(t.host->saves[0].x, 500);
  EXPECT_EQ(t.host->saves[0].y, 400);
  // Still docked and now minimised: the place before docking is not saved again either.
  t.world->edit(kPetWindow, [](WindowFacts& f) { f.minimised = true; });
  persist_pet_position(t.ctl, t.windows);
  EXPECT_EQ(t.host->saves.size(), 1u) << "never while minimised";
}

// Without a display the window system cannot be asked: the last rectangle seen is saved, or the place
// before docking, by the same rule; nothing when no rectangle was ever seen.
TEST(PetPosition, TheLastKnownPlaceIsSavedWithoutTheWindowSystem) {
  struct Row {
    const char* name;
    std::optional<WindowRectRecord> seen;
    std::optional<IntPoint> pre_dock;
    std::optional<SavedPosition> saved;
  };
  // The docked row takes its position from before docking but its scale from the last rectangle. A
  // place at x = -32000 is where Windows parks minimised windows; it is not a real position, so
  // nothing is saved.
  const Row rows[] = {
      {"the last rectangle", WindowRectRecord{640, 300, 630, 495, 1.5}, std::nullopt, SavedPosition{640, 300, 1.5}},
      {"docked: the place before", WindowRectRecord{0, 300, 420, 330, 1}, IntPoint{500, 400}, SavedPosition{500, 400, 1}},
      {"docked from a parked place", WindowRectRecord{0, 300, 420, 330, 1}, IntPoint{-32000, 400}, std::nullopt},
      {"never seen", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PetWorld t;
    t.state->pet_window_rect.set(row.seen);
    if (row.pre_dock)
      t.state->dock.with([&](DockRecord& d) {
        d.edge = PetDockEdge::kLeft;
        d.pre_dock = row.pre_dock;
      });
    // The window system would answer otherwise: it must not be asked.
    t.world->edit(kPetWindow, [](WindowFacts& f) { f.rect = ScreenRect{10, 10, 430, 340}; });
    persist_last_known_pet_position(t.ctl);
    ASSERT_EQ(t.host->saves.size(), row.saved ? 1u : 0u);
    // Rows that expect no save are finished after the count; reading the first save would run past
    // the empty list.
    if (!row.saved) continue;
    EXPECT_EQ(t.host->saves[0].x, row.saved->x);
    EXPECT_EQ(t.host->saves[0].y, row.saved->y);
    EXPECT_DOUBLE_EQ(t.host->saves[0].dpi, row.saved->dpi);
  }
}

// Uses one scale for the window and its monitor, and by default the same 1040 px work area as
// PetWorld.
PetGeometry geometry(ScreenRect rect, double scale, ScreenRect work = {0, 0, 1920, 1040}) {
  PetGeometry g;
  g.exists = true;
  g.rect = rect;
  g.scale = scale;
  MonitorInfo m;
  m.bounds = {0, 0, 1920, 1080};
  m.work = work;
  m.scale = scale;
  g.monitor = m;
  return g;
}

TEST(ViewportInsets, LogicalClipsAndDistancesToATenth) {
  // 30 physical px past the right work-area edge at scale 1.5.
  const auto i = compute_pet_viewport_insets(geometry({1920 - 630 + 30, 100, 1920 + 30, 595}, 1.5));
  // The 30 physical px past the edge are 20 logical px at 1.5. The same overhang appears as a
  // positive clip and as a negative distance.
  EXPECT_EQ(i.clip_right, 20);
  EXPECT_EQ(i.dist_right, -20);
  EXPECT_TRUE(i.near_right);
  EXPECT_EQ(i.win_w, 420);
  EXPECT_EQ(i.win_h, 330);
  // The text fixes the key order and number format. The left distance is 1320 / 1.5 = 880.
  EXPECT_EQ(to_json(i).dump(),
            R"({"clipLeft":0.0,"clipRight":20.0,"clipTop":0.0,"clipBottom":0.0,"winW":420.0,"winH":330.0,)"
            R"("distLeft":880.0,"distRight":-20.0,"nearLeft":false,"nearRight":true})");
}

TEST(ViewportInsets, DefaultsForUnusableGeometryAndBoundsForAnEmptyWorkArea) {
  const PetViewportInsets defaults;
  auto minimised = geometry({0, 0, 420, 330}, 1);
  minimised.minimised = true;
  EXPECT_EQ(compute_pet_viewport_insets(minimised), defaults);
  // A width of 63 px is too small to be a laid-out pet window, so its real distances are not
  // reported.
  EXPECT_EQ(compute_pet_viewport_insets(geometry({0, 0, 63, 330}, 1)), defaults);
  EXPECT_EQ(compute_pet_viewport_insets(geometry({-20000, 0, -19580, 330}, 1)), defaults);
  // The window's bottom is at 1330, so the clip is 1330 - 1080 = 250. The usual 1040 px work area
  // would have given 290.
  const auto i = compute_pet_viewport_insets(geometry({0, 1000, 420, 1330}, 1, ScreenRect{}));
  EXPECT_EQ(i.clip_bottom, 250) << "measured against the bounds, 1080";
  PetGeometry no_monitor = geometry({10, 10, 640, 505}, 1.5);
  no_monitor.monitor.reset();
  const auto j = compute_pet_viewport_insets(no_monitor);
  EXPECT_EQ(j.win_w, 420);
  // Without a monitor the size is still converted, but the distance keeps its default of 9999.
  EXPECT_EQ(j.dist_left, 9999);
}

// The two calls differ here: emitting is skipped, so the page keeps its last values, while a
// direct query still answers, with the defaults.
TEST(ViewportInsets, AMinimisedPetEmitsNothing) {
  PetWorld t;
  t.world->edit(kPetWindow, [](WindowFacts& f) { f.minimised = true; });
  emit_pet_viewport_insets(*t.host, t.windows);
  EXPECT_TRUE(t.host->payloads("pet-viewport-insets").empty());
  EXPECT_EQ(pet_viewport_insets(*t.host, t.windows), PetViewportInsets{});
}

}  // namespace
}  // namespace pawvella
