// The loads the setup step runs: every state healed once, and the settings it copies into the shared states.
#include "state_store/startup.h"

#include <algorithm>

#include "state_store/best_copy.h"
#include "state_store/state_files.h"
#include "store_fixture.h"

namespace pawvella::testing {
namespace {

class StartupLoads : public StoreTest {};

TEST_F(StartupLoads, HealsEveryStateAndReadsTheSettings) {
  const std::string settings =
      R"({"petScale":3,"alwaysOnTop":false,"preferAdminLaunch":true,"streamCaptureMode":true,"updatedAt":9})";
  const std::vector<std::string> files = {state_file::kSettings, state_file::kWindowPos,  state_file::kShop,
                                          state_file::kFishing,  state_file::kRestaurant, state_file::kRhythm,
                                          state_file::kNotes,    state_file::kActivity};
  for (const std::string& file : files) {
    // Only the legacy backup survived.
    put_copies(file, std::nullopt, std::nullopt, std::nullopt,
               file == state_file::kSettings ? settings : std::string(R"({"x":1,"y":2,"updatedAt":1})"));
  }
  const StartupSettings read = load_states_at_startup(store());
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    EXPECT_TRUE(std::filesystem::exists(app(file)));
    EXPECT_TRUE(std::filesystem::exists(legacy(file)));
  }
  EXPECT_TRUE(read.prefer_admin_launch);
  EXPECT_FALSE(read.always_on_top);
  EXPECT_TRUE(read.stream_capture_mode);
  EXPECT_DOUBLE_EQ(read.pet_scale, 2.0);
}

// A large settings file costs one load at start, not one per member the setup copies.
TEST_F(StartupLoads, ReadsTheSettingsOnce) {
  const std::string settings = R"({"petScale":0.5,"alwaysOnTop":false,"updatedAt":9})";
  put_copies(state_file::kSettings, settings, settings, settings, settings);
  const auto settings_reads = [&] {
    return std::count_if(files_.reads().begin(), files_.reads().end(), [](const std::filesystem::path& path) {
      return path.filename().string().starts_with(state_file::kSettings);
    });
  };
  (void)read_settings_json(store());
  const auto one_load = settings_reads();
  ASSERT_GT(one_load, 0);
  const StartupSettings read = load_states_at_startup(store());
  EXPECT_EQ(settings_reads() - one_load, one_load);
  EXPECT_FALSE(read.always_on_top);
  EXPECT_DOUBLE_EQ(read.pet_scale, 0.5);
}

TEST_F(StartupLoads, AFreshInstallGetsTheDefaultsAndNoFolders) {
  const StartupSettings read = load_states_at_startup(store());
  EXPECT_FALSE(read.prefer_admin_launch);
  EXPECT_TRUE(read.always_on_top);
  EXPECT_FALSE(read.stream_capture_mode);
  EXPECT_DOUBLE_EQ(read.pet_scale, 1.0);
  EXPECT_FALSE(std::filesystem::exists(app_dir_));
}

}  // namespace
}  // namespace pawvella::testing
