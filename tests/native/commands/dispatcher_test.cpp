// The dispatcher: name matching, argument reading and its texts, routes, replies and failures.
#include "commands/dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <stdexcept>

#include "commands/command_table.h"
#include "commands/dispatcher_cmds.h"
#include "commands/menu_state_snapshot.h"
#include "dispatch_harness.h"

namespace pawvella {
namespace {

using namespace testing_support;
using Json = nlohmann::ordered_json;

// Echoes every argument it read (keys sorted), absent ones as the word "absent".
Json echo_args(const CommandInput& in, const CommandSpec& spec) {
  Json out = Json::object();
  for (const ArgSpec& arg : spec.args) {
    const std::string key(arg.key);
    if (!in.has(arg.key)) {
      out[key] = "absent";
      continue;
    }
    switch (arg.type.kind) {
      case ArgKind::kBool:
        out[key] = in.get<bool>(arg.key);
        break;
      case ArgKind::kF64:
        out[key] = in.get<double>(arg.key);
        break;
      case ArgKind::kU8:
        out[key] = in.get<uint8_t>(arg.key);
        break;
      case ArgKind::kU32:
        out[key] = in.get<uint32_t>(arg.key);
        break;
      case ArgKind::kU64:
        out[key] = in.get<uint64_t>(arg.key);
        break;
      case ArgKind::kString:
        if (arg.type.array) {
          out[key] = in.get<std::vector<std::string>>(arg.key);
        } else {
          out[key] = in.get<std::string>(arg.key);
        }
        break;
      case ArgKind::kAny:
        out[key] = in.get<ArgJson>(arg.key);
        break;
      case ArgKind::kStringMap:
        out[key] = in.get<StringMap>(arg.key);
        break;
      case ArgKind::kRecord:
        if (arg.type.record == "MenuStateSnapshot") {
          out[key] = write_menu_state_snapshot(in.record<MenuStateSnapshot>(arg.key));
        } else if (arg.type.array) {
          out[key] = in.record_list<ArgJson>(arg.key);
        } else {
          out[key] = in.record<ArgJson>(arg.key);
        }
        break;
    }
  }
  return out;
}

class Dispatcher : public ::testing::Test {
 protected:
  void SetUp() override {
    registry_ = std::make_shared<CommandRegistry>();
    bind_dispatcher_commands(*registry_);
  }
  // Binds an echo body to each named command.
  void bind_echo(std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) {
      const CommandSpec& spec = *find_command(name);
      registry_->bind_raw(name, slots_for(spec), [&spec](const CommandInput& in, const StateList&) {
        return CommandOutcome::ok(nlohmann::json::parse(echo_args(in, spec).dump()));
      });
    }
  }
  InvokeHandler handler() { return make_invoke_handler(app_, registry_); }

  AppHandle app_ = make_app(true);
  std::shared_ptr<CommandRegistry> registry_;
};

TEST_F(Dispatcher, DeclinesNamesNoCommandHasWithTheNameAsSent) {
  struct Row {
    const char* name;
    std::string command;
  };
  const Row rows[] = {
      {"case", "Set_pet_scale"},
      {"trailing blank", "set_pet_scale "},
      {"prefix", "set_pet_sca"},
      {"leading blank", " set_pet_scale"},
      {"empty", ""},
      {"too long", std::string(40, 'a')},
      {"shell name", "plugin:window|show"},
      {"embedded nul", std::string("set_pet_scale\0", 14)},
  };
  bool handler_declined_all = true;
  app_.set_invoke_handler([inner = handler(), &handler_declined_all](Invocation& call) {
    const bool handled = inner(call);
    handler_declined_all = handler_declined_all && !handled;
    return handled;
  });
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto promise = std::make_shared<std::promise<Reply>>();
    auto future = promise->get_future();
    app_.invoke(Invocation{row.command, "{}", false, "pet", InvokeReply([promise](bool ok, std::string payload) {
                             promise->set_value(Reply{ok, std::move(payload), {}});
                           })});
    const Reply reply = future.get();
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.payload, "Command " + row.command + " not found");
  }
  EXPECT_TRUE(handler_declined_all);
}

