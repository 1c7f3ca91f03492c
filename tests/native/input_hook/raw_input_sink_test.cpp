// The raw-input sink on a scripted window system: key and button events, privacy, hotkeys, held tables.
#include "input_hook/raw_input_sink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input_hook/gaze_fallback.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_input.h"
#include "support/fake_pet_window.h"

namespace pawvella {
namespace {

using std::chrono::milliseconds;
using Kind = RawInputReport::Kind;

constexpr uint32_t kA = 30, kS = 31, kJ = 36, kCtrl = 29, kAlt = 56, kShift = 42, kPause = 119;

struct Sink {
  InputHookState input;
  testing::FakePetWindow pet;
  InputEventQueue queue;
  FakeClock clock;
  FakeInputQueries queries;
  int clicks = 0;
  RawInputSink sink{input, pet, queue, clock,
                    RawInputSinkOptions{false, 4242, [] { return true; }, [this] { ++clicks; }}};

  Sink() { input.hotkey_bindings = default_hotkey_bindings(); }

  // The server holds the key down while its press is read, and up once it is released.
  void key(uint32_t code, bool press) {
    if (press) queries.set_key(code, true);
    sink.on_report({Kind::kKey, code, press}, queries);
    if (!press) queries.set_key(code, false);
  }
  void tap(uint32_t code) {
    key(code, true);
    key(code, false);
  }
  void button(uint32_t number, bool press) {
    queries.set_button(number, press);
    sink.on_report({Kind::kButton, number, press}, queries);
  }
  void motion(double dx, double dy, bool pen = false) {
    sink.on_report({Kind::kMotion, 0, false, dx, dy, false, pen}, queries);
  }
  std::vector<std::string> drain() {
    std::vector<std::string> out;
    while (auto event = queue.try_pop()) out.push_back(event->to_json().dump());
    return out;
  }
};

using Texts = std::vector<std::string>;

TEST(RawInputSink, KeyPressAndReleaseWithAutoRepeatGivingOneDown) {
  Sink s;
  s.key(kA, true);
  s.key(kA, true);  // auto-repeat while the key is down
  s.key(kA, true);
  s.key(kA, false);
  EXPECT_EQ(s.drain(), (Texts{R"({"kind":"key_down","code":"KeyA"})", R"({"kind":"key_up","code":"KeyA"})"}));
  EXPECT_EQ(s.input.input_event_count.load(), 4u);
  s.key(kPause, true);  // no name: counted, not sent
  EXPECT_TRUE(s.drain().empty());
  EXPECT_EQ(s.input.input_event_count.load(), 5u);
}

TEST(RawInputSink, PrivacyFormCarriesTheHandOnly) {
  for (const bool by_password_field : {false, true}) {
    SCOPED_TRACE(by_password_field ? "password field" : "privacy mode");
    Sink s;
    (by_password_field ? s.input.password_shield : s.input.privacy_mode).store(true);
    s.tap(kA);
    s.tap(kJ);
    EXPECT_EQ(s.drain(), (Texts{R"({"kind":"key_down","side":"R"})", R"({"kind":"key_up","side":"R"})",
                                R"({"kind":"key_down","side":"L"})", R"({"kind":"key_up","side":"L"})"}));
  }
}

TEST(RawInputSink, HotkeyReplacesTheKeyDownButNotTheRelease) {
  Sink s;
  s.key(kCtrl, true);
  s.key(kAlt, true);
  s.tap(kS);
  s.key(kAlt, false);
  s.key(kCtrl, false);
  EXPECT_EQ(s.drain(), (Texts{R"({"kind":"key_down","code":"ControlLeft"})", R"({"kind":"key_down","code":"AltLeft"})",
                              R"({"kind":"hotkey_action","code":"toggleSettings"})", R"({"kind":"key_up","code":"KeyS"})",
                              R"({"kind":"key_up","code":"AltLeft"})", R"({"kind":"key_up","code":"ControlLeft"})"}));
  // With Shift too the chord is no binding, and the key goes out as typed.
  for (uint32_t code : {kCtrl, kShift, kAlt}) s.key(code, true);
  s.tap(kS);
  const Texts events = s.drain();
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[3], R"({"kind":"key_down","code":"KeyS"})");
}

TEST(RawInputSink, HotkeysAreMatchedInPrivacyModeToo) {
  Sink s;
  s.input.privacy_mode.store(true);
  s.key(kCtrl, true);
  s.key(kAlt, true);
  s.key(kS, true);
  const Texts events = s.drain();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2], R"({"kind":"hotkey_action","code":"toggleSettings"})");
}

