// The virtual pointer, the fall-back pass and the elevated-window heuristic, on virtual time.
#include "input_hook/virtual_pointer.h"

#include <gtest/gtest.h>

#include "input_hook/elevated_window_detector.h"
#include "input_hook/gaze_fallback.h"
#include "input_hook/privilege_status.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_input.h"
#include "support/fake_pet_window.h"
#include "support/recording_publisher.h"

namespace pawvella {
namespace {

using std::chrono::milliseconds;

const ScreenArea kScreen{0, 0, 1000, 800};
SteadyTime at(int ms) { return SteadyTime{} + milliseconds(ms); }

TEST(VirtualPointer, PinnedCursorMovesFromTheFourthReport) {
  VirtualPointer vp;
  EXPECT_EQ(vp.update_relative(ScreenPoint{500, 400}, 0, 0, false, kScreen, at(0)), (PointerPosition{500, 400}));
  for (int i = 1; i <= 3; ++i)
    EXPECT_FALSE(vp.update_relative(ScreenPoint{500, 400}, 10, -5, false, kScreen, at(20 * i))) << i;
  EXPECT_EQ(vp.update_relative(ScreenPoint{500, 400}, 10, -5, false, kScreen, at(80)), (PointerPosition{514, 393}));
  // Emitted at most every 16 ms, and never outside the monitor.
  EXPECT_FALSE(vp.update_relative(ScreenPoint{500, 400}, 10, 0, false, kScreen, at(90)));
  EXPECT_EQ(vp.update_relative(ScreenPoint{500, 400}, 1000, 1000, false, kScreen, at(96)), (PointerPosition{1000, 800}));
  // The cursor moving for real takes over at once.
  EXPECT_EQ(vp.update_relative(ScreenPoint{10, 20}, 1, 1, false, kScreen, at(120)), (PointerPosition{10, 20}));
}

TEST(VirtualPointer, UnknownCursorStartsAtTheCentre) {
  VirtualPointer vp;
  EXPECT_FALSE(vp.update_relative(std::nullopt, 0, 0, false, kScreen, at(0)));
  EXPECT_EQ(vp.update_relative(std::nullopt, 10, 10, false, kScreen, at(0)), (PointerPosition{514, 414}));
}

TEST(VirtualPointer, PenPositionsYieldToRawMotionFor80ms) {
  VirtualPointer vp;
  EXPECT_FALSE(vp.update_absolute(ScreenPoint{5, 5}, kScreen, at(0))) << "the first only initialises";
  EXPECT_EQ(vp.update_absolute(ScreenPoint{6, 5}, kScreen, at(20)), (PointerPosition{6, 5}));
  vp.update_relative(ScreenPoint{100, 100}, 1, 0, false, kScreen, at(100));
  EXPECT_FALSE(vp.update_absolute(ScreenPoint{200, 200}, kScreen, at(179)));
  EXPECT_EQ(vp.update_absolute(ScreenPoint{200, 200}, kScreen, at(180)), (PointerPosition{200, 200}));
  EXPECT_FALSE(vp.update_absolute(ScreenPoint{200, 200}, kScreen, at(300))) << "unmoved";
}

TEST(MonitorRectCache, RefetchesOffTheMonitorOrAfterTwoSeconds) {
  MonitorRectCache cache;
  int lookups = 0;
  auto lookup = [&](ScreenPoint p) {
    ++lookups;
    return p.x < 1000 ? ScreenArea{0, 0, 1000, 800} : ScreenArea{1000, 0, 500, 500};
  };
  cache.rect_at({10, 10}, at(0), lookup);
  cache.rect_at({1000, 800}, at(1999), lookup);  // edges count as inside
  EXPECT_EQ(lookups, 1);
  EXPECT_EQ(cache.rect_at({1200, 10}, at(1999), lookup), (ScreenArea{1000, 0, 500, 500}));
  cache.rect_at({1200, 10}, at(3999), lookup);
  EXPECT_EQ(lookups, 3);
}

struct Detector {
  ElevatedWindowDetector d;
  int t = 0;
  bool step(NativeWindow w, int x, bool passthrough = false, int dt = 100) {
    t += dt;
    return d.feed(w, false, passthrough, {x, 0}, at(t));
  }
};

TEST(ElevatedWindowDetector, FiresOnceAfterASteadyQuietStreak) {
  Detector s;
  s.d.note_raw_input(RawInputKind::kPointer, 0, at(0));
  s.t = 400;
  s.step(7, 0);  // a new window: watched from here
  int fired = 0;
  for (int x = 10; x <= 200; x += 10) fired += s.step(7, x);
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(s.d.fired());
  EXPECT_FALSE(s.step(7, 500));
}

TEST(ElevatedWindowDetector, RulesThatHoldItBack) {
  struct Row {
    const char* name;
    bool excluded;
    bool raw_for_window;
    bool pointer_seen;
    int stale_pointer_ms;
    bool passthrough;
    bool fires;
  };
  const Row rows[] = {
      {"steady foreign window", false, false, true, 0, false, true},
      {"shell window", true, false, true, 0, false, false},
      {"window that delivered raw input", false, true, true, 0, false, false},
      {"no pointer input ever", false, false, false, 0, false, false},
      {"pointer input over two minutes ago", false, false, true, 121000, false, false},
      {"same in passthrough", false, false, true, 121000, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ElevatedWindowDetector d;
    int t = 1000;
    if (row.pointer_seen) d.note_raw_input(RawInputKind::kPointer, 0, at(0));
    t += row.stale_pointer_ms;
    d.feed(7, row.excluded, row.passthrough, {0, 0}, at(t));
    if (row.raw_for_window) d.note_raw_input(RawInputKind::kKeyboard, 7, at(t - 500));
    bool fired = false;
    for (int x = 10; x <= 200; x += 10) fired |= d.feed(7, row.excluded, row.passthrough, {x, 0}, at(t += 100));
    EXPECT_EQ(fired, row.fires);
  }
}

TEST(ElevatedWindowDetector, AnyRawInputRestartsTheStreak) {
  Detector s;
  s.d.note_raw_input(RawInputKind::kPointer, 0, at(0));
  s.t = 400;
  s.step(7, 0);
  bool fired = false;
  for (int x = 10; x <= 400; x += 10) {
    if (x % 50 == 0) s.d.note_raw_input(RawInputKind::kKeyboard, 0, at(s.t));
    fired |= s.step(7, x);
  }
  EXPECT_FALSE(fired) << "a key every 500 ms keeps it quiet";
}

using testing::RecordingPublisher;

TEST(InputPrivilege, TheOnceOnlyEventCarriesTheDetection) {
  InputHookState state;
  const auto status = [&] { return input_privilege_status(state, false, false, false); };
  RecordingPublisher publisher;
  EXPECT_FALSE(emit_input_privilege_changed(state, true, status, publisher)) << "never when elevated";
  EXPECT_FALSE(state.detected_elevated_window.load());
  EXPECT_TRUE(emit_input_privilege_changed(state, false, status, publisher));
  EXPECT_FALSE(emit_input_privilege_changed(state, false, status, publisher));
  ASSERT_EQ(publisher.sent().size(), 1u);
  EXPECT_NE(publisher.sent()[0].find(R"(* input-privilege-changed {"platform":"linux","isElevated":false,"detectedElevatedWindow":true)"),
            std::string::npos);
  EXPECT_EQ(publisher.trays(), 1);
  EXPECT_FALSE(input_privilege_status(state, true, false, false)["detectedElevatedWindow"].get<bool>());
}

struct Fallback {
  InputHookState input;
  testing::FakePetWindow pet;
  InputEventQueue queue;
  FakeClock clock;
  FakeInputQueries queries;
  RawInputSink sink{input, pet, queue, clock, RawInputSinkOptions{false, 4242, nullptr, nullptr}};
  int detections = 0;
  GazeFallback fallback{sink, queries, [this] { ++detections; }};

  milliseconds pass(milliseconds sleep) {
    clock.advance(sleep);
    return fallback.pass();
  }
};

TEST(GazeFallback, PollsTheCursorWhileRawMotionIsQuiet) {
  Fallback f;
  f.queries.set_cursor(ScreenPoint{10, 10});
  EXPECT_EQ(f.pass(milliseconds(80)), milliseconds(25)) << "the first point initialises the pointer";
  f.queries.set_cursor(ScreenPoint{20, 10});
  EXPECT_EQ(f.pass(milliseconds(25)), milliseconds(25));
  auto move = f.queue.try_pop();
  ASSERT_TRUE(move);
  EXPECT_EQ(move->to_json().dump(), R"({"kind":"mouse_move","x":20.0,"y":10.0,"screenW":1920.0,"screenH":1080.0})");
  milliseconds sleep(25);
  for (int i = 0; i < 20; ++i) sleep = f.pass(sleep);
  EXPECT_EQ(sleep, milliseconds(80)) << "back to the slow pace 400 ms after the last change";
  // While raw motion flows, the pass does not poll.
  f.queries.set_cursor(ScreenPoint{300, 10});
  f.sink.on_report({RawInputReport::Kind::kMotion, 0, false, 1, 0}, f.queries);
  f.queue.try_pop();
  EXPECT_EQ(f.pass(milliseconds(79)), milliseconds(80));
  EXPECT_FALSE(f.queue.try_pop());
}

TEST(GazeFallback, UnseenPetIsNotPolledButHeldKeysAreStillReleased) {
  struct Case {
    const char* name;
    bool away, unseen;
  };
  for (const Case& c : {Case{"hidden or covered", false, true}, Case{"put away for a minigame", true, false}}) {
    SCOPED_TRACE(c.name);
    Fallback f;
    f.queries.set_cursor(ScreenPoint{10, 10});
    f.pass(milliseconds(80));
    f.queries.set_key(30, true);
    f.sink.on_report({RawInputReport::Kind::kKey, 30, true}, f.queries);
    while (f.queue.try_pop()) {}
    f.pet.away = c.away;
    f.pet.unseen = c.unseen;
    f.queries.set_key(30, false);  // its release report never comes
    milliseconds sleep(80);
    for (int i = 0; i < 12; ++i) {
      f.queries.set_cursor(ScreenPoint{20 + i * 10, 10});
      sleep = f.pass(sleep);
      EXPECT_EQ(sleep, milliseconds(250));
    }
    auto up = f.queue.try_pop();
    ASSERT_TRUE(up) << "housekeeping goes on";
    EXPECT_EQ(up->to_json().dump(), R"({"kind":"key_up","code":"KeyA"})");
    EXPECT_FALSE(f.queue.try_pop()) << "no cursor polled while unseen";
    // Seen again, the very next pass polls.
    f.pet.away = false;
    f.pet.unseen = false;
    f.queries.set_cursor(ScreenPoint{500, 10});
    EXPECT_EQ(f.pass(sleep), milliseconds(25));
    auto move = f.queue.try_pop();
    ASSERT_TRUE(move);
    EXPECT_EQ(move->to_json().dump(), R"({"kind":"mouse_move","x":500.0,"y":10.0,"screenW":1920.0,"screenH":1080.0})");
  }
}

TEST(GazeFallback, FeedsTheDetectorWithTheForegroundWindow) {
  Fallback f;
  f.queries.set_foreground({77, 999, false});
  f.sink.on_report({RawInputReport::Kind::kButton, 1, true}, f.queries);  // pointer input seen, for window 77
  f.queries.set_foreground({78, 999, false});                              // then a window that sends nothing
  milliseconds sleep(80);
  for (int x = 0; x < 60; ++x) {
    f.queries.set_cursor(ScreenPoint{x * 10, 0});
    sleep = f.pass(sleep);
  }
  EXPECT_EQ(f.detections, 1);
}

}  // namespace
}  // namespace pawvella