TEST_F(Dispatcher, ReadsArgumentsWithTheExactTexts) {
  bind_echo({"set_pet_scale", "close_sticky_note_window", "toggle_edge_dock", "set_pointer_pressed",
             "get_shelf_thumbnail", "ack_pet_flush_state", "inspect_shelf_paths", "set_global_hotkeys",
             "update_lock_button_rects", "set_file_drop_flags", "leaderboard_submit", "set_snow_overlay_active",
             "update_hit_rects"});
  struct Row {
    const char* name;
    const char* command;
    const char* args;
    bool ok;
    std::string payload;
  };
  const std::string bad = "invalid args `";
  const Row rows[] = {
      {"missing required", "set_pet_scale", "{}", false,
       "invalid args `scale` for command `set_pet_scale`: command set_pet_scale missing required key scale"},
      {"string for f64", "set_pet_scale", R"({"scale":"big"})", false,
       "invalid args `scale` for command `set_pet_scale`: invalid type: string \"big\", expected f64"},
      {"whole number for f64", "set_pet_scale", R"({"scale":2})", true, R"({"scale":2.0})"},
      {"fraction for f64", "set_pet_scale", R"({"scale":0.75})", true, R"({"scale":0.75})"},
      {"u8 at its top", "close_sticky_note_window", R"({"slot":255})", true, R"({"slot":255})"},
      {"u8 above range", "close_sticky_note_window", R"({"slot":256})", false,
       "invalid args `slot` for command `close_sticky_note_window`: invalid value: integer `256`, expected u8"},
      {"u8 negative", "close_sticky_note_window", R"({"slot":-1})", false,
       "invalid args `slot` for command `close_sticky_note_window`: invalid value: integer `-1`, expected u8"},
      {"u8 fraction", "close_sticky_note_window", R"({"slot":2.5})", false,
       "invalid args `slot` for command `close_sticky_note_window`: invalid type: floating point `2.5`, expected u8"},
      {"u8 whole fraction", "close_sticky_note_window", R"({"slot":3.0})", false,
       "invalid args `slot` for command `close_sticky_note_window`: invalid type: floating point `3.0`, expected u8"},
      {"u8 as boolean", "close_sticky_note_window", R"({"slot":true})", false,
       "invalid args `slot` for command `close_sticky_note_window`: invalid type: boolean `true`, expected u8"},
      {"optional missing", "toggle_edge_dock", "{}", true, R"({"edge":"absent"})"},
      {"optional null", "toggle_edge_dock", R"({"edge":null})", true, R"({"edge":"absent"})"},
      {"optional given", "toggle_edge_dock", R"({"edge":"left"})", true, R"({"edge":"left"})"},
      {"required null", "set_pointer_pressed", R"({"pressed":null})", false,
       "invalid args `pressed` for command `set_pointer_pressed`: invalid type: null, expected a boolean"},
      {"extra keys ignored", "set_pointer_pressed", R"({"fromPage":{"x":1},"pressed":true,"n":5})", true,
       R"({"pressed":true})"},
      {"u32 above range", "get_shelf_thumbnail", R"({"path":"/a","maxPx":4294967296})", false,
       "invalid args `maxPx` for command `get_shelf_thumbnail`: invalid value: integer `4294967296`, expected u32"},
      {"u32 optional missing", "get_shelf_thumbnail", R"({"path":"/a"})", true, R"({"maxPx":"absent","path":"/a"})"},
      {"u64 at its top", "ack_pet_flush_state", R"({"token":18446744073709551615})", true,
       R"({"token":18446744073709551615})"},
      {"u64 beyond", "ack_pet_flush_state", R"({"token":18446744073709551616})", false,
       "invalid args `token` for command `ack_pet_flush_state`: invalid type: floating point "
       "`18446744073709551616.0`, expected u64"},
      {"array of strings", "inspect_shelf_paths", R"({"paths":["/a","/b"]})", true, R"({"paths":["/a","/b"]})"},
      {"array item of another kind", "inspect_shelf_paths", R"({"paths":["/a",1]})", false,
       "invalid args `paths` for command `inspect_shelf_paths`: invalid type: integer `1`, expected a string"},
      {"string for array", "inspect_shelf_paths", R"({"paths":"/a"})", false,
       "invalid args `paths` for command `inspect_shelf_paths`: invalid type: string \"/a\", expected a sequence"},
      {"object of strings", "set_global_hotkeys", R"({"enabled":true,"hotkeys":{"petAction":"Mod+KeyS"}})", true,
       R"({"enabled":true,"hotkeys":{"petAction":"Mod+KeyS"}})"},
      {"object value not a string", "set_global_hotkeys", R"({"enabled":true,"hotkeys":{"a":1}})", false,
       "invalid args `hotkeys` for command `set_global_hotkeys`: invalid type: integer `1`, expected a string"},
      {"array for object", "set_global_hotkeys", R"({"enabled":true,"hotkeys":[]})", false,
       "invalid args `hotkeys` for command `set_global_hotkeys`: invalid type: sequence, expected a map"},
      {"record as object", "update_lock_button_rects", R"({"rects":{"collapsed":[0,0,1,1],"expanded":[0,0,1,1]}})",
       true, R"({"rects":{"collapsed":[0,0,1,1],"expanded":[0,0,1,1]}})"},
      {"record as array", "update_lock_button_rects", R"({"rects":[[0,0,1,1],[0,0,1,1]]})", true,
       R"({"rects":[[0,0,1,1],[0,0,1,1]]})"},
      {"record as string", "update_lock_button_rects", R"({"rects":"x"})", false,
       "invalid args `rects` for command `update_lock_button_rects`: invalid type: string \"x\", expected struct "
       "LockButtonRects"},
      {"array of records", "update_hit_rects", R"({"rects":[{"x":0},[1,2]]})", true, R"({"rects":[{"x":0},[1,2]]})"},
      {"record item of another kind", "update_hit_rects", R"({"rects":[5]})", false,
       "invalid args `rects` for command `update_hit_rects`: invalid type: integer `5`, expected struct HitRect"},
      {"first failing argument wins", "set_file_drop_flags", R"({"shelfEnabled":"x"})", false,
       "invalid args `recycleEnabled` for command `set_file_drop_flags`: command set_file_drop_flags missing "
       "required key recycleEnabled"},
      {"later argument checked after earlier", "set_file_drop_flags", R"({"recycleEnabled":true,"shelfEnabled":"x"})",
       false,
       "invalid args `shelfEnabled` for command `set_file_drop_flags`: invalid type: string \"x\", expected a "
       "boolean"},
      {"required any takes null", "leaderboard_submit", R"({"payload":null})", true, R"({"payload":null})"},
      {"optional any absent", "set_snow_overlay_active", R"({"active":false})", true,
       R"({"active":false,"config":"absent"})"},
      {"arguments not an object", "set_pet_scale", "[1]", false,
       "invalid args `scale` for command `set_pet_scale`: command set_pet_scale missing required key scale"},
  };
  const InvokeHandler dispatch = handler();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Reply reply = call(dispatch, row.command, row.args);
    EXPECT_EQ(reply.ok, row.ok);
    EXPECT_EQ(reply.payload, row.payload);
  }
}

