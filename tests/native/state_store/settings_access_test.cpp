// Native settings readers, the elevated-launch writer, and the page-save rule for that preference.
#include "state_store/settings_access.h"

#include <thread>

#include "state_store/best_copy.h"
#include "store_fixture.h"

namespace pawvella::testing {
namespace {

using nlohmann::json;

class SettingsAccess : public StoreTest {
 protected:
  void store_settings(const std::string& text) {
    write_text(app(state_file::kSettings), text);
    write_text(legacy(state_file::kSettings), text);
  }
  json stored() { return json::parse(read_text(app(state_file::kSettings))); }
};

TEST_F(SettingsAccess, ReadersApplyDefaultsAndClamps) {
  struct Row {
    const char* name;
    std::optional<std::string> settings;
    double scale;
    bool on_top;
    bool admin;
    bool capture;
  };
  const std::vector<Row> rows = {
      {"no file", std::nullopt, 1.0, true, false, false},
      {"scale above the range", R"({"petScale":5})", 2.0, true, false, false},
      {"scale below the range", R"({"petScale":0.1})", 0.3, true, false, false},
      {"negative scale", R"({"petScale":-2})", 0.3, true, false, false},
      {"scale as a string", R"({"petScale":"1.5","alwaysOnTop":"false"})", 1.0, true, false, false},
      {"stored values", R"({"petScale":1.25,"alwaysOnTop":false,"preferAdminLaunch":true,"streamCaptureMode":true})",
       1.25, false, true, true},
      {"not an object", "[1]", 1.0, true, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(app_dir_);
    std::filesystem::remove_all(legacy_dir_);
    if (row.settings) store_settings(*row.settings);
    EXPECT_DOUBLE_EQ(read_pet_scale_setting(store()), row.scale);
    EXPECT_EQ(read_always_on_top_setting(store()), row.on_top);
    EXPECT_EQ(read_prefer_admin_launch(store()), row.admin);
    EXPECT_EQ(read_stream_capture_mode_setting(store()), row.capture);
  }
}

TEST_F(SettingsAccess, StorePreferenceWithoutSettingsCreatesTheTwoMembers) {
  ASSERT_EQ(store_prefer_admin_launch(store(), true), std::nullopt);
  EXPECT_EQ(read_text(app(state_file::kSettings)), R"({"preferAdminLaunch":true,"updatedAt":1740812709000})");
  wall_ms_ = 0;
  ASSERT_EQ(store_prefer_admin_launch(store(), false), std::nullopt);
  EXPECT_EQ(read_text(legacy(state_file::kSettings)), R"({"preferAdminLaunch":false,"updatedAt":1})");
}

TEST_F(SettingsAccess, StorePreferenceKeepsOtherMembersInByteOrder) {
  store_settings(R"({"zeta":1,"Alpha":{"b":2,"a":1},"updatedAt":5})");
  ASSERT_EQ(store_prefer_admin_launch(store(), true), std::nullopt);
  EXPECT_EQ(read_text(app(state_file::kSettings)),
            R"({"Alpha":{"a":1,"b":2},"preferAdminLaunch":true,"updatedAt":1740812709000,"zeta":1})");
}

TEST_F(SettingsAccess, StorePreferenceReadsTheSettingsUnderTheLock) {
  store_settings(R"({"theme":"old","updatedAt":5})");
  std::unique_lock held(persistence_lock());
  std::thread writer([this] { ASSERT_EQ(store_prefer_admin_launch(store(), true), std::nullopt); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // A page save that finished while the writer waited must not be overwritten by a stale read.
  store_settings(R"({"theme":"new","updatedAt":6})");
  held.unlock();
  writer.join();
  EXPECT_EQ(stored()["theme"], "new");
  EXPECT_EQ(stored()["preferAdminLaunch"], true);
}

TEST_F(SettingsAccess, PageSaveCannotSwitchTheElevatedLaunchOn) {
  struct Row {
    const char* name;
    std::optional<std::string> stored;
    std::string page;
    std::string written;
  };
  const std::vector<Row> rows = {
      {"imported true over a stored false", R"({"preferAdminLaunch":false,"updatedAt":1})",
       R"({"theme":"x","preferAdminLaunch":true,"updatedAt":2})",
       R"({"theme":"x","preferAdminLaunch":false,"updatedAt":2})"},
      {"imported true without settings", std::nullopt, R"({"preferAdminLaunch":true,"b":1})", R"({"b":1})"},
      {"true over a stored true is kept", R"({"preferAdminLaunch":true,"updatedAt":1})",
       R"({"preferAdminLaunch":true,"updatedAt":2})", R"({"preferAdminLaunch":true,"updatedAt":2})"},
      {"a false passes as sent", R"({"preferAdminLaunch":true,"updatedAt":1})",
       R"({"updatedAt":3, "preferAdminLaunch":false})", R"({"updatedAt":3, "preferAdminLaunch":false})"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(app_dir_);
    std::filesystem::remove_all(legacy_dir_);
    if (row.stored) store_settings(*row.stored);
    ASSERT_EQ(write_settings_json_from_page(store(), row.page), std::nullopt);
    EXPECT_EQ(read_text(app(state_file::kSettings)), row.written);
    EXPECT_EQ(read_text(legacy(state_file::kSettings)), row.written);
  }
}

}  // namespace
}  // namespace pawvella::testing