TEST(RawInputSink, FocusChangeReleasesHeldKeysInTheCurrentForm) {
  Sink s;
  s.queries.set_foreground({11, 100, false});
  s.key(kA, true);
  s.key(kJ, true);
  s.drain();
  s.input.privacy_mode.store(true);
  s.queries.set_foreground({12, 100, false});
  s.sink.release_keys_on_focus_change(s.queries);
  EXPECT_EQ(s.drain(), (Texts{R"({"kind":"key_up","side":"R"})", R"({"kind":"key_up","side":"L"})"}));
  s.sink.release_keys_on_focus_change(s.queries);  // same window: nothing more
  EXPECT_TRUE(s.drain().empty());
}

TEST(RawInputSink, StaleKeysAndButtonsAreReleasedOnlyWhenUp) {
  Sink s;
  s.key(kA, true);
  s.button(1, true);
  s.drain();
  s.clock.advance(milliseconds(2499));
  s.queries.set_key(kA, false);  // the release report never came
  s.sink.release_stale_keys(s.queries);
  EXPECT_TRUE(s.drain().empty()) << "younger than 2.5 s";
  s.clock.advance(milliseconds(1));
  s.queries.set_button(1, true);  // still held for real
  s.sink.release_stale_keys(s.queries);
  s.sink.release_stale_buttons(milliseconds(400), s.queries);
  EXPECT_EQ(s.drain(), (Texts{R"({"kind":"key_up","code":"KeyA"})"}));
  s.queries.set_button(1, false);
  s.sink.release_stale_buttons(milliseconds(400), s.queries);
  EXPECT_EQ(s.drain(), (Texts{R"({"kind":"mouse_up","button":"left"})"}));
}

TEST(RawInputSink, ButtonsTabletMarkAndCursorClicks) {
  Sink s;
  s.button(1, true);
  s.button(1, false);
  s.button(5, true);  // the wheel is counted but sends nothing
  s.button(9, true);
  EXPECT_EQ(s.drain(), (Texts{R"({"kind":"mouse_down","button":"left"})", R"({"kind":"mouse_up","button":"left"})",
                              R"({"kind":"mouse_down","button":"x2"})"}));
  EXPECT_EQ(s.input.input_event_count.load(), 4u);
  EXPECT_EQ(s.clicks, 1);

  s.queries.set_cursor(ScreenPoint{100, 100});
  s.motion(100, 100, true);  // pen report
  s.clock.advance(milliseconds(200));
  s.button(3, true);
  s.clock.advance(milliseconds(21));
  s.button(3, false);
  const Texts events = s.drain();
  ASSERT_EQ(events.size(), 2u);  // the pen's first report only initialises the pointer
  EXPECT_EQ(events[0], R"({"kind":"mouse_down","button":"right","isTablet":true})");
  EXPECT_EQ(events[1], R"({"kind":"mouse_up","button":"right"})");

  s.pet.passthrough.store(true);
  s.button(1, true);
  EXPECT_EQ(s.clicks, 2) << "no click animation in passthrough";
}

TEST(RawInputSink, PointerMovesRelativeToMonitorAndPet) {
  Sink s;
  s.queries.set_monitors({{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}});
  s.pet.set_rect(PetRectScale{2000, 100, 2.0});
  s.queries.set_cursor(ScreenPoint{2100, 300});
  s.motion(3, 4);
  EXPECT_EQ(s.drain(), (Texts{R"({"kind":"mouse_move","x":180.0,"y":300.0,"relX":50.0,"relY":100.0,"screenW":1280.0,"screenH":1024.0})"}));

  // Moves closer than 12 ms are merged; only the latest move waits in the queue, behind the keys.
  s.clock.advance(milliseconds(5));
  s.queries.set_cursor(ScreenPoint{2110, 300});
  s.motion(10, 0);
  EXPECT_TRUE(s.drain().empty());
  s.clock.advance(milliseconds(12));
  s.queries.set_cursor(ScreenPoint{100, 50});
  s.motion(1, 0);
  s.tap(kA);
  const Texts events = s.drain();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2], R"({"kind":"mouse_move","x":100.0,"y":50.0,"relX":-950.0,"relY":-25.0,"screenW":1920.0,"screenH":1080.0})");
}

TEST(InputEventQueue, KeepsTheNewest512AndSendsThemBeforeTheMove) {
  InputEventQueue queue;
  GlobalInputEvent move("mouse_move");
  move.x = 1.0;
  queue.push(move);
  for (int i = 0; i < 600; ++i) queue.push(build_key_event(false, "key_down", "Digit" + std::to_string(i % 10)));
  move.x = 2.0;
  queue.push(move);
  EXPECT_EQ(queue.queued(), 512u);
  std::vector<GlobalInputEvent> out;
  while (auto event = queue.try_pop()) out.push_back(*event);
  ASSERT_EQ(out.size(), 513u);
  EXPECT_EQ(out.front().code, "Digit8");  // event 88 is the oldest kept
  EXPECT_EQ(out[511].code, "Digit9");
  EXPECT_EQ(out.back().x, 2.0);
  queue.close();
  EXPECT_FALSE(queue.pop());
}

}  // namespace
}  // namespace pawvella
