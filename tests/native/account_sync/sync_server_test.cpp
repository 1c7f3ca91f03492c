// Two devices signed in to one account on the real pawvella-server: progress adds up, fishing merges, a
// skin travels both ways with its deletion, and preferences go up on one device and down on the other.
#include <gtest/gtest.h>

#include "account/account_cmds.h"
#include "account/sync/sync_context.h"
#include "package_builder.h"
#include "platform/fake/fake_secret_store.h"
#include "server_process.h"
#include "skins/package_codec.h"
#include "skins/skin_store.h"
#include "skins/skin_store_ops.h"
#include "skins/skin_sync_ops.h"
#include "state_store/best_copy.h"
#include "state_store/guarded_save.h"
#include "state_store/state_store.h"
#include "util/atomic_file.h"

namespace pawvella::testing {
namespace {

using nlohmann::json;

// Runs two full app instances against a live server process, so what one device sends is judged by
// what the other ends up holding. Each device signs in with a code mailed by the server, then
// syncs, uploads or pulls through the same entry points as the app. The order of the sync calls
// decides who has seen what, because a device learns of the other's changes only from its own next
// sync. Published events are recorded under a mutex, so a test can search them afterwards.
class Recorder final : public AccountPublisher {
 public:
  void emit_to_all(const std::string& event, const nlohmann::ordered_json& payload) override {
    std::lock_guard lock(mutex_);
    events.emplace_back(event, payload.dump());
  }
  void emit_custom_skins_updated() override {}
  void refresh_tray() override {}
  std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> events;
};

// Keeps both the current and the legacy folder under the device's own home, so the two devices
// share no files and can meet only through the server.
StoreFolders folders_in(const std::filesystem::path& home) {
  StoreFolders folders;
  folders.app_data = home / "data";
  folders.legacy = home / ".pawvella";
  return folders;
}

// One app instance: its own home, state store, skin store, session and device hash.
struct Device {
  // The one-letter name is repeated 64 times as the device hash, so the server sees two different
  // devices. The last callback captures this, so a Device must stay where it was built.
  Device(const std::filesystem::path& home, char name, const ApiClient& client)
      : store(folders_in(home)),
        skins(load_skin_store(test_public_key_hex(), home / "data" / "skins", home / ".pawvella" / "skins")),
        manager(home / "data" / "account_session.json", std::make_shared<FakeSecretStore>(), std::nullopt),
        sync{client, manager, recorder, &store, skins.get(), std::string(64, name), {}, {}},
        account{client, manager, recorder, std::string(64, name), [this] { return run_account_sync(sync); }} {}

  // An ASSERT that fails here returns only from this helper; the calling test carries on and fails
  // at a later check.
  void sign_in(const ServerProcess& server, const std::string& email) {
    ASSERT_TRUE(account_send_otp(account, email).is_ok());
    const auto verified = account_verify_otp(account, email, server.take_mailed_code(email));
    ASSERT_TRUE(verified.is_ok()) << verified.error_text();
  }
  void run_sync() {
    auto outcome = run_account_sync(sync);
    // The streamed text is evaluated only when the assertion fails, so std::get for the string is
    // not reached on success.
    ASSERT_TRUE(std::holds_alternative<SyncRunResult>(outcome)) << std::get<std::string>(outcome);
  }
  // The pages' save of a shop that earned `stars` more.
  void earn(uint64_t stars) {
    // Starts from zeros when there is no shop yet, and otherwise adds to whatever the last sync
    // merged into the file. Raising updatedAt by one marks the save as newer than the one it
    // replaces.
    json shop = read_shop_state(store) ? json::parse(*read_shop_state(store)) : json{{"stars", 0}, {"lifetimeStars", 0}};
    shop["stars"] = shop.value("stars", 0) + stars;
    shop["lifetimeStars"] = shop.value("lifetimeStars", 0) + stars;
    shop["updatedAt"] = shop.value("updatedAt", 0) + 1;
    ASSERT_FALSE(write_shop_state(store, shop.dump()));
  }
  // Gives an empty token when there is no current session.
  std::string token() const {
    auto session = manager.current_session_token("");
    return std::holds_alternative<PersistedAccountSession>(session)
               ? std::get<PersistedAccountSession>(session).session_token
               : std::string();
  }
  json shop() const { return json::parse(read_shop_state(store).value_or("null")); }
  bool saw(const std::string& event) {
    std::lock_guard lock(recorder.mutex_);
    for (const auto& [name, payload] : recorder.events)
      if (name == event) return true;
    return false;
  }