TEST_F(Dispatcher, BytesPayloadFailsAtTheFirstArgumentOnly) {
  bind_echo({"set_pet_scale", "toggle_edge_dock"});
  registry_->bind("quick_menu_ready", [](const CommandInput&) { return CommandOutcome::ok(true); });
  const InvokeHandler dispatch = handler();
  const Reply scale = call(dispatch, "set_pet_scale", "", true);
  EXPECT_EQ(scale.payload,
            "invalid args `scale` for command `set_pet_scale`: command set_pet_scale expected a value for key scale "
            "but the IPC call used a bytes payload");
  const Reply optional = call(dispatch, "toggle_edge_dock", "", true);
  EXPECT_EQ(optional.payload,
            "invalid args `edge` for command `toggle_edge_dock`: command toggle_edge_dock expected a value for key "
            "edge but the IPC call used a bytes payload");
  const Reply no_args = call(dispatch, "quick_menu_ready", "", true);
  EXPECT_TRUE(no_args.ok);
  EXPECT_EQ(no_args.payload, "true");
}

TEST_F(Dispatcher, UnreadableArgumentTextIsRefused) {
  bind_echo({"set_pet_scale"});
  const Reply reply = call(handler(), "set_pet_scale", R"({"scale":)");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.payload.rfind("invalid arguments for command `set_pet_scale`: ", 0), 0u) << reply.payload;
}

