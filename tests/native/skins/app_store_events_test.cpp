// Store events through the real app handle: a keyboard import reaches native listeners on the main thread.
#include <QApplication>
#include <gtest/gtest.h>

#include <thread>

#include "account/account_manager.h"
#include "account/account_status.h"
#include "account/app_publisher.h"
#include "manifest/identity.h"
#include "package_builder.h"
#include "shell/engine_environment.h"
#include "skins/app_store_events.h"
#include "skins/keyboard_store.h"
#include "store_fixture.h"

namespace pawvella {
namespace {

using namespace std::chrono_literals;

// An import on a worker thread has to reach a listener on the main thread, with the stored list as
// payload. The second half sends an account status through the same handle. Both compare
// serialised text, because key order is part of what is checked.
TEST(AppStoreEvents, ImportAnnouncesTheListThroughTheAppHandle) {
  testing::TempDir folder;
  Environment env = Environment::from_process();
  env.home = folder.path().string();
  env.xdg_data_home = (folder.path() / "data").string();
  auto context = build_manifest_context(app_identity().version);
  AppHandle app = AppHandle::create(std::get<ManifestContext>(context), env);
  prepare_engine_environment(env);
  // Qt keeps referring to argc and argv for as long as the application object lives, so they are
  // static and not locals.
  static int argc = 1;
  static char name[] = "skins_app_events_test";
  static char* argv[] = {name, nullptr};
  app.start_gui(argc, argv);

  std::vector<nlohmann::ordered_json> heard;
  // Stays true only if every delivery was on the main thread; a single one elsewhere turns it
  // false for good.
  bool on_main = true;
  app.listen(kCustomKeyboardsChangedEvent, [&](const ShellEvent& event) {
    heard.push_back(event.payload);
    on_main = on_main && app.is_main_thread();
  });
  int refreshes = 0;
  const StoreEvents events = app_store_events(app, [&] { ++refreshes; });
  auto store = init_custom_keyboard_store(env, testing::test_public_key_hex());
  std::thread worker([&] {
    auto result = import_keyboard_package(*store, events, testing::b64(testing::package_file("keyboard", "k1", 2)));
    EXPECT_TRUE(std::holds_alternative<nlohmann::ordered_json>(result));
    // The refresh count of 1 at the end is accounted for by this call, so the import itself does
    // not run the tray callback.
    events.tray();
  });
  worker.join();
  // The main thread starts pumping only after the worker is done, so the event must have been
  // queued. The loop stops at the first event or after five seconds.
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (heard.empty() && std::chrono::steady_clock::now() < end) QApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_TRUE(on_main);
  ASSERT_EQ(heard[0].size(), 1u);
  EXPECT_EQ(heard[0][0]["id"], "custom_kb:k1");
  // The record's own key order, as the page channel writes it out.
  EXPECT_EQ(heard[0][0].dump().rfind(R"({"id":"custom_kb:k1","rawId":"k1","name":)", 0), 0u) << heard[0][0].dump();
  EXPECT_EQ(refreshes, 1);

  // The account status leaves in its record's order too ("account-updated").
  std::vector<std::string> account_texts;
  app.listen(kAccountUpdatedEvent, [&](const ShellEvent& event) { account_texts.push_back(event.payload.dump()); });
  AppAccountPublisher publisher(app, {}, {});
  publisher.emit_to_all(kAccountUpdatedEvent, account_status_json(AccountStatus{}));
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (account_texts.empty() && std::chrono::steady_clock::now() < until)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_EQ(account_texts.size(), 1u);
  // The text the listener got equals a direct dump of the same record, so no step on the way
  // reordered its keys.
  EXPECT_EQ(account_texts[0], account_status_json(AccountStatus{}).dump());
  EXPECT_EQ(account_texts[0].rfind(R"({"authenticated":false,)", 0), 0u) << account_texts[0];
  // The import also wrote the package to disk, under the temporary data home and named after the
  // raw id "k1", without the "custom_kb:" prefix.
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "data" / kAppIdentifier / "keyboards" / "k1.pavokb"));
}

}  // namespace
}  // namespace pawvella