  // Members are built in this order whatever the initializer list says. The sync context takes the
  // store, skins, manager and recorder, and the account context uses the sync context, so those
  // two must stay last.
  StateStore store;
  std::shared_ptr<CustomSkinStore> skins;
  AccountManager manager;
  Recorder recorder;
  SyncContext sync;
  AccountCommandContext account;
};

class SyncAgainstServer : public ::testing::Test {
 protected:
  static ApiConfig config_for(const ServerProcess& server) {
    ApiConfig config;
    // The two bases differ by the /api prefix. The server's own CA file is added so that the
    // client accepts its certificate.
    config.primary_base = server.base() + "/api";
    config.secondary_base = server.base();
    config.extra_ca_file = server.ca_file().string();
    return config;
  }
  // Each member needs the ones above it, and destruction runs in reverse: the devices go first,
  // then the client and the server, and the folder they all use goes last.
  TempDir dir_{"pawvella-sync-server"};
  // Both devices ask for a code for the same address in quick succession, hence the zero cooldown.
  // The skin key is the one the devices load their skin stores with, so both sides accept the same
  // packages.
  ServerProcess server_{dir_.path(), {"--code-cooldown", "0", "--skin-public-key", test_public_key_hex()}};
  ApiClient client_{config_for(server_)};
  Device a_{dir_.path() / "a", 'a', client_};
  Device b_{dir_.path() / "b", 'b', client_};
};

TEST_F(SyncAgainstServer, StarsAddUpAndFishingMerges) {
  a_.earn(10);
  ASSERT_FALSE(write_fishing_state(a_.store, R"({"speciesRecords":{"carp":{"speciesId":"carp","catchCount":2}}})"));
  a_.sign_in(server_, "mia@example.com");
  b_.earn(3);
  ASSERT_FALSE(write_fishing_state(b_.store, R"({"speciesRecords":{"pike":{"speciesId":"pike","catchCount":1}}})"));
  b_.sign_in(server_, "mia@example.com");
  a_.earn(5);
  b_.earn(4);
  // One round is not enough: in the first, A syncs before B has sent its last 4 stars and can know
  // of 18 at most. The second round brings A up to the full total.
  for (int round = 0; round < 2; ++round) {
    a_.run_sync();
    b_.run_sync();
  }
  for (Device* device : {&a_, &b_}) {
    // 10 + 3 + 5 + 4 = 22. Nothing was spent, so stars and lifetime stars agree; a delta pushed
    // twice would make them larger.
    EXPECT_EQ(device->shop().at("lifetimeStars"), 22);
    EXPECT_EQ(device->shop().at("stars"), 22);
    const json fishing = json::parse(*read_fishing_state(device->store));
    EXPECT_TRUE(fishing.at("speciesRecords").contains("carp"));
    EXPECT_TRUE(fishing.at("speciesRecords").contains("pike"));
    EXPECT_EQ(device->manager.account_get_status().cloud.stars, 22u);
  }
  // Asks the server directly, so the total is also checked apart from what the devices have
  // stored.
  const auto me = server_.send("GET", "/v1/auth/me", {}, b_.token());
  ASSERT_EQ(me.status, 200) << me.raw;
  EXPECT_EQ(me.body.at("cloud_summary").at("stars"), 22);
  EXPECT_EQ(me.body.at("cloud_summary").at("fishing_discovered_count"), 2);
}

TEST_F(SyncAgainstServer, ASkinTravelsBothWaysWithItsDeletion) {
  a_.sign_in(server_, "mia@example.com");
  b_.sign_in(server_, "mia@example.com");
  const std::string package = package_file("skin", "roamer", 4);
  ASSERT_EQ(install_synced_skin(*a_.skins, package), (std::variant<bool, std::string>(true)));
  // A has to sync first to upload the package, and B second to fetch it. The deletion below runs
  // the other way round for the same reason.
  a_.run_sync();
  b_.run_sync();
  ASSERT_EQ(b_.skins->skins_.count("roamer"), 1u);
  EXPECT_EQ(read_file(skin_file_path(dir_.path() / "b" / "data" / "skins", "roamer"), kMaxSkinFileBytes), package)
      << "byte for byte";
  // The skin is deleted on the device that received it, not on the one that installed it. A still
  // holds its copy at that point and has to drop it, not upload it again.
  ASSERT_TRUE(std::holds_alternative<SkinDeleteOutcome>(delete_skin_file(*b_.skins, "roamer")));
  b_.run_sync();
  a_.run_sync();
  EXPECT_EQ(a_.skins->skins_.count("roamer"), 0u);
}

TEST_F(SyncAgainstServer, PreferencesUploadedOnOneDeviceArePulledOnTheOther) {
  a_.sign_in(server_, "mia@example.com");
  b_.sign_in(server_, "mia@example.com");
  ASSERT_FALSE(write_settings_json(a_.store, R"({"deviceId":"A","petScale":1.7,"skin":"tabby","updatedAt":5})"));
  ASSERT_FALSE(write_shop_state(a_.store, R"({"stars":0,"equippedBySpecies":{"cat":{"head":"crown"}},"updatedAt":2})"));
  // B differs in each kind of key: its own deviceId, a windowPos that A lacks, an older petScale
  // and no skin.
  ASSERT_FALSE(write_settings_json(b_.store, R"({"deviceId":"B","petScale":1,"windowPos":{"x":1},"updatedAt":3})"));
  auto uploaded = account_upload_preferences(a_.sync, true, true);
  ASSERT_TRUE(std::holds_alternative<SyncRunResult>(uploaded)) << std::get<std::string>(uploaded);
  auto pulled = account_pull_preferences(b_.sync, true, true);
  ASSERT_TRUE(std::holds_alternative<SyncRunResult>(pulled)) << std::get<std::string>(pulled);
  EXPECT_EQ(std::get<SyncRunResult>(pulled).notice, "已从云端拉取并应用装饰穿戴与设置配置");
  const json settings = json::parse(*read_settings_json(b_.store));
  // The device's own keys survive the pull, while petScale arrives with the settings and skin with
  // the cosmetics.
  EXPECT_EQ(settings.at("deviceId"), "B");
  EXPECT_EQ(settings.at("windowPos"), json::parse(R"({"x":1})"));
  EXPECT_EQ(settings.at("petScale"), 1.7);
  EXPECT_EQ(settings.at("skin"), "tabby");
  EXPECT_EQ(b_.shop().at("equippedBySpecies"), json::parse(R"({"cat":{"head":"crown"}})"));
  EXPECT_TRUE(b_.saw("cloud-config-synced"));
  EXPECT_TRUE(b_.saw("shop-cosmetics-pulled"));
}

}  // namespace
}  // namespace pawvella::testing