TEST_F(Dispatcher, UnboundCommandReadsArgumentsThenAnswersNotAvailable) {
  const InvokeHandler dispatch = handler();
  EXPECT_EQ(call(dispatch, "set_pet_scale", R"({"scale":1})").payload,
            "command set_pet_scale is not available in this build");
  EXPECT_EQ(call(dispatch, "set_pet_scale", "{}").payload,
            "invalid args `scale` for command `set_pet_scale`: command set_pet_scale missing required key scale");
  EXPECT_EQ(call(dispatch, "load_shop_state").payload, "command load_shop_state is not available in this build");
}

TEST_F(Dispatcher, UnregisteredStateFailsBeforeArguments) {
  AppHandle bare = make_app(false);
  const Reply reply = call(make_invoke_handler(bare, registry_), "set_edge_dock_enabled", "{}");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.payload,
            "shared state `WindowCtlState` of command `set_edge_dock_enabled` is not registered; it must be "
            "registered before the command is used");
}

TEST_F(Dispatcher, OwnBodiesStoreTheDockFlagAndAnswerNull) {
  const auto window_ctl = app_.try_state<WindowCtlState>();
  const InvokeHandler dispatch = handler();
  ASSERT_TRUE(window_ctl->edge_dock_enabled.load());
  Reply off = call(dispatch, "set_edge_dock_enabled", R"({"enabled":false})");
  EXPECT_TRUE(off.ok);
  EXPECT_EQ(off.payload, "null");
  EXPECT_FALSE(window_ctl->edge_dock_enabled.load());
  // A refused argument leaves the flag as it was.
  EXPECT_FALSE(call(dispatch, "set_edge_dock_enabled", R"({"enabled":"yes"})").ok);
  EXPECT_FALSE(window_ctl->edge_dock_enabled.load());
  EXPECT_TRUE(call(dispatch, "set_edge_dock_enabled", R"({"enabled":true})").ok);
  EXPECT_TRUE(window_ctl->edge_dock_enabled.load());

  for (const char* args : {"{}", R"({"anything":[1,2]})", "[]", "null"}) {
    SCOPED_TRACE(args);
    Sent sent = send(dispatch, "open_input_permission_settings", args);
    EXPECT_TRUE(sent.settled_on_return);
    const Reply reply = wait_reply(sent);
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.payload, "null");
  }
}

TEST_F(Dispatcher, BodyErrorsAndAnswersReachThePage) {
  registry_->bind("quick_menu_ready", [](const CommandInput&) { return CommandOutcome::error("菜单未就绪"); });
  registry_->bind("get_secondary_windows_state", [](const CommandInput&) {
    return CommandOutcome::ok({{"text", std::string("bad \xff byte")}});
  });
  const InvokeHandler dispatch = handler();
  const Reply refused = call(dispatch, "quick_menu_ready");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.payload, "菜单未就绪");
  const Reply answered = call(dispatch, "get_secondary_windows_state");
  EXPECT_TRUE(answered.ok);
  EXPECT_EQ(answered.payload, "{\"text\":\"bad \xEF\xBF\xBD byte\"}");
}

