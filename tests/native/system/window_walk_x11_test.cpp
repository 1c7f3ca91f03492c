// The occlusion walk over real windows managed by openbox, kept current from the server's events.
#include <gtest/gtest.h>

#include "platform/linux/window_system_linux.h"
#include "support/x11_windows.h"
#include "system/window_walk.h"

namespace pawvella {
namespace {

using namespace testing_support;

bool listed(WindowSystem& ws, NativeWindow w) {
  return wait_for([&] {
    const auto f = ws.facts(w);
    return f && f->viewable && f->rect && ws.walk_above(w, 0, [](NativeWindow, const WindowFacts&) { return true; });
  });
}

TEST(WindowWalkX11, CoveringHiddenClickThroughAndPanelWindows) {
  X11Windows x;
  auto ws = open_linux_window_system();
  ASSERT_TRUE(ws);
  const xcb_window_t base = x.make(0, 0, 600, 400);
  ASSERT_TRUE(listed(*ws, base));
  const xcb_window_t covering = x.make(100, 100, 200, 200);
  const xcb_window_t transparent = x.make(300, 100, 200, 200);
  x.empty_input(transparent);
  x.make(20, 300, 200, 80, false);  // never mapped
  ASSERT_TRUE(listed(*ws, covering));
  ASSERT_TRUE(listed(*ws, transparent));
  ASSERT_TRUE(wait_for([&] { return ws->facts(transparent)->input_transparent; }));

  EXPECT_TRUE(point_occluded_by_higher_window(*ws, base, kNoWindow, false, {150, 150}));
  EXPECT_FALSE(point_occluded_by_higher_window(*ws, base, kNoWindow, false, {350, 150})) << "empty input region";
  EXPECT_FALSE(point_occluded_by_higher_window(*ws, base, kNoWindow, false, {50, 320})) << "unmapped";
  EXPECT_FALSE(point_occluded_by_higher_window(*ws, base, covering, false, {150, 150})) << "the window to ignore";
  EXPECT_FALSE(point_occluded_by_higher_window(*ws, covering, kNoWindow, false, {150, 150})) << "nothing above it there";
  EXPECT_TRUE(rect_occluded_by_higher_window(*ws, base, kNoWindow, false, {0, 0, 600, 400}));

  // The frame counts: openbox decorates the window, and its title bar lies above the client area.
  const ScreenRect frame = *ws->facts(covering)->rect;
  EXPECT_GT(frame.height(), 200) << "the title bar is part of the rectangle";
  EXPECT_TRUE(point_occluded_by_higher_window(*ws, base, kNoWindow, false, {150, frame.top + 1}));

  // A panel type set after the window was seen is picked up from its PropertyNotify.
  x.set_atom_list(covering, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DOCK");
  ASSERT_TRUE(wait_for([&] { return ws->facts(covering)->shell; }));
  EXPECT_FALSE(point_occluded_by_higher_window(*ws, base, kNoWindow, false, {150, 150}));

  const xcb_window_t topmost = x.make(100, 100, 200, 200);
  ASSERT_TRUE(listed(*ws, topmost));
  ASSERT_TRUE(sh("wmctrl -i -r " + std::to_string(topmost) + " -b add,above"));
  ASSERT_TRUE(wait_for([&] { return ws->facts(topmost)->above; }));
  EXPECT_TRUE(point_occluded_by_higher_window(*ws, base, kNoWindow, false, {150, 150}));
  EXPECT_FALSE(rect_occluded_by_higher_window(*ws, base, kNoWindow, true, {0, 0, 600, 400})) << "filter skips it";

  x.unmap(topmost);
  ASSERT_TRUE(wait_for([&] { return !ws->facts(topmost) || !ws->facts(topmost)->viewable; }));
  EXPECT_FALSE(point_occluded_by_higher_window(*ws, base, kNoWindow, false, {150, 150}));
}

TEST(WindowWalkX11, AWindowOnAnotherWorkspaceDoesNotCover) {
  X11Windows x;
  auto ws = open_linux_window_system();
  const xcb_window_t base = x.make(0, 0, 400, 300);
  const xcb_window_t other = x.make(50, 50, 200, 200);
  ASSERT_TRUE(listed(*ws, base));
  ASSERT_TRUE(listed(*ws, other));
  EXPECT_TRUE(point_occluded_by_higher_window(*ws, base, kNoWindow, false, {100, 100}));
  ASSERT_TRUE(sh("wmctrl -i -r " + std::to_string(other) + " -t 1"));
  EXPECT_TRUE(wait_for([&] { return !point_occluded_by_higher_window(*ws, base, kNoWindow, false, {100, 100}); }));
}

}  // namespace
}  // namespace pawvella
