// The pet window's commands through the dispatcher, as the pet page calls them, without a pet window.
#include "window_ctl/window_ctl_bindings.h"

#include <gtest/gtest.h>

#include "commands/command_table.h"
#include "dispatch_harness.h"
#include "input_hook/input_hook_state.h"

namespace pawvella {
namespace {

using namespace testing_support;

// Sends commands by name with JSON arguments through a real registry and handler, then checks both
// the reply text and the native state left behind. Each Dispatch owns a new app, and its state
// reference is the object the commands work on, so a test can read it or preset it between calls.
// The app is declared first because the state reference and the handler are both made from it.
// Replies are compared as text, so key order and number format count.
struct Dispatch {
  AppHandle app = make_app(true);
  InvokeHandler handler;
  WindowCtlState& state = *app.try_state<WindowCtlState>();
  Dispatch() {
    auto registry = std::make_shared<CommandRegistry>();
    bind_window_ctl_commands(*registry);
    handler = make_invoke_handler(app, registry);
  }
  // Without args the command gets an empty object, which also serves to test a missing argument.
  // The call is qualified because this member's name hides the free function.
  Reply call(const std::string& command, const std::string& args = "{}") { return testing_support::call(handler, command, args); }
};

TEST(WindowCtlCommands, EveryPetWindowCommandIsBound) {
  CommandRegistry registry;
  bind_window_ctl_commands(registry);
  // Taken after the binding, so a name still in this list has no handler. The loop looks up each
  // table entry with owner 4 except set_edge_dock_enabled, so a command added there later fails
  // here until it is bound.
  const auto unbound = registry.unbound();
  for (const CommandSpec& spec : command_table()) {
    if (spec.owner == 4 && spec.name != "set_edge_dock_enabled") {
      EXPECT_EQ(std::count(unbound.begin(), unbound.end(), spec.name), 0) << spec.name;
    }
  }
}

TEST(WindowCtlCommands, HitRectsInBothFormsAndBadOnesChangeNothing) {
  Dispatch d;
  // A rectangle may be an object with named fields or an array in the order x, y, w, h; one list
  // may mix both forms.
  const Reply object = d.call("update_hit_rects", R"({"rects":[{"x":0.1,"y":0.2,"w":0.3,"h":0.4},[0,0,1,1]]})");
  ASSERT_TRUE(object.ok) << object.payload;
  EXPECT_EQ(d.state.hit_rects.get(), (std::vector<HitRect>{{0.1, 0.2, 0.3, 0.4}, {0, 0, 1, 1}}));
  struct Row {
    const char* args;
    const char* detail;
  };
  // Each row breaks one rule: a string for a number, a field left out, an array of three, a key
  // given twice, and no rects at all. The repeated key must be noticed while parsing, since a
  // parser that keeps the last value would quietly accept x as 2.
  const Row rows[] = {
      {R"({"rects":[{"x":"1","y":0,"w":1,"h":1}]})", "invalid type: string \"1\""},
      {R"({"rects":[{"x":1,"y":0,"w":1}]})", "missing field `h`"},
      {R"({"rects":[[1,2,3]]})", "invalid length 3"},
      {R"({"rects":[{"x":1,"x":2,"y":0,"w":1,"h":1}]})", "duplicate field `x`"},
      {R"({})", "missing"},
  };
  for (const Row& row : rows) {
    const Reply bad = d.call("update_hit_rects", row.args);
    EXPECT_FALSE(bad.ok) << row.args;
    // rfind with position 0 matches only at the start, so the message must begin with this prefix;
    // the row's detail may stand anywhere in it.
    EXPECT_EQ(bad.payload.rfind("invalid args `rects` for command `update_hit_rects`: ", 0), 0u) << bad.payload;
    EXPECT_NE(bad.payload.find(row.detail), std::string::npos) << bad.payload;
  }
  // The two rectangles of the first call are still there after five refused calls, so a bad list
  // must be refused before the stored one is replaced.
  EXPECT_EQ(d.state.hit_rects.get().size(), 2u) << "unchanged";
  ASSERT_TRUE(d.call("update_hit_rects", R"({"rects":[]})").ok);
  EXPECT_TRUE(d.state.hit_rects.get().empty()) << "an empty list is kept";
}

TEST(WindowCtlCommands, LockButtonRectsAsObjectOrPair) {
  Dispatch d;
  ASSERT_TRUE(d.call("update_lock_button_rects", R"({"rects":{"collapsed":{"x":1,"y":2,"w":3,"h":4},"expanded":null}})").ok);
  EXPECT_EQ(d.state.lock_button_rects.get(), (LockButtonRects{HitRect{1, 2, 3, 4}, std::nullopt}));
  // In the pair form the first place is collapsed and the second expanded. The call replaces both:
  // the collapsed rectangle 1, 2, 3, 4 from before becomes nullopt and does not linger.
  ASSERT_TRUE(d.call("update_lock_button_rects", R"({"rects":[null,[5,6,7,8]]})").ok);
  EXPECT_EQ(d.state.lock_button_rects.get(), (LockButtonRects{std::nullopt, HitRect{5, 6, 7, 8}}));
}

TEST(WindowCtlCommands, WithoutThePetWindow) {
  Dispatch d;
  EXPECT_EQ(d.call("set_pet_scale", R"({"scale":1.5})").payload, "pet window not found");
  // With no scale the reply is about the argument, not the window, so arguments are checked before
  // the window is looked up.
  const Reply no_scale = d.call("set_pet_scale");
  EXPECT_FALSE(no_scale.ok);
  EXPECT_EQ(no_scale.payload.rfind("invalid args `scale` for command `set_pet_scale`", 0), 0u) << no_scale.payload;
  const char* defaults =
      R"({"clipLeft":0.0,"clipRight":0.0,"clipTop":0.0,"clipBottom":0.0,"winW":420.0,"winH":330.0,)"
      R"("distLeft":9999.0,"distRight":9999.0,"nearLeft":false,"nearRight":false})";
  EXPECT_EQ(d.call("get_pet_viewport_insets").payload, defaults);
  // Ending a drag answers with the same insets and still records the session: id 7 raises the
  // stored high-water mark to 7.
  EXPECT_EQ(d.call("end_pet_drag", R"({"sessionId":7})").payload, defaults);
  EXPECT_EQ(d.state.drag_session_high_water.load(), 7u);
  EXPECT_EQ(d.call("get_dock_state").payload, R"({"docked":false,"edge":null})");
  // The padded, capitalised edge name brings no argument error; without a window the reply is
  // simply the undocked state.
  EXPECT_EQ(d.call("toggle_edge_dock", R"({"edge":" Top "})").payload, R"({"docked":false,"edge":null})");
  ASSERT_TRUE(d.call("set_always_on_top", R"({"enabled":false})").ok);
  EXPECT_FALSE(d.state.always_on_top.load()) << "stored even without the window";
}

TEST(WindowCtlCommands, SettersStoreTheirFlags) {
  Dispatch d;
  // Turns topEdgeReveal off first, so that the next call, which leaves it out, shows whether the
  // stored false is kept or replaced by a default.
  ASSERT_TRUE(d.call("set_file_drop_flags", R"({"recycleEnabled":false,"shelfEnabled":false,"topEdgeReveal":false})").ok);
  ASSERT_TRUE(d.call("set_file_drop_flags", R"({"recycleEnabled":true,"shelfEnabled":false})").ok);
  EXPECT_TRUE(d.state.recycle_enabled.load());
  EXPECT_FALSE(d.state.top_edge_reveal.load()) << "left as it was without topEdgeReveal";
  // One command writes two flags, in the window state and in the input hook's state; they must
  // stay equal.
  ASSERT_TRUE(d.call("set_game_safe_mode", R"({"enabled":false})").ok);
  EXPECT_FALSE(d.state.game_safe_mode.load());
  EXPECT_FALSE(d.app.try_state<InputHookState>()->game_safe_mode.load());
  // The reply needs both flags: passthrough is true here but game-safe mode is off, so it is
  // false. Switching the mode on below makes it true without touching passthrough.
  d.state.game_passthrough.store(true);
  EXPECT_EQ(d.call("get_game_passthrough_state").payload, "false");
  ASSERT_TRUE(d.call("set_game_safe_mode", R"({"enabled":true})").ok);
  EXPECT_EQ(d.call("get_game_passthrough_state").payload, "true");
  ASSERT_TRUE(d.call("set_stream_capture_mode", R"({"enabled":true})").ok);
  EXPECT_TRUE(d.state.stream_capture_mode.load());
  ASSERT_TRUE(d.call("set_lock_click_through", R"({"locked":true})").ok);
  EXPECT_TRUE(d.state.lock_click_through.load());
  // Succeeds without a pet window, unlike set_pet_scale, which answers with an error.
  EXPECT_TRUE(d.call("reset_pet_position").ok);
}

}  // namespace
}  // namespace pawvella