TEST_F(Dispatcher, CommandsOfOneWindowRefuseTheOthers) {
  std::atomic<int> runs{0};
  for (const char* name : {"inspect_recycle_items", "recycle_items_to_trash", "open_system_trash"})
    registry_->bind_raw(name, {}, [&runs](const CommandInput&, const StateList&) {
      ++runs;
      return CommandOutcome::ok();
    });
  const InvokeHandler dispatch = handler();
  for (const char* label : {"settings", "file-shelf", ""}) {
    Sent sent = send(dispatch, "open_system_trash", "{}", false, label);
    const Reply reply = wait_reply(sent);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.payload, std::string("command `open_system_trash` is not allowed from window `") + label + "`");
  }
  Sent other = send(dispatch, "recycle_items_to_trash", R"({"paths":["/x"]})", false, "file-shelf");
  EXPECT_FALSE(wait_reply(other).ok);
  EXPECT_EQ(runs.load(), 0);
  EXPECT_TRUE(call(dispatch, "inspect_recycle_items", R"({"paths":[]})").ok);
  EXPECT_EQ(runs.load(), 1);
}

TEST_F(Dispatcher, BodyThatThrowsGivesItsInterruptedText) {
  struct Row {
    const char* name;
    const char* command;
    const char* args;
    std::string text;
  };
  const Row rows[] = {
      {"own text", "load_shop_state", "{}", "读取商店状态任务中断"},
      {"own text with cause", "open_external_url", R"({"url":"https://a.example"})", "打开外部链接任务中断：disk gone"},
      {"blocking without a text", "get_quick_menu_state", "{}",
       "task of command `get_quick_menu_state` failed: disk gone"},
      {"async", "pick_screen_color", "{}", "task of command `pick_screen_color` failed: disk gone"},
      {"sync", "get_dock_state", "{}", "command `get_dock_state` failed: disk gone"},
  };
  for (const Row& row : rows) {
    const CommandSpec& spec = *find_command(row.command);
    registry_->bind_raw(row.command, slots_for(spec), [](const CommandInput&, const StateList&) -> CommandOutcome {
      throw std::runtime_error("disk gone");
    });
  }
  const InvokeHandler dispatch = handler();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Reply reply = call(dispatch, row.command, row.args);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.payload, row.text);
  }
}

TEST_F(Dispatcher, OverlappingAsyncCallsEachReplyToTheirOwnCall) {
  // Each call waits until both are inside the body, so they truly overlap.
  std::mutex mutex;
  std::condition_variable both_inside;
  int inside = 0;
  registry_->bind_raw(
      "account_send_otp", slots_for(*find_command("account_send_otp")), [&](const CommandInput& in, const StateList&) {
        std::unique_lock lock(mutex);
        ++inside;
        both_inside.notify_all();
        const bool overlapped = both_inside.wait_for(lock, std::chrono::seconds(5), [&] { return inside >= 2; });
        return CommandOutcome::ok({{"email", in.get<std::string>("email")}, {"overlapped", overlapped}});
      });
  const InvokeHandler dispatch = handler();
  Sent first = send(dispatch, "account_send_otp", R"({"email":"a@x"})");
  Sent second = send(dispatch, "account_send_otp", R"({"email":"b@x"})");
  EXPECT_TRUE(first.handled);
  EXPECT_FALSE(first.settled_on_return);
  EXPECT_EQ(wait_reply(second).payload, R"({"email":"b@x","overlapped":true})");
  EXPECT_EQ(wait_reply(first).payload, R"({"email":"a@x","overlapped":true})");
}

