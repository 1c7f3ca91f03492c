// The X11 window system under openbox: input regions, pointer, monitors, show-desktop and stacking.
#include <gtest/gtest.h>

#include "platform/linux/window_system_linux.h"
#include "support/x11_windows.h"

namespace pawvella {
namespace {

using namespace testing_support;

// Runs the Linux window system against a live X server and window manager, with xdotool, wmctrl
// and xrandr acting from outside. Most changes are requests that take effect later, so the tests
// send one and poll with wait_for until facts(), monitors() or pointer() shows it. A window made
// here first passes managed(), which waits until it is viewable and can be found in the stacking
// walk; acting sooner would race the window manager. The tests share one screen and pointer, so
// they undo changes such as an added monitor or a pressed button.
bool managed(WindowSystem& ws, NativeWindow w) {
  return wait_for([&] {
    const auto f = ws.facts(w);
    return f && f->viewable && ws.walk_above(w, 0, [](NativeWindow, const WindowFacts&) { return true; });
  });
}

// Clicks at a point of the screen and returns the window that got the press. Older events are
// dropped first, or a press left from an earlier click could be taken for this one.
xcb_window_t click_at(X11Windows& x, int px, int py) {
  x.drop_events();
  sh("xdotool mousemove " + std::to_string(px) + " " + std::to_string(py) + " click 1");
  return x.wait_button_press();
}

// A window taking presses, and over it a kept-above one like the pet (so that the window manager's raise on a
// click beneath does not cover it).
struct OverAWindow {
  X11Windows x;
  std::unique_ptr<WindowSystem> ws = open_linux_window_system();
  xcb_window_t beneath = 0, pet = 0;

