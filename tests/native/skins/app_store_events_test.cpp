// Store events through the real app handle: a keyboard import reaches native listeners on the main thread.
#include <QApplication>
#include <gtest/gtest.h>

#include <thread>

#include "manifest/identity.h"
#include "package_builder.h"
#include "shell/engine_environment.h"
#include "skins/app_store_events.h"
#include "skins/keyboard_store.h"
#include "store_fixture.h"

namespace pawvella {
namespace {

using namespace std::chrono_literals;

TEST(AppStoreEvents, ImportAnnouncesTheListThroughTheAppHandle) {
  testing::TempDir folder;
  Environment env = Environment::from_process();
  env.home = folder.path().string();
  env.xdg_data_home = (folder.path() / "data").string();
  auto context = build_manifest_context(app_identity().version);
  AppHandle app = AppHandle::create(std::get<ManifestContext>(context), env);
  prepare_engine_environment(env);
  static int argc = 1;
  static char name[] = "skins_app_events_test";
  static char* argv[] = {name, nullptr};
  app.start_gui(argc, argv);

  std::vector<nlohmann::json> heard;
  bool on_main = true;
  app.listen(kCustomKeyboardsChangedEvent, [&](const ShellEvent& event) {
    heard.push_back(event.payload);
    on_main = on_main && app.is_main_thread();
  });
  int refreshes = 0;
  const StoreEvents events = app_store_events(app, [&] { ++refreshes; });
  auto store = init_custom_keyboard_store(env, testing::test_public_key_hex());
  std::thread worker([&] {
    auto result = import_keyboard_package(*store, events, testing::b64(testing::package_file("keyboard", "k1", 2)),
                                          std::nullopt);
    EXPECT_TRUE(std::holds_alternative<nlohmann::ordered_json>(result));
    events.tray();
  });
  worker.join();
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (heard.empty() && std::chrono::steady_clock::now() < end) QApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_TRUE(on_main);
  ASSERT_EQ(heard[0].size(), 1u);
  EXPECT_EQ(heard[0][0]["id"], "custom_kb:k1");
  EXPECT_EQ(refreshes, 1);
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "data" / kAppIdentifier / "keyboards" / "k1.pavokb"));
}

}  // namespace
}  // namespace pawvella
