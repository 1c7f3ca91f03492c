// Privacy mode as a page switches it: the command, then what a gamepad's buttons tell the pages.
#include <gtest/gtest.h>

#include <deque>

#include "commands/dispatcher_cmds.h"
#include "dispatch_harness.h"
#include "gamepad_hook/gamepad_hook_state.h"
#include "gamepad_hook/library_path.h"
#include "input_hook/input_hook_bindings.h"
#include "input_hook/input_hook_state.h"
#include "platform/fake/fake_clock.h"
#include "support/recording_publisher.h"

namespace pawvella {
namespace {

using namespace testing_support;

// One scripted pad.
class OnePad final : public GamepadLibrary {
 public:
  std::optional<PadLibraryEvent> next_event() override {
    if (events.empty()) return std::nullopt;
    PadLibraryEvent e = events.front();
    events.pop_front();
    return e;
  }
  std::optional<std::string> pad_name(uint32_t) override { return "Xbox Controller"; }
  std::vector<PadListing> pads() override { return {{7, true, std::nullopt}}; }
  std::deque<PadLibraryEvent> events;
};

TEST(PrivacyCommand, SetPrivacyModeHidesWhichGamepadButtonWasPressed) {
  AppHandle app = make_app(true);
  auto registry = std::make_shared<CommandRegistry>();
  bind_input_hook_commands(*registry);
  const InvokeHandler handler = make_invoke_handler(app, registry);
  GamepadHookState& gamepad = *app.try_state<GamepadHookState>();
  gamepad.enabled.store(true);

  testing::RecordingPublisher publisher;
  FakeClock clock;
  OnePad* pad = nullptr;
  LibraryPath path(gamepad, publisher, [&]() -> std::unique_ptr<GamepadLibrary> {
    auto made = std::make_unique<OnePad>();
    pad = made.get();
    return made;
  }, [] { return true; }, clock);
  std::atomic<bool> stop{false};
  ASSERT_TRUE(path.pass(stop));
  (void)publisher.take();
  const auto press = [&] {
    pad->events.push_back({7, PadInputKind::kButtonPressed, PadLogical::kSouth, 0, 0});
    pad->events.push_back({7, PadInputKind::kButtonReleased, PadLogical::kSouth, 0, 0});
    path.pass(stop);
    return publisher.take();
  };

  const std::string event = "pet global-gamepad-event ";
  EXPECT_EQ(press().front(), event + R"({"kind":"button_down","button":"South","side":"R","layout":"xbox"})");
  ASSERT_TRUE(call(handler, "set_privacy_mode", R"({"enabled":true})").ok);
  EXPECT_TRUE(app.try_state<InputHookState>()->privacy_mode.load());
  EXPECT_EQ(press(), (std::vector<std::string>{event + R"({"kind":"button_down","side":"R","layout":"xbox"})",
                                               event + R"({"kind":"button_up","side":"R","layout":"xbox"})"}))
      << "the side only, never the button";
  ASSERT_TRUE(call(handler, "set_privacy_mode", R"({"enabled":false})").ok);
  EXPECT_EQ(press().front(), event + R"({"kind":"button_down","button":"South","side":"R","layout":"xbox"})");
}

}  // namespace
}  // namespace pawvella
