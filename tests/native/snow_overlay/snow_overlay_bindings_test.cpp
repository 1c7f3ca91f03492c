// The snow commands through the dispatcher, as the pages call them.
#include "snow_overlay/app/snow_overlay_app.h"

#include <gtest/gtest.h>

#include "commands/command_table.h"
#include "dispatch_harness.h"
#include "snow_fixture.h"

namespace pawvella {
namespace {

using namespace testing_support;

// Puts the real command handler in front of the fake overlay in SnowWorld. The runtime is given to
// the app and the commands are bound before the handler is made, so each test can start sending at
// once.
struct Dispatch {
  AppHandle app = make_app(true);
  SnowWorld world;
  InvokeHandler handler;
  Dispatch() {
    auto runtime = std::make_shared<SnowOverlayRuntime>();
    runtime->overlay = world.overlay;
    app.manage(runtime);
    auto registry = std::make_shared<CommandRegistry>();
    bind_snow_overlay_commands(*registry);
    handler = make_invoke_handler(app, registry);
  }
  // Blocks until the reply is there, so a test can check state right after the call. The label is
  // the calling window; the default suits the commands that only the pet may send.
  Reply call(const std::string& command, const std::string& args, const std::string& label = "pet") {
    Sent sent = send(handler, command, args, false, label);
    return wait_reply(sent);
  }
};

TEST(SnowOverlayCommands, TheSnowCommandsAreBound) {
  CommandRegistry registry;
  bind_snow_overlay_commands(registry);
  // The registry starts empty, so a name can leave this list only through the bind call above.
  const auto unbound = registry.unbound();
  for (const char* name : {"set_snow_overlay_active", "update_snow_overlay_config", "clear_snow_overlay_piles",
                           "get_snow_overlay_bootstrap", "set_snow_overlay_capture", "set_snow_overlay_input_region"})
    EXPECT_EQ(std::count(unbound.begin(), unbound.end(), name), 0) << name;
}

TEST(SnowOverlayCommands, OnlyThePetSwitchesConfiguresOrClears) {
  Dispatch d;
  struct Row {
    const char* command;
    const char* args;
  };
  const Row rows[] = {
      {"set_snow_overlay_active", R"({"active":true})"},
      {"update_snow_overlay_config", R"({"config":{"mode":"on"}})"},
      {"clear_snow_overlay_piles", "{}"},
  };
  for (const Row& row : rows) {
    const Reply reply = d.call(row.command, row.args, "settings");
    EXPECT_FALSE(reply.ok) << row.command;
    EXPECT_EQ(reply.payload, "command " + std::string(row.command) + " is only accepted from the pet window");
  }
  // A refusal has to come before any effect: no window was built and no event went out to the
  // pages.
  EXPECT_TRUE(d.world.builder.empty());
  EXPECT_TRUE(d.world.host->emitted().empty());
  // The snow page reads the bootstrap and asks for capture.
  EXPECT_TRUE(d.call("get_snow_overlay_bootstrap", "{}", "snow-overlay").ok);
  // The overlay is still off here, yet the request is answered with ok. Capture without an active
  // overlay is ignored, not refused.
  EXPECT_TRUE(d.call("set_snow_overlay_capture", R"({"capture":true})", "snow-overlay").ok);
}

TEST(SnowOverlayCommands, ThePagesInputRegionReachesTheWindowAndABadOneChangesNothing) {
  Dispatch d;
  ASSERT_TRUE(d.call("set_snow_overlay_active", R"({"active":true})").ok);
  d.world.host->drain_main();
  // Reading the calls also empties the list. Without this the calls made by activation would mix
  // with the one expected below.
  d.world.window_calls();
  const Reply set = d.call("set_snow_overlay_input_region", R"({"rects":[[40,50,20,10]]})", "snow-overlay");
  ASSERT_TRUE(set.ok) << set.payload;
  EXPECT_EQ(set.payload, "null");
  d.world.host->drain_main();
  // The page sends x, y, width and height, while the window gets corners: 40 + 20 = 60 and 50 + 10
  // = 60. The leading 50 is the window's id.
  EXPECT_EQ(d.world.window_calls(), std::vector<std::string>{"input_region 50 40,50,60,60"});
  const Reply bad = d.call("set_snow_overlay_input_region", R"({"rects":[[40,50,20]]})", "snow-overlay");
  EXPECT_FALSE(bad.ok);
  // rfind with position 0 matches only at the start, so this compares the beginning of the message
  // and leaves the rest open.
  EXPECT_EQ(bad.payload.rfind("rects must be an array of at most 64", 0), 0u) << bad.payload;
  d.world.host->drain_main();
  EXPECT_TRUE(d.world.window_calls().empty());
  std::lock_guard lock(d.world.snow->region_mutex);
  // The region is kept as the page sent it, not as corners, and is read under its mutex. The
  // refused call left it as it was.
  EXPECT_EQ(d.world.snow->region, (std::vector<SnowPageRect>{{40, 50, 20, 10}}));
}

TEST(SnowOverlayCommands, AnOversizedConfigIsRefusedAndTheStoredOneKept) {
  Dispatch d;
  ASSERT_TRUE(d.call("update_snow_overlay_config", R"({"config":{"intensity":40,"mode":"on"}})").ok);
  // The padding alone is 70 * 1024 = 71680 characters, above the limit of 65536 bytes.
  const std::string huge = R"({"config":{"pad":")" + std::string(70 * 1024, 'x') + R"("}})";
  const Reply refused = d.call("update_snow_overlay_config", huge);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.payload, "snow config is larger than 65536 bytes");
  // The limit also holds for a config that comes with activation, and it is checked before a
  // window is built, so the overlay stays off.
  EXPECT_FALSE(d.call("set_snow_overlay_active", R"({"active":true,"config":{"pad":")" + std::string(70 * 1024, 'x') + R"("}})").ok);
  EXPECT_TRUE(d.world.builder.empty());
  const Reply boot = d.call("get_snow_overlay_bootstrap", "{}", "snow-overlay");
  ASSERT_TRUE(boot.ok);
  EXPECT_EQ(boot.payload, R"({"active":false,"config":{"intensity":40,"mode":"on"},"frame":null})");
}

TEST(SnowOverlayCommands, ActivatingFromThePetAnswersTrueAndClearSendsABurst) {
  Dispatch d;
  // An explicit null config is accepted and means that none was given.
  const Reply on = d.call("set_snow_overlay_active", R"({"active":true,"config":null})");
  ASSERT_TRUE(on.ok) << on.payload;
  EXPECT_EQ(on.payload, "true");
  ASSERT_TRUE(d.call("clear_snow_overlay_piles", "{}").ok);
  EXPECT_EQ(d.world.host->payloads("snow-clear"), std::vector<std::string>{R"({"burst":true})"});
  EXPECT_FALSE(d.call("set_snow_overlay_active", R"({"active":"yes"})").ok);
}

}  // namespace
}  // namespace pawvella
