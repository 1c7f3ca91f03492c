// The window-control loop on a real X server under openbox: the pet window takes the pointer on its hit
// rectangle only (a click that comes with the pointer lands), all of it while the cursor is over it, and
// full-screen passthrough empties it.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "fake_host.h"
#include "platform/linux/window_system_linux.h"
#include "support/x11_windows.h"
#include "window_ctl/control_loop.h"

namespace pawvella {
namespace {

using namespace testing_support;

struct RealLoop {
  X11Windows x;
  std::unique_ptr<WindowSystem> windows = open_linux_window_system();
  std::shared_ptr<FakeWindowCtlHost> host = std::make_shared<FakeWindowCtlHost>(std::make_shared<FakeWindowWorld>());
  std::shared_ptr<WindowCtlState> state = std::make_shared<WindowCtlState>();
  xcb_window_t pet = 0;
  std::unique_ptr<WindowControlLoop> loop;

  explicit RealLoop(uint32_t events = 0) {
    pet = x.make(300, 200, 420, 330, true, false, events);
    host->add_shell_window(kPetLabel, pet);
    wait_for([&] {
      const auto f = windows->facts(pet);
      return f && f->viewable;
    });
    windows->set_state(pet, WindowStateFlag::kAbove, true);
    loop = std::make_unique<WindowControlLoop>(WindowCtl{host, state}, *windows);
  }
  // Rounds until `pred` holds (virtual time moves by each round's sleep; the server gets real time, and
  // `limit` of it ends only a wait for a state that never comes).
  bool rounds_until(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    for (const auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
      host->clock_.advance(loop->round());
      host->drain_main();
      if (pred()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  bool input_empty() {
    const auto f = windows->facts(pet);
    return f && f->input_transparent;
  }
  ScreenRect rect() { return *windows->facts(pet)->rect; }
};

TEST(ControlLoopX11, TheHitRectTakesThePointerAndAllOfThePetWhileTheCursorIsOnIt) {
  RealLoop t;
  ASSERT_TRUE(wait_for([&] { return t.windows->facts(t.pet)->rect.has_value(); }));
  const ScreenRect r = t.rect();
  ASSERT_TRUE(sh("xdotool mousemove " + std::to_string(r.left + 4) + " " + std::to_string(r.top + 4)));
  // The test window has the window manager's frame around it: the region is about the default hit
  // rectangle, holding the centre and not the corner.
  const ScreenPoint corner{r.left + 4, r.top + 4}, centre{r.left + 210, r.top + 165};
  EXPECT_TRUE(t.rounds_until([&] {
    const auto region = t.windows->facts(t.pet)->input_region;
    return region.size() == 1 && region[0].contains(centre) && !region[0].contains(corner) &&
           std::abs(region[0].width() - 0.72 * static_cast<double>(r.width())) < 4;
  })) << "away from the hit rectangle only it takes the pointer";
  ASSERT_TRUE(sh("xdotool mousemove " + std::to_string(r.left + 210) + " " + std::to_string(r.top + 165)));
  EXPECT_TRUE(t.rounds_until([&] {
    const auto f = t.windows->facts(t.pet);
    return !f->input_transparent && f->input_region.empty();
  })) << "on it, the whole window";
}

TEST(ControlLoopX11, AClickThatComesWithThePointerLandsOnTheHitRectOnly) {
  X11Windows x;
  const xcb_window_t beneath = x.make(0, 0, 1000, 800, true, true, XCB_EVENT_MASK_BUTTON_PRESS);
  ASSERT_TRUE(wait_for([&] { return open_linux_window_system()->facts(beneath)->viewable; }));
  RealLoop t(XCB_EVENT_MASK_BUTTON_PRESS);
  ASSERT_TRUE(wait_for([&] { return t.windows->facts(t.pet)->rect.has_value() && t.windows->facts(t.pet)->above; }));
  const ScreenRect r = t.rect();
  ASSERT_TRUE(sh("xdotool mousemove " + std::to_string(r.left - 150) + " " + std::to_string(r.top + 165)));
  ASSERT_TRUE(t.rounds_until(
      [&] { return t.state->click_through_applied.load() && !t.windows->facts(t.pet)->input_region.empty(); }));
  // No round runs between the move and the press.
  const auto click = [&](int px, int py) {
    x.drop_events();
    t.x.drop_events();
    sh("xdotool mousemove " + std::to_string(px) + " " + std::to_string(py) + " click 1");
    // Whichever window the press reaches, however long the server takes to send it.
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10); std::chrono::steady_clock::now() < end;) {
      if (t.x.wait_button_press(std::chrono::milliseconds(10)) == t.pet) return t.pet;
      if (const xcb_window_t w = x.wait_button_press(std::chrono::milliseconds(10))) return w;
    }
    return xcb_window_t(0);
  };
  EXPECT_EQ(click(r.left + 210, r.top + 165), t.pet) << "the press reaches the pet at once";
  ASSERT_TRUE(sh("xdotool mousemove " + std::to_string(r.left - 150) + " " + std::to_string(r.top + 165)));
  EXPECT_EQ(click(r.left + 10, r.top + 10), beneath) << "the transparent corner lets it through";
}

TEST(ControlLoopX11, AFullScreenWindowInFrontEmptiesTheRegion) {
  RealLoop t;
  ASSERT_TRUE(wait_for([&] { return t.windows->facts(t.pet)->rect.has_value(); }));
  const ScreenRect r = t.rect();
  ASSERT_TRUE(sh("xdotool mousemove " + std::to_string(r.left + 210) + " " + std::to_string(r.top + 165)));
  ASSERT_TRUE(t.rounds_until([&] { return !t.input_empty() && !t.state->click_through_applied.load(); }));
  // Another process's window: its pid is not ours.
  const xcb_window_t game = t.x.make(0, 0, 640, 480);
  const uint32_t other_pid = 1;
  xcb_change_property(t.x.connection(), XCB_PROP_MODE_REPLACE, game, t.x.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &other_pid);
  xcb_flush(t.x.connection());
  ASSERT_TRUE(wait_for([&] { return t.windows->facts(game).has_value() && t.windows->facts(game)->viewable; }));
  ASSERT_TRUE(sh("wmctrl -i -r " + std::to_string(game) + " -b add,fullscreen"));
  ASSERT_TRUE(sh("xdotool windowactivate --sync " + std::to_string(game)));
  EXPECT_TRUE(t.rounds_until([&] { return t.state->passthrough_in_force() && t.input_empty(); }));
  EXPECT_EQ(t.host->payloads("game-passthrough-changed"), (std::vector<std::string>{"true"}));
  xcb_destroy_window(t.x.connection(), game);
  xcb_flush(t.x.connection());
  EXPECT_TRUE(t.rounds_until([&] { return !t.state->passthrough_in_force() && !t.input_empty(); }));
}

}  // namespace
}  // namespace pawvella
