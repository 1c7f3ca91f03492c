// The controller-library path and the joystick path on scripted devices and virtual time.
#include "gamepad_hook/joystick_path.h"
#include "gamepad_hook/library_path.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <thread>

#include "platform/fake/fake_clock.h"
#include "support/eventually.h"
#include "support/recording_publisher.h"

namespace pawvella {
namespace {

using std::chrono::milliseconds;
using Texts = std::vector<std::string>;
// The recording publisher yields each event as one line of target, event name and JSON, so whole
// lines are compared, key order included.
const std::string kPet = "pet global-gamepad-event ";

class FakeLibrary final : public GamepadLibrary {
 public:
  std::optional<PadLibraryEvent> next_event() override {
    if (events.empty()) return std::nullopt;
    PadLibraryEvent e = events.front();
    events.pop_front();
    return e;
  }
  // Gives nullopt for an unlisted pad as well as for a listed pad without a name.
  std::optional<std::string> pad_name(uint32_t pad) override {
    for (const auto& p : listing)
      if (p.pad == pad) return p.name;
    return std::nullopt;
  }
  std::vector<PadListing> pads() override { return listing; }
  std::deque<PadLibraryEvent> events;
  std::vector<PadListing> listing;
};

// Wires a LibraryPath to fakes. The path member comes last because it holds references to the
// state, publisher and clock, and its callbacks read fail and probe through this; those members
// must be built before it and outlive it.
struct Library {
  GamepadHookState state;
  testing::RecordingPublisher publisher;
  FakeClock clock;
  // Borrowed pointer, set when the factory runs; the path owns the object. It is null before the
  // first successful pass and must not be used once the path has dropped its instance.
  FakeLibrary* library = nullptr;
  bool fail = false;
  // Atomic because one test changes it while a pass runs on another thread.
  std::atomic<bool> probe{true};
  std::atomic<bool> stop{false};
  LibraryPath path{state, publisher,
                   [this]() -> std::unique_ptr<GamepadLibrary> {
                     if (fail) return nullptr;
                     auto made = std::make_unique<FakeLibrary>();
                     // The only pad has id 7 and no name, hence the fallback name "Xbox
                     // Controller" in the connected event.
                     made->listing = {{7, true, std::nullopt}};
                     library = made.get();
                     return made;
                   },
                   [this] { return probe.load(); }, clock};
  Library() { state.enabled.store(true); }
  // Needs an earlier pass that created the library, and uses the id of the listed pad.
  void push(PadInputKind kind, PadLogical input, float value = 0) { library->events.push_back({7, kind, input, value, 0}); }
};

// The first pass creates the library and announces its pad; later ones deliver queued input. kMode
// is reported as Start. Privacy removes the button key but keeps the side, so a left bumper press
// still tells "L". With a pad present the pause between passes is 8 ms.
TEST(LibraryPath, AnnouncesPadsAndMapsButtonsWithPrivacy) {
  Library l;
  ASSERT_TRUE(l.path.pass(l.stop));
  EXPECT_EQ(l.publisher.take(), (Texts{kPet + R"({"kind":"connected","layout":"xbox","name":"Xbox Controller","connectedCount":1})"}));
  l.push(PadInputKind::kButtonPressed, PadLogical::kSouth);
  l.push(PadInputKind::kButtonReleased, PadLogical::kSouth);
  l.push(PadInputKind::kButtonPressed, PadLogical::kMode);
  l.path.pass(l.stop);
  EXPECT_EQ(l.publisher.take(), (Texts{kPet + R"({"kind":"button_down","button":"South","side":"R","layout":"xbox"})",
                                       kPet + R"({"kind":"button_up","button":"South","side":"R","layout":"xbox"})",
                                       kPet + R"({"kind":"button_down","button":"Start","side":"R","layout":"xbox"})"}));
  EXPECT_NE(l.state.library_input_stamp.load(), 0u);
  l.state.privacy.store(true);
  l.push(PadInputKind::kButtonPressed, PadLogical::kLeftBumper);
  l.path.pass(l.stop);
  EXPECT_EQ(l.publisher.take(), (Texts{kPet + R"({"kind":"button_down","side":"L","layout":"xbox"})"}));
  EXPECT_EQ(l.clock.sleeps().back(), milliseconds(8));
}

TEST(LibraryPath, SlowTriggerGivesOneDownAndOneUp) {
  Library l;
  l.path.pass(l.stop);
  l.publisher.take();
  int downs = 0, ups = 0, axes = 0;
  // The pull rises to 0.6 and falls back through 0.4, so a value near the press level is met in
  // both directions and must not cause a second press. Virtual time moves 20 ms per value, and at
  // least 8 of the 11 values must come out as axis events.
  for (float v : {0.1f, 0.2f, 0.3f, 0.34f, 0.4f, 0.6f, 0.4f, 0.25f, 0.2f, 0.1f, 0.0f}) {
    l.push(PadInputKind::kAxis, PadLogical::kRightZ, v);
    l.clock.advance(milliseconds(20));
    l.path.pass(l.stop);
    for (const auto& e : l.publisher.take()) {
      downs += e.find("button_down") != std::string::npos;
      ups += e.find("button_up") != std::string::npos;
      axes += e.find("\"axis\"") != std::string::npos;
    }
  }
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ups, 1);
  EXPECT_GE(axes, 8);
}

TEST(LibraryPath, LastPadGoneThenDroppedAfter15sAndDisableIsSilent) {
  Library l;
  l.path.pass(l.stop);
  l.publisher.take();
  // The listing is emptied before the event is handled, so the connected count in the disconnected
  // event is 0.
  l.library->listing.clear();
  l.push(PadInputKind::kDisconnected, PadLogical::kUnnamed);
  l.path.pass(l.stop);
  EXPECT_EQ(l.publisher.take(), (Texts{kPet + R"({"kind":"disconnected","layout":"xbox","connectedCount":0})"}));
  int passes = 0;
  // The bound of 1000 passes ends the loop even if the instance is never dropped. Each idle pass
  // sleeps 250 ms of virtual time, so 15 s takes about 60 passes.
  while (l.path.has_instance() && passes < 1000) {
    l.path.pass(l.stop);
    ++passes;
  }
  EXPECT_FALSE(l.path.has_instance());
  EXPECT_NEAR(passes, 15000 / 250, 2);
  EXPECT_TRUE(l.publisher.take().empty());

  Library d;
  d.path.pass(d.stop);
  d.publisher.take();
  // Disabling drops the library and clears the status without a disconnected event, although a pad
  // was announced.
  d.state.enabled.store(false);
  d.path.pass(d.stop);
  EXPECT_FALSE(d.path.has_instance());
  EXPECT_TRUE(d.publisher.take().empty());
  EXPECT_EQ(d.state.status().count, 0u);
}

TEST(LibraryPath, FailedCreationBacksOff) {
  Library l;
  l.fail = true;
  for (int i = 0; i < 5; ++i) l.path.pass(l.stop);
  // The pause doubles from 2 s after each failure: 2, 4, 8, then 10 in place of 16, because it is
  // capped at 10 s.
  EXPECT_EQ(l.clock.sleeps(), (std::vector<milliseconds>{milliseconds(2000), milliseconds(4000), milliseconds(8000),
                                                         milliseconds(10000), milliseconds(10000)}));
}

TEST(LibraryPath, WaitsForAGenerationChangeWhenNoPadCanExist) {
  Library l;
  l.probe = false;
  // The pass blocks while the probe says no pad can exist, so it needs its own thread. The waiter
  // count shows that it has really gone to sleep before the test goes on.
  std::thread runner([&] { l.path.pass(l.stop); });
  EXPECT_TRUE(testing::eventually([&] { return l.state.generation_waiters() == 1; })) << "it waits";
  EXPECT_FALSE(l.path.has_instance());
  // Set before the bump, so that a woken pass which probes again finds a pad possible. The thread
  // is joined before the next pass, so the path is never run from two threads at once.
  l.probe = true;
  l.state.bump_generation();  // a raw pad arrived
  runner.join();
  l.path.pass(l.stop);
  EXPECT_TRUE(l.path.has_instance());
}

// Joystick slots held in maps: a slot missing from readings counts as unplugged, and one missing
// from infos is a device without details. Readings are returned as copies taken under the mutex.
class FakeJoysticks final : public JoystickApi {
 public:
  uint32_t slot_count() override { return 16; }
  std::optional<JoystickReading> poll(uint32_t slot) override {
    std::lock_guard lock(mutex);
    auto it = readings.find(slot);
    if (it == readings.end()) return std::nullopt;
    return it->second;
  }
  std::optional<JoystickInfo> info(uint32_t slot) override {
    std::lock_guard lock(mutex);
    auto it = infos.find(slot);
    if (it == infos.end()) return std::nullopt;
    return it->second;
  }
  std::mutex mutex;
  std::map<uint32_t, JoystickReading> readings;
  std::map<uint32_t, JoystickInfo> infos;
};

// Linux input event codes, as the kernel reports them for buttons and axes.
constexpr uint16_t kBtnSouth = 0x130, kAbsZ = 0x02, kAbsRz = 0x05, kHatX = 0x10, kHatY = 0x11;

struct Joystick {
  GamepadHookState state;
  testing::RecordingPublisher publisher;
  FakeClock clock;
  FakeJoysticks api;
  std::atomic<bool> stop{false};
  JoystickPath path{state, publisher, api, clock};
  Joystick() {
    state.enabled.store(true);
    path.pass(stop);  // the first wait for enable returns at once
  }
  // Replaces the whole set of held buttons, so a button left out counts as released. A slot not
  // yet known is created, which plugs in a joystick.
  void press(uint32_t slot, std::vector<uint16_t> buttons) {
    std::lock_guard lock(api.mutex);
    api.readings[slot].buttons = std::move(buttons);
  }
};

// A blank name falls back to the slot number plus one, so slot 0 becomes "#1", and without a
// vendor the layout is xbox. Axis entries hold code, value, minimum and maximum. Hat X at 1 means
// right and hat Y at -1 means up; a diagonal gives two presses in one pass.
TEST(JoystickPath, NamelessJoystickAndItsHat) {
  Joystick j;
  j.api.readings[0] = {};
  j.api.infos[0] = {"  ", std::nullopt};
  j.path.pass(j.stop);
  EXPECT_EQ(j.publisher.take(), (Texts{kPet + R"({"kind":"connected","layout":"xbox","name":"Windows Gamepad #1","connectedCount":1})"}));
  j.api.readings[0].axes = {{kHatX, 1, -1, 1}, {kHatY, -1, -1, 1}};
  j.path.pass(j.stop);
  EXPECT_EQ(j.publisher.take(), (Texts{kPet + R"({"kind":"button_down","button":"DPadUp","side":"L","layout":"xbox"})",
                                       kPet + R"({"kind":"button_down","button":"DPadRight","side":"L","layout":"xbox"})"}));
  EXPECT_EQ(j.clock.sleeps().back(), milliseconds(16));
}

TEST(JoystickPath, MutedWhileAnotherPathOwnsTheInput) {
  Joystick j;
  j.api.readings[0] = {};
  j.api.infos[0] = {"Wireless Controller", 0x054C};
  j.path.pass(j.stop);
  j.publisher.take();
  j.press(0, {kBtnSouth});
  j.path.pass(j.stop);
  EXPECT_EQ(j.publisher.take(), (Texts{kPet + R"({"kind":"button_down","button":"South","side":"R","layout":"playstation"})"}));
  // A fresh stamp tells that the raw path has just delivered input. The joystick path then goes
  // quiet so one press is not reported twice, but first releases what it had reported as held.
  j.state.raw_input_stamp.store(gamepad_stamp(j.clock.now()));
  j.path.pass(j.stop);
  EXPECT_EQ(j.publisher.take(), (Texts{kPet + R"({"kind":"button_up","button":"South","side":"R","layout":"playstation"})"}))
      << "held state released when muted";
  // By 700 ms the stamp has expired. South is still down, yet gives no event, since the state at
  // unmuting becomes the new point of comparison.
  j.clock.advance(milliseconds(700));
  j.path.pass(j.stop);
  EXPECT_TRUE(j.publisher.take().empty()) << "unmuted with the button still down: a new baseline";
}

// With raw pads present a change has to last 24 ms before it is sent. Passes are 16 ms apart, so
// the press is first seen at 0, still pending at 16 and sent at 32.
TEST(JoystickPath, DebouncesFirstChangesWhileRawPadsExist) {
  Joystick j;
  j.state.set_raw_summaries({"playstation", "PlayStation Controller (HID)", 1}, {});
  j.api.readings[0] = {};
  j.api.infos[0] = {"Generic Joystick", 0x1234};
  j.path.pass(j.stop);
  j.publisher.take();
  j.clock.advance(milliseconds(1000));
  j.press(0, {kBtnSouth});
  j.path.pass(j.stop);
  EXPECT_TRUE(j.publisher.take().empty()) << "held back";
  EXPECT_EQ(j.clock.sleeps().back(), milliseconds(16));
  j.path.pass(j.stop);  // 16 ms later: still pending
  EXPECT_TRUE(j.publisher.take().empty());
  j.path.pass(j.stop);
  EXPECT_EQ(j.publisher.take().size(), 1u) << "still there after 24 ms";
}

TEST(JoystickPath, XboxTriggersFromTheKernelLayout) {
  Joystick j;
  j.api.readings[0] = {};
  j.api.infos[0] = {"Microsoft X-Box 360 pad", 0x045E};
  j.path.pass(j.stop);
  j.publisher.take();
  // Triggers are scaled over their range: 32767 in -32767..32767 gives 1.0, and -32767, the rest
  // position, gives 0.0. The button event comes before the axis event of the same pass.
  j.api.readings[0].axes = {{kAbsZ, 32767, -32767, 32767}, {kAbsRz, -32767, -32767, 32767}};
  j.path.pass(j.stop);
  const Texts events = j.publisher.take();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], kPet + R"({"kind":"button_down","button":"LT","side":"L","layout":"xbox"})");
  EXPECT_EQ(events[1], kPet + R"({"kind":"axis","lx":0.0,"ly":0.0,"rx":0.0,"ry":0.0,"lt":1.0,"rt":0.0,"layout":"xbox"})");
  j.state.set_library_summary({"xbox", "Xbox 360 Controller", 1});
  j.path.pass(j.stop);
  EXPECT_EQ(j.publisher.take().front(), kPet + R"({"kind":"button_up","button":"LT","side":"L","layout":"xbox"})")
      << "an xbox joystick yields to the library path";
}

TEST(JoystickPath, UnplugThenStopsPollingAfter15s) {
  Joystick j;
  j.api.readings[0] = {};
  j.path.pass(j.stop);
  j.publisher.take();
  j.api.readings.clear();
  j.path.pass(j.stop);
  EXPECT_EQ(j.publisher.take(), (Texts{kPet + R"({"kind":"disconnected","layout":"xbox","connectedCount":0})"}));
  std::thread runner([&] { j.path.run(j.stop); });
  // The fake clock's sleeps take no time: a path that never stops polling passes the ceiling at once.
  const size_t ceiling = 2 * 15000 / 220;
  testing::eventually([&] { return j.state.generation_waiters() == 1 || j.clock.sleeps().size() > ceiling; });
  const bool waiting = j.state.generation_waiters() == 1;
  // The result and the sleeps are copied before stopping, so the shutdown cannot affect them. The
  // stop flag is set before notify_all, so the woken thread sees it and join returns.
  const auto all = j.clock.sleeps();
  j.stop.store(true);
  j.state.notify_all();
  runner.join();
  EXPECT_TRUE(waiting) << "then it waits for a generation change";
  int idle = 0;
  for (auto s : all) idle += s == milliseconds(220);
  EXPECT_NEAR(idle, 15000 / 220, 2) << "pauses of 220 ms for 15 s of virtual time";
}

}  // namespace
}  // namespace pawvella