// Bodies that wait on the network or the user must not hold up the others: with 16 of them waiting, an
// async command still gets its answer (before any of the 16 is released).
TEST_F(Dispatcher, WaitingAsyncBodiesDoNotStarveTheOthers) {
  constexpr int kWaiting = 16;
  std::mutex mutex;
  std::condition_variable changed;
  int inside = 0;
  bool release = false;
  registry_->bind_raw("pick_screen_color", {}, [&](const CommandInput&, const StateList&) {
    std::unique_lock lock(mutex);
    ++inside;
    changed.notify_all();
    changed.wait_for(lock, std::chrono::seconds(20), [&] { return release; });
    return CommandOutcome::ok("#000000");
  });
  registry_->bind_raw("account_logout", slots_for(*find_command("account_logout")),
                      [](const CommandInput&, const StateList&) { return CommandOutcome::ok(nullptr); });
  const InvokeHandler dispatch = handler();
  std::vector<Sent> waiting;
  for (int i = 0; i < kWaiting; ++i) waiting.push_back(send(dispatch, "pick_screen_color"));
  Sent quick = send(dispatch, "account_logout");
  const bool answered = quick.reply.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  {
    std::unique_lock lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return inside == kWaiting; }))
        << "every waiting body runs at once";
    release = true;
    changed.notify_all();
  }
  EXPECT_TRUE(answered) << "the quick command waited for the slow ones";
  if (answered) {
    EXPECT_EQ(quick.reply.get().payload, "null");
  }
  for (Sent& sent : waiting) EXPECT_EQ(wait_reply(sent).payload, "\"#000000\"");
}

// A task the pool cannot take (here: a call arriving after the pools stopped at exit) answers its
// command's own "could not start" text, not the dropped-reply text.
TEST_F(Dispatcher, ATaskThatCannotStartAnswersItsOwnText) {
  bool ran = false;
  for (const char* name : {"account_logout", "set_autostart_enabled"})
    registry_->bind_raw(name, slots_for(*find_command(name)), [&](const CommandInput&, const StateList&) {
      ran = true;
      return CommandOutcome::ok(nullptr);
    });
  const InvokeHandler dispatch = handler();
  app_.stop_task_pools();
  Sent async_call = send(dispatch, "account_logout");
  Sent blocking_call = send(dispatch, "set_autostart_enabled", R"({"enabled":true})");
  EXPECT_TRUE(async_call.settled_on_return);
  const Reply async_reply = wait_reply(async_call);
  EXPECT_FALSE(async_reply.ok);
  EXPECT_EQ(async_reply.payload, "task of command `account_logout` failed: the task could not start");
  const Reply blocking_reply = wait_reply(blocking_call);
  EXPECT_FALSE(blocking_reply.ok);
  EXPECT_EQ(blocking_reply.payload, "更新开机自启动任务中断");
  EXPECT_FALSE(ran);
}

TEST(CommandRegistry, RefusesBindingsThatDoNotFitTheTable) {
  CommandRegistry registry;
  auto body = [](const CommandInput&) { return CommandOutcome::ok(); };
  EXPECT_THROW(registry.bind("set_pet_scal", body), std::logic_error);
  EXPECT_THROW(registry.bind("set_pet_scale", body), std::logic_error);  // takes WindowCtlState
  EXPECT_THROW(registry.bind<InputHookState>("set_pet_scale",
                                             [](const CommandInput&, InputHookState&) { return CommandOutcome::ok(); }),
               std::logic_error);
  registry.bind<WindowCtlState>("set_pet_scale",
                                [](const CommandInput&, WindowCtlState&) { return CommandOutcome::ok(); });
  EXPECT_THROW(registry.bind<WindowCtlState>("set_pet_scale",
                                             [](const CommandInput&, WindowCtlState&) { return CommandOutcome::ok(); }),
               std::logic_error);
  EXPECT_THROW(registry.provide_record("MenuStateSnapshot", nullptr), std::logic_error);
}

TEST(CommandInput, ReadingAnUndeclaredKeyOrAnotherTypeIsABodyFault) {
  const CommandSpec& spec = *find_command("set_pet_scale");
  const CommandInput input(AppHandle(), spec, "pet", {ArgValue(2.0)});
  EXPECT_EQ(input.get<double>("scale"), 2.0);
  EXPECT_THROW((void)input.get<bool>("scale"), std::logic_error);
  EXPECT_THROW((void)input.get<double>("size"), std::logic_error);
}

}  // namespace
}  // namespace pawvella
