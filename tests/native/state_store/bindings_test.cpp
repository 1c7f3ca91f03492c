// The state store's commands through the real dispatcher: argument errors, the blocking route and answers.
#include "state_store/state_store_bindings.h"

#include <future>

#include "commands/command_registry.h"
#include "commands/dispatcher.h"
#include "manifest/context.h"
#include "manifest/identity.h"
#include "shell/app_handle.h"
#include "store_fixture.h"

namespace pawvella::testing {
namespace {

struct Reply {
  bool ok = false;
  std::string payload;
};

// Binds the commands to a real handler but leaves the store out of the app, so a test decides when
// it becomes available.
class StateStoreBindings : public StoreTest {
 protected:
  StateStoreBindings() {
    auto context = build_manifest_context(app_identity().version);
    // If building the context failed, std::get throws here and the test fails before it sends
    // anything.
    app_ = AppHandle::create(std::get<ManifestContext>(std::move(context)), Environment{});
    auto registry = std::make_shared<CommandRegistry>();
    bind_state_store_commands(*registry);
    handler_ = make_invoke_handler(app_, registry);
  }
  Reply call(std::string command, std::string args) {
    // The reply callback shares the promise, so a reply that comes after the wait has ended still
    // finds it alive.
    auto promise = std::make_shared<std::promise<Reply>>();
    auto future = promise->get_future();
    Invocation invocation{std::move(command), std::move(args), false, "pet",
                          InvokeReply([promise](bool ok, std::string payload) {
                            promise->set_value(Reply{ok, std::move(payload)});
                          })};
    EXPECT_TRUE(handler_(invocation));
    // A command that never answers fails the test after ten seconds instead of hanging it.
    if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return {false, "no reply"};
    return future.get();
  }

  AppHandle app_;
  InvokeHandler handler_;
};

TEST_F(StateStoreBindings, AnswersOnlyOnceTheStoreIsRegistered) {
  EXPECT_EQ(call("load_user_settings", "{}").payload, "the state store is not available");
  // The fixture owns the store, so the shared pointer gets a deleter that does nothing; the
  // default one would delete it a second time.
  app_.manage(std::shared_ptr<StateStore>(&store(), [](StateStore*) {}));
  const Reply saved = call("save_notes_state", R"({"payload":"{\"revision\":1,\"notes\":[]}"})");
  EXPECT_TRUE(saved.ok) << saved.payload;
  EXPECT_EQ(saved.payload, "null");
  const Reply loaded = call("load_notes_state", "{}");
  EXPECT_TRUE(loaded.ok);
  // The state travels as text inside JSON, so it comes back as a quoted string with its inner
  // quotes escaped, and otherwise exactly as saved.
  EXPECT_EQ(loaded.payload, R"("{\"revision\":1,\"notes\":[]}")");
  const Reply missing = call("save_shop_state", "{}");
  EXPECT_FALSE(missing.ok);
  // Only the argument's name is looked for, not the whole wording.
  EXPECT_NE(missing.payload.find("payload"), std::string::npos);
  // An array is valid JSON, but the state has to be an object, so nothing but the outer type is
  // wrong here.
  const Reply refused = call("save_notes_state", R"({"payload":"[]"})");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.payload, "payload must be a JSON object");
}

TEST_F(StateStoreBindings, ExportsTakeTheirNamedArguments) {
  app_.manage(std::shared_ptr<StateStore>(&store(), [](StateStore*) {}));
  const Reply notes = call("export_notes_markdown", R"({"markdown":"# x\n"})");
  EXPECT_TRUE(notes.ok) << notes.payload;
  // The answer is searched for the file name only, since the folder depends on where the test
  // runs.
  EXPECT_NE(notes.payload.find("Pawvella-Notes-1740812709.md"), std::string::npos);
  // "iVBORw0KGgo=" is the PNG signature alone.
  const Reply png = call("export_recap_png", R"({"dateLabel":"2025-03-07","pngBase64":"iVBORw0KGgo="})");
  EXPECT_TRUE(png.ok) << png.payload;
  EXPECT_NE(png.payload.find("Pawvella-小票-2025-03-07.png"), std::string::npos);
  const Reply bad = call("export_recap_png", R"({"dateLabel":"2025-03-07","pngBase64":"QR=="})");
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.payload, "PNG 编码格式无效");
}

}  // namespace
}  // namespace pawvella::testing
