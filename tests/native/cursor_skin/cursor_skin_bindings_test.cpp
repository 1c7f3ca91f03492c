// The cursor skin commands through the dispatcher, as a page calls them.
#include "cursor_skin/cursor_skin_bindings.h"

#include <gtest/gtest.h>

#include "commands/dispatcher_cmds.h"
#include "cursor_skin_test_support.h"
#include "dispatch_harness.h"

namespace pawvella {
namespace {

using namespace testing_support;

// An app whose cursor skin state points at a set over the fake platform. Members are initialised
// in the order declared, so folder must precede dir, and platform and dir must precede cursors.
struct Dispatch {
  AppHandle app = make_app(true);
  FakeSystemCursors platform;
  testing::TempDir folder{"pawvella-cursor-skin"};
  std::filesystem::path dir = folder.path();
  SystemCursorSet cursors{platform, dir / "cursor_active"};
  InvokeHandler handler;

  Dispatch() {
    app.try_state<CursorSkinState>()->cursors.store(&cursors);
    auto registry = std::make_shared<CommandRegistry>();
    bind_cursor_skin_commands(*registry);
    handler = make_invoke_handler(app, registry);
  }
  ~Dispatch() {
    // The app is declared first and so destroyed last; its state must not keep pointing at a set
    // that is already gone.
    app.try_state<CursorSkinState>()->cursors.store(nullptr);
  }
};

// Builds a pack with one role. The id decides the outcome: "pointer" is accepted, while "text"
// alone lacks the primary role.
nlohmann::json pack_json(const std::string& id) {
  return {{"packName", "Cat"},
          {"roles", {{{"id", id}, {"hotspotX", 1}, {"hotspotY", 1},
                      {"framesPngB64", {testing::base64_of(testing::png_of(4, 4))}}}}}};
}

TEST(CursorSkinCommands, ApplyStatusAndDisableThroughTheDispatcher) {
  Dispatch dispatch;
  Reply status = call(dispatch.handler, "get_cursor_skin_status");
  EXPECT_TRUE(status.ok);
  // The text the page receives, in the record's key order.
  EXPECT_EQ(status.payload, R"({"platform":"linux","active":false,"activePackName":""})");

  Reply applied = call(dispatch.handler, "apply_cursor_skin_frames", nlohmann::json{{"payload", pack_json("pointer")}}.dump());
  ASSERT_TRUE(applied.ok) << applied.payload;
  EXPECT_EQ(nlohmann::json::parse(applied.payload)["activePackName"], "Cat");
  EXPECT_FALSE(dispatch.platform.shows_user_cursor("pointer"));

  // This pack is readable, so the refusal comes from the command itself and its text arrives
  // without the "invalid args" prefix.
  Reply refused = call(dispatch.handler, "apply_cursor_skin_frames", nlohmann::json{{"payload", pack_json("text")}}.dump());
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.payload, "cursor pack must include primary 'pointer' role");

  Reply disabled = call(dispatch.handler, "disable_cursor_skin");
  ASSERT_TRUE(disabled.ok);
  EXPECT_EQ(disabled.payload, R"({"platform":"linux","active":false,"activePackName":""})");
  EXPECT_TRUE(dispatch.platform.shows_user_cursor("pointer"));
}

TEST(CursorSkinCommands, UnreadablePacksAreArgumentErrors) {
  Dispatch dispatch;
  struct Row {
    const char* name;
    std::string args;
    std::string detail;
  };
  // The arguments are raw text because an nlohmann::json object cannot hold the same key twice, so
  // building them as objects would lose the duplicates.
  const Row rows[] = {
      {"fractional hot-spot",
       R"({"payload":{"packName":"a","roles":[{"id":"pointer","hotspotX":1.5,"hotspotY":0,"framesPngB64":[]}]}})",
       "roles: hotspotX and hotspotY must be unsigned 16-bit integers"},
      {"duplicate key", R"({"payload":{"packName":"a","packName":"b","roles":[]}})", "duplicate field `packName`"},
      {"duplicate role key",
       R"({"payload":{"packName":"a","roles":[{"id":"pointer","id":"x","hotspotX":0,"hotspotY":0,"framesPngB64":[]}]}})",
       "duplicate field `id`"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Reply reply = call(dispatch.handler, "apply_cursor_skin_frames", row.args);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.payload, "invalid args `payload` for command `apply_cursor_skin_frames`: " + row.detail);
  }
  // An apply that starts moves the generation on from 0, so a 0 here shows that the arguments were
  // refused before the command ran. Checking the error text alone would not show that.
  EXPECT_EQ(dispatch.app.try_state<CursorSkinState>()->animation_generation.load(), 0U) << "no body ran";
}

}  // namespace
}  // namespace pawvella
