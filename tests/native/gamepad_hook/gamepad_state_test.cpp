// The gamepad status rules over the four source summaries, the commands and the wake-up.
#include "gamepad_hook/gamepad_hook_state.h"

#include <gtest/gtest.h>

#include <thread>

namespace pawvella {
namespace {

// A null name becomes an absent one. The layout defaults to an empty string, which the status
// reports as "xbox".
GamepadSourceSummary pads(uint32_t count, const char* name, const char* layout = "") {
  return {layout, name ? std::optional<std::string>(name) : std::nullopt, count};
}

// Name and layout come from the first source that has a pad, in the order library, raw plain, raw
// xinput, joystick. Library and xinput can see the same pad, so 1 and 1 count as 1, while plain
// pads are added: 1 plain and 2 xinput give 3. The joystick counts only when the other three see
// nothing.
TEST(GamepadStatus, PriorityAndCountingRules) {
  struct Row {
    const char* name;
    GamepadSourceSummary library, plain, xinput, joystick;
    const char* expected;
  };
  const GamepadSourceSummary none;
  const Row rows[] = {
      {"nothing", none, none, none, none, R"j({"enabled":true,"connected":false,"count":0,"name":null,"layout":"xbox"})j"},
      {"one xbox pad seen twice counts once", pads(1, "Xbox Controller"), none, pads(1, "HID Gamepad (045E:028E)"), none,
       R"j({"enabled":true,"connected":true,"count":1,"name":"Xbox Controller","layout":"xbox"})j"},
      {"a PlayStation pad beside an Xbox pad", pads(1, "Xbox Controller"), pads(1, "PlayStation Controller (HID)", "playstation"),
       none, none, R"j({"enabled":true,"connected":true,"count":2,"name":"Xbox Controller","layout":"xbox"})j"},
      {"raw plain and raw xinput", none, pads(1, "PlayStation Controller (HID)", "playstation"), pads(2, "X"), none,
       R"j({"enabled":true,"connected":true,"count":3,"name":"PlayStation Controller (HID)","layout":"playstation"})j"},
      {"only a raw xinput pad", none, none, pads(1, "HID Gamepad (045E:0B13)"), none,
       R"j({"enabled":true,"connected":true,"count":1,"name":"HID Gamepad (045E:0B13)","layout":"xbox"})j"},
      {"the joystick alone", none, none, none, pads(1, "Windows Gamepad #1", "switch"),
       R"j({"enabled":true,"connected":true,"count":1,"name":"Windows Gamepad #1","layout":"switch"})j"},
      {"the joystick stops counting once another path sees a pad", none, none, pads(1, "X"), pads(3, "J"),
       R"j({"enabled":true,"connected":true,"count":1,"name":"X","layout":"xbox"})j"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new state per row keeps summaries from leaking between cases. The joystick summary is set
    // last because its setter returns the status compared here, which must reflect all four
    // sources.
    GamepadHookState state;
    state.enabled.store(true);
    state.set_library_summary(row.library);
    state.set_raw_summaries(row.plain, row.xinput);
    EXPECT_EQ(state.set_joystick_summary(row.joystick).to_json().dump(), row.expected);
  }
}

TEST(GamepadCommands, EnablingRaisesTheGenerationByOneAndWakesWaiters) {
  GamepadHookState state;
  // The thread may begin waiting before or after the enable call; join has to return either way,
  // as the wait is for a state and not for a single signal.
  std::thread waiter([&] { state.wait_until_enabled(); });
  EXPECT_EQ(set_gamepad_enabled(state, false).to_json()["enabled"], false);
  // Disabling leaves the generation alone. Each enable adds one, so two calls give 2, even though
  // the second changes nothing else.
  EXPECT_EQ(state.generation.load(), 0u);
  EXPECT_EQ(set_gamepad_enabled(state, true).to_json()["enabled"], true);
  waiter.join();
  set_gamepad_enabled(state, true);
  EXPECT_EQ(state.generation.load(), 2u) << "also when already enabled";

  // The waiter passes the generation it knows, 2. If the bump to 3 comes before the thread starts
  // to wait, the values already differ and it returns at once, so no wake-up is lost.
  std::thread generation_waiter([&] { state.wait_for_generation_change(2); });
  state.bump_generation();
  generation_waiter.join();
  // With no source reporting a pad, the count is zero, the name is absent and the layout is still
  // "xbox".
  EXPECT_EQ(get_gamepad_status(state), (GamepadStatus{true, 0, std::nullopt, "xbox"}));
}

// An absent optional leaves its key out instead of writing null, and the dumped text fixes the key
// order.
TEST(GamepadEvent, KeyOrderAndAbsentKeys) {
  GamepadEvent down{"button_down", "South", "R", std::nullopt, "xbox", std::nullopt, std::nullopt};
  EXPECT_EQ(down.to_json().dump(), R"({"kind":"button_down","button":"South","side":"R","layout":"xbox"})");
  // As a double, 0.502f would print as 0.50199997..., so the expected 0.502 requires the
  // conversion to tidy the value. Whole numbers keep a decimal, as in -1.0.
  GamepadEvent axis{"axis", std::nullopt, std::nullopt, PadAxes{0.5f, -1, 0, 0, 0.502f, 0}, "playstation", std::nullopt, std::nullopt};
  EXPECT_EQ(axis.to_json().dump(), R"({"kind":"axis","lx":0.5,"ly":-1.0,"rx":0.0,"ry":0.0,"lt":0.502,"rt":0.0,"layout":"playstation"})");
  // A connected count of 0 is a present value and must be written, unlike an absent one.
  GamepadEvent gone{"disconnected", std::nullopt, std::nullopt, std::nullopt, "xbox", std::nullopt, 0u};
  EXPECT_EQ(gone.to_json().dump(), R"({"kind":"disconnected","layout":"xbox","connectedCount":0})");
}

}  // namespace
}  // namespace pawvella