  // Builds the pair in order and names the step that failed, which a constructor could not hand to
  // ASSERT_TRUE. The pet is asked for at 200,150 to 620,480, inside the 800 by 600 window beneath,
  // so a click that passes through it has a window to land on.
  testing::AssertionResult made() {
    if (!ws) return testing::AssertionFailure() << "no window system";
    beneath = x.make(0, 0, 800, 600, true, true, XCB_EVENT_MASK_BUTTON_PRESS);
    if (!managed(*ws, beneath)) return testing::AssertionFailure() << "the window beneath is not managed";
    pet = x.make(200, 150, 420, 330, true, true, XCB_EVENT_MASK_BUTTON_PRESS);
    if (!managed(*ws, pet) || !ws->set_state(pet, WindowStateFlag::kAbove, true) ||
        !wait_for([&] { return ws->facts(pet)->above; }))
      return testing::AssertionFailure() << "the window above is not managed and kept above";
    return testing::AssertionSuccess();
  }
};

TEST(WindowSystemX11, AnEmptyInputRegionPassesClicksToTheWindowBeneath) {
  OverAWindow w;
  ASSERT_TRUE(w.made());
  // The names bind by position, so they must follow the order of the fields in OverAWindow.
  auto& [x, ws, beneath, pet] = w;
  // The place is read back rather than assumed, since the window manager may move a new window. At
  // 200,150 to 620,480 the centre would be 410,315.
  const ScreenRect r = *ws->facts(pet)->rect;
  const int cx = static_cast<int>((r.left + r.right) / 2), cy = static_cast<int>((r.top + r.bottom) / 2);
  // Shows that the pet takes the click to begin with, so the later change of target comes from the
  // input region.
  EXPECT_EQ(click_at(x, cx, cy), pet);

  ASSERT_TRUE(ws->set_click_through(pet, true));
  // The click must wait until the server reports the new region, or it could still meet the old
  // one.
  ASSERT_TRUE(wait_for([&] { return ws->facts(pet)->input_transparent; }));
  EXPECT_EQ(click_at(x, cx, cy), beneath) << "the click passes through the whole window";

  ASSERT_TRUE(ws->set_click_through(pet, false));
  ASSERT_TRUE(wait_for([&] { return !ws->facts(pet)->input_transparent; }));
  EXPECT_EQ(click_at(x, cx, cy), pet);
}

TEST(WindowSystemX11, AnInputRegionTakesClicksOnlyInsideIt) {
  OverAWindow w;
  ASSERT_TRUE(w.made());
  auto& [x, ws, beneath, pet] = w;

  // Two squares of the window, and a strip reaching past its right edge (in bands of their own: the server
  // keeps a region as bands of rectangles from the top).
  ASSERT_TRUE(ws->set_input_region(pet, {{20, 30, 120, 130}, {300, 200, 340, 240}, {400, 280, 900, 300}}));
  ASSERT_TRUE(wait_for([&] { return ws->facts(pet)->input_region.size() == 3; }));
  // Rectangles are set relative to the window but read back in screen coordinates, so they can be
  // passed straight to click_at.
  const WindowFacts f = *ws->facts(pet);
  EXPECT_FALSE(f.input_transparent);
  const ScreenRect a = f.input_region[0], b = f.input_region[1];
  EXPECT_EQ(a.width(), 100);
  EXPECT_EQ(a.height(), 100);
  // Only distances are compared, because the window's place on the screen is not fixed: 300 - 20
  // is 280 across and 200 - 30 is 170 down.
  EXPECT_EQ(b.left - a.left, 280);
  EXPECT_EQ(b.top - a.top, 170);
  // The strip starts at 400 in a window 420 wide, so 20 of its 500 pixels remain.
  EXPECT_EQ(f.input_region[2].width(), 20) << "cut at the window's edge";
  EXPECT_EQ(click_at(x, a.left + 50, a.top + 50), pet);
  EXPECT_EQ(click_at(x, b.left + 5, b.top + 5), pet);
  // This is 170 across in the window, past the first square's right edge at 120 and short of the
  // second's left edge at 300.
  EXPECT_EQ(click_at(x, a.left + 150, a.top + 50), beneath) << "between the squares the click passes";
  // This is 135 down in the window, five pixels below the square's bottom edge at 130.
  EXPECT_EQ(click_at(x, a.left + 50, a.top + 105), beneath) << "just below the first square";

  // An empty list means that no point takes clicks; it does not bring back the whole window.
  ASSERT_TRUE(ws->set_input_region(pet, {}));
  ASSERT_TRUE(wait_for([&] { return ws->facts(pet)->input_transparent; }));
  EXPECT_TRUE(ws->facts(pet)->input_region.empty());
  EXPECT_EQ(click_at(x, a.left + 50, a.top + 50), beneath);

  // Ending click-through restores the whole window even though the empty region came from
  // set_input_region.
  ASSERT_TRUE(ws->set_click_through(pet, false));
  ASSERT_TRUE(wait_for([&] { return !ws->facts(pet)->input_transparent; }));
  EXPECT_TRUE(ws->facts(pet)->input_region.empty()) << "the whole window is no partial region";
  // The spot between the old squares takes the click again, so nothing of the earlier partial
  // region remains.
  EXPECT_EQ(click_at(x, a.left + 150, a.top + 50), pet);
}

TEST(WindowSystemX11, PointerPositionAndButtons) {
  auto ws = open_linux_window_system();
  ASSERT_TRUE(sh("xdotool mousemove 31 47"));
  auto p = ws->pointer();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->position, (ScreenPoint{31, 47}));
  EXPECT_FALSE(p->any_button());
  ASSERT_TRUE(sh("xdotool mousedown 1"));
  EXPECT_TRUE(wait_for([&] { return ws->pointer()->left; }));
  // The release is checked too, and it leaves the pointer with no button held for the tests that
  // follow.
  ASSERT_TRUE(sh("xdotool mouseup 1"));
  EXPECT_TRUE(wait_for([&] { return !ws->pointer()->left; }));
}

TEST(WindowSystemX11, OneMonitorWithItsWorkArea) {
  auto ws = open_linux_window_system();
  const auto monitors = ws->monitors();
  ASSERT_EQ(monitors.size(), 1u);
  // The test needs a screen of exactly 1280 by 800. The work area must only be non-empty, as
  // panels may take part of the screen.
  EXPECT_EQ(monitors[0].bounds, (ScreenRect{0, 0, 1280, 800}));
  EXPECT_FALSE(monitors[0].work.empty());
  EXPECT_TRUE(monitors[0].primary);
}

// The list is kept between calls; the server's change notices refresh it.
TEST(WindowSystemX11, MonitorsFollowTheServersChanges) {
  auto ws = open_linux_window_system();
  // This first read fills the kept list, so the monitor added next can be seen only if the list is
  // refreshed.
  ASSERT_EQ(ws->monitors().size(), 1u);
  ASSERT_TRUE(sh("xrandr --setmonitor LEFTHALF 640/169x800/211+0+0 none"));
  const bool added = wait_for([&] { return ws->monitors().size() == 2; });
  // Removed before the assertion below, which would leave the test on failure and keep the extra
  // monitor on the server.
  sh("xrandr --delmonitor LEFTHALF");
  ASSERT_TRUE(added) << "a monitor set after the first read is listed";
  EXPECT_TRUE(wait_for([&] { return ws->monitors().size() == 1; })) << "and its removal too";
  EXPECT_EQ(ws->monitors()[0].bounds, (ScreenRect{0, 0, 1280, 800}));
}

TEST(WindowSystemX11, ShowDesktopHidesAndAPagerActivationRestoresWithoutFocus) {
  X11Windows x;
  auto ws = open_linux_window_system();
  const xcb_window_t keeper = x.make(0, 0, 300, 200);
  ASSERT_TRUE(managed(*ws, keeper));
  // Gives the focus to another window first, so the check at the end can tell whether restoring
  // the pet took it.
  ASSERT_TRUE(sh("xdotool windowactivate --sync " + std::to_string(keeper)));
  const xcb_window_t pet = x.make(400, 300, 200, 150, true, false);
  ASSERT_TRUE(managed(*ws, pet));
  ASSERT_TRUE(sh("wmctrl -k on"));
  ASSERT_TRUE(wait_for([&] { return ws->facts(pet)->minimised; })) << "hidden by show-desktop counts as minimised";
  EXPECT_TRUE(ws->showing_desktop());
  ASSERT_TRUE(ws->restore_without_focus(pet));
  ASSERT_TRUE(wait_for([&] { return ws->facts(pet)->viewable && !ws->facts(pet)->minimised; }));
  EXPECT_NE(ws->foreground(), pet) << "a window that refuses focus is not activated";
  sh("wmctrl -k off");
}

TEST(WindowSystemX11, AboveStateAndRestackBelowASibling) {
  X11Windows x;
  auto ws = open_linux_window_system();
  const xcb_window_t a = x.make(0, 0, 300, 200);
  const xcb_window_t b = x.make(100, 100, 300, 200);
  ASSERT_TRUE(managed(*ws, a));
  ASSERT_TRUE(managed(*ws, b));
  // The state is set and then cleared, so both directions are tested. It must be off before the
  // restacking, since a kept-above window would stay over b.
  ASSERT_TRUE(ws->set_state(a, WindowStateFlag::kAbove, true));
  ASSERT_TRUE(wait_for([&] { return ws->facts(a)->above; }));
  ASSERT_TRUE(ws->set_state(a, WindowStateFlag::kAbove, false));
  ASSERT_TRUE(wait_for([&] { return !ws->facts(a)->above; }));
  // Walks the windows over a and notes whether b is among them; returning true keeps the walk
  // going. It reads the order anew on each call, so wait_for can poll it.
  const auto above_a = [&] {
    bool b_above = false;
    ws->walk_above(a, 128, [&](NativeWindow id, const WindowFacts&) {
      b_above = b_above || id == b;
      return true;
    });
    return b_above;
  };
  // Raises a over b first, so that placing it below b afterwards is a real change and not the
  // order the windows were made in.
  ASSERT_TRUE(ws->restack(a, kNoWindow, true));
  ASSERT_TRUE(wait_for([&] { return !above_a(); }));
  ASSERT_TRUE(ws->restack(a, b, false));
  EXPECT_TRUE(wait_for(above_a)) << "a is directly below b";
}

TEST(WindowSystemX11, MovesTheOuterFrameAndReadsItsProcess) {
  X11Windows x;
  auto ws = open_linux_window_system();
  const xcb_window_t w = x.make(10, 10, 300, 200);
  ASSERT_TRUE(managed(*ws, w));
  // The test process makes the window itself, so its own process id is expected.
  EXPECT_EQ(ws->facts(w)->pid, static_cast<uint32_t>(getpid()));
  // The target is the corner of the outer frame, and facts() measures the same corner, so a title
  // bar or border must not shift the values read back.
  ASSERT_TRUE(ws->move_window(w, {321, 234}));
  EXPECT_TRUE(wait_for([&] { return ws->facts(w)->rect->left == 321 && ws->facts(w)->rect->top == 234; }))
      << ws->facts(w)->rect->left << "," << ws->facts(w)->rect->top;
}

}  // namespace
}  // namespace pawvella
