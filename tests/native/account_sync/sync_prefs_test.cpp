// Preference upload and pull against a scripted HTTPS server on loopback and a real state store.
#include <gtest/gtest.h>

#include <future>

#include "account/sync/sync_context.h"
#include "sync_fixture.h"

namespace pawvella::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Every test signs an account in, scripts the loopback server and calls an upload or a pull
// directly, without the full sync run. What a call did is then read from four places: its answer
// text, the requests the server saw, the stored session, and the files and events left behind. The
// fixture's session manager and store live through a whole test, so loops over cases sign in and
// script their reply again for each case. Request bodies are compared as exact text, so key order
// and fixed times matter.
constexpr const char* kPush = "POST /v1/sync/push";
constexpr const char* kPull = "POST /v1/sync/pull";
constexpr const char* kNoBackup = "云端暂无已上传的装扮或设置备份，请先在原设备点击「上传到云端」";

class SyncPrefs : public SyncTest {
 protected:
  SyncRunOutcome upload(bool cosmetics, bool settings) {
    return account_upload_preferences(sync_context(), cosmetics, settings);
  }
  // Hooks a counter into the context, so a test can tell whether the pull also started a library
  // sync. The tests expect none for a settings pull and one for a cosmetics pull.
  SyncRunOutcome pull(bool cosmetics, bool settings) {
    SyncContext context = sync_context();
    context.library_sync = [this] { ++library_runs_; };
    return account_pull_preferences(context, cosmetics, settings);
  }
  // Flattens both outcomes into one string, so a single comparison covers the error text or the
  // two flags and the notice. A success starts with "(ok)" and a missing notice shows as "-";
  // PullOutcomes relies on that prefix to tell success from failure.
  static std::string text_of(const SyncRunOutcome& outcome) {
    if (auto* error = std::get_if<std::string>(&outcome)) return *error;
    const auto& result = std::get<SyncRunResult>(outcome);
    return std::string("(ok) shop=") + (result.shop_updated ? "1" : "0") + " settings=" +
           (result.settings_updated ? "1" : "0") + " " + result.notice.value_or("-");
  }
  int library_runs_ = 0;
};

TEST_F(SyncPrefs, NothingTickedAnswersAtOnceEvenDuringARun) {
  sign_in_as("u1");
  // The test thread keeps the run lock for the whole test while the two calls run on threads of
  // their own. A call that waited for the lock would miss the two-second limit below.
  std::lock_guard held(manager_.sync_run_lock());
  auto up = std::async(std::launch::async, [this] { return upload(false, false); });
  auto down = std::async(std::launch::async, [this] { return pull(false, false); });
  ASSERT_EQ(up.wait_for(2s), std::future_status::ready);
  ASSERT_EQ(down.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(text_of(up.get()), "请至少勾选一项要上传的内容（装饰穿戴或设置配置）");
  EXPECT_EQ(text_of(down.get()), "请至少勾选一项要拉取的内容（装饰穿戴或设置配置）");
  EXPECT_TRUE(requests().empty());
}

TEST_F(SyncPrefs, UploadWithoutAShopSendsTheMinimalShopWithTheAppearance) {
  // All four cursor fields start at 9, so any field that the reply changes or resets is visible
  // afterwards.
  sign_in_as("u1", SyncCursor{9, 9, 9, 9});
  // Holds one key of each kind: skin is appearance, deviceId belongs to this device and petScale
  // is an ordinary setting. Only skin may reach a cosmetics upload.
  put_settings(R"({"skin":"tabby","deviceId":"mine","petScale":1.5,"updatedAt":42})");
  route(kPush, 200, R"({"ok":true,"cursor":{"lastLifetimeStars":1,"lastRevision":5}})");
  const auto outcome = upload(true, false);
  EXPECT_EQ(text_of(outcome), "(ok) shop=0 settings=0 已将本机装饰穿戴上传到云端");
  const auto pushes = requests_to(kPush);
  ASSERT_EQ(pushes.size(), 1u);
  // With no shop file the body still carries a complete shop with a zero economy, and all three
  // deltas are 0. The fixed time 1700000000123 appears both as the shop's updatedAt and at the end
  // of the nonce.
  EXPECT_EQ(pushes[0].body,
            R"({"delta_keystrokes":0,"delta_lifetime_stars":0,"delta_spent_stars":0,"device_hash":")" + kDeviceHash +
                R"(","device_label":"Windows","force_preferences":true,"shop":{"accessoryMaterials":{},"actionProgress":0,)"
                R"("appearance":{"skin":"tabby"},"equippedBySpecies":{},"lifetimeKeystrokes":0,"lifetimeStars":0,)"
                R"("sceneOutfitsBySpecies":{},"stars":0,"unlockedIds":[],"updatedAt":1700000000123,"version":3},)"
                R"("sync_cosmetics":true,"sync_nonce":"d-dddddddd-1700000000123","sync_settings":false})");
  // The fields are lifetime stars, spent stars, keystrokes and revision. The reply names only the
  // first and last, so 9,9,9,9 becomes 1,0,0,5: an absent field turns into 0 and does not keep its
  // old value.
  EXPECT_EQ(stored().sync_cursor, (SyncCursor{1, 0, 0, 5})) << "a cosmetics upload moves the cursor";
  EXPECT_EQ(json::parse(events_named("account-updated").back()).at("lastNotice"), "已将本机装饰穿戴上传到云端");
}

TEST_F(SyncPrefs, SettingsUploadIsStrippedAndNeverMovesTheCursor) {
  sign_in_as("u1", SyncCursor{9, 9, 9, 9});
  put_shop(R"({"stars":100,"updatedAt":1})");
  put_settings(R"({"skin":"tabby","deviceId":"mine","petScale":1.5,"updatedAt":42})");
  // The reply offers a cursor and a one-star shop that a settings upload must ignore; only the
  // settings flag in the snapshot may be taken over.
  route(kPush, 200,
        R"({"ok":true,"cursor":{"lastLifetimeStars":1},"snapshot":{"shop":{"stars":1},"has_settings":true,"settings_updated_at":42}})");
  EXPECT_EQ(text_of(upload(false, true)), "(ok) shop=0 settings=1 已将本机设置配置上传到云端");
  const auto pushes = requests_to(kPush);
  ASSERT_EQ(pushes.size(), 1u);
  // Both skin and deviceId are gone from the settings, and the file's own updatedAt, 42, is
  // repeated as settings_updated_at. Although a shop file exists, neither a shop nor deltas are
  // sent.
  EXPECT_EQ(pushes[0].body, R"({"device_hash":")" + kDeviceHash +
                                R"(","device_label":"Windows","force_preferences":true,"settings":{"petScale":1.5,"updatedAt":42},)"
                                R"("settings_updated_at":42,"sync_cosmetics":false,"sync_nonce":"d-dddddddd-1700000000123",)"
                                R"("sync_settings":true})");
  EXPECT_EQ(stored().sync_cursor, (SyncCursor{9, 9, 9, 9}));
  EXPECT_TRUE(stored().cloud.has_settings);
  EXPECT_EQ(*read_shop_state(store_), R"({"stars":100,"updatedAt":1})") << "no cosmetics: the shop is not merged";
}

TEST_F(SyncPrefs, UploadRefusals) {
  struct Case {
    const char* name;
    const char* settings;  // "" for no file
    bool cosmetics, include_settings;
    ScriptedReply reply;
    std::string want;
  };
  // The first two replies would succeed, so their error must come from the check of local data. A
  // message that is present but empty is passed on as it is, while an absent one gets the default
  // text. Status 422 is a refusal even though its body says ok true, and a repeated key makes the
  // whole reply unreadable instead of letting the last value win.
  const Case cases[] = {
      {"settings ticked, no file", "", false, true, reply(200, R"({"ok":true})"),
       "本机暂无可上传的装扮或设置数据，请先调整设置后再试"},
      {"cosmetics ticked, no shop and no appearance", R"({"petScale":1})", true, false, reply(200, R"({"ok":true})"),
       "本机暂无可上传的装扮或设置数据，请先调整设置后再试"},
      {"refused with an empty message", R"({"petScale":1})", false, true, reply(200, R"({"ok":false,"message":""})"), ""},
      {"refused without a message", R"({"petScale":1})", false, true, reply(422, R"({"ok":true})"),
       "上传配置到云端失败，请稍后重试"},
      {"a reply with a key given twice", R"({"petScale":1})", false, true, reply(200, R"({"ok":false,"ok":true})"),
       "服务器返回了非预期响应，请稍后重试"},
  };
  // Each case has a folder and store of its own, so settings written for one case cannot turn up
  // as uploadable data in the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder("pawvella-upload-case");
    StoreFolders folders;
    folders.app_data = folder.path() / "data";
    StateStore store(folders);
    // Reads the first character, which is the terminating zero for an empty string, so such a case
    // writes nothing and runs without a settings file.
    if (*c.settings) {
      ASSERT_FALSE(write_settings_json(store, c.settings));
    }
    sign_in_as("u1");
    route(kPush, {c.reply});
    SyncContext context = sync_context();
    // Only the store is swapped; the session still comes from the fixture's manager, which was
    // signed in just above.
    context.store = &store;
    const auto outcome = account_upload_preferences(context, c.cosmetics, c.include_settings);
    ASSERT_TRUE(std::holds_alternative<std::string>(outcome)) << text_of(outcome);
    EXPECT_EQ(std::get<std::string>(outcome), c.want);
  }
  // The fixture's own store never received a file in this test, so even with both boxes ticked
  // there is nothing to send.
  EXPECT_EQ(text_of(upload(true, true)), "本机暂无可上传的装扮或设置数据，请先调整设置后再试");
}

TEST_F(SyncPrefs, SettingsPullMakesOneRequestAndKeepsDeviceLocalKeys) {
  sign_in_as("u1");
  put_settings(R"({"deviceId":"mine","petScale":1,"skin":"local","updatedAt":5})");
  route(kPull, 200,
        R"({"ok":true,"has_cloud_state":true,"snapshot":{"settings":{"petScale":2,"deviceId":"theirs","skin":"cloud"},)"
        R"("has_settings":true,"settings_updated_at":1700000000000,"has_cosmetics":false}})");
  EXPECT_EQ(text_of(pull(false, true)), "(ok) shop=0 settings=1 已从云端拉取并应用设置配置");
  // A preference pull neither refreshes the account first nor pushes anything.
  EXPECT_EQ(seen(), (std::vector<std::string>{kPull}));
  EXPECT_EQ(library_runs_, 0);
  // Only petScale comes from the cloud. The deviceId stays because it is local to the device, and
  // skin stays because cosmetics were not ticked. The new updatedAt is the time of the pull,
  // neither the local 5 nor the cloud's 1700000000000.
  EXPECT_EQ(json::parse(*read_settings_json(store_)),
            json::parse(R"({"deviceId":"mine","petScale":2,"skin":"local","updatedAt":1700000000123})"));
  ASSERT_EQ(events_named("cloud-config-synced").size(), 1u);
  // The event carries just the settings that were applied, without the local keys that remain in
  // the file.
  EXPECT_EQ(events_named("cloud-config-synced")[0], R"({"petScale":2,"updatedAt":1700000000123})");
  // Session times are in seconds, so 1700000000123 milliseconds is stored as 1700000000.
  EXPECT_EQ(stored().last_sync_at, 1700000000u);
}

TEST_F(SyncPrefs, CosmeticsPullAppliesTheShopAndTheAppearance) {
  sign_in_as("u1");
  put_shop(R"({"stars":5,"lifetimeStars":5,"equippedBySpecies":{},"updatedAt":3,"version":3})");
  route(kPull, 200,
        R"({"ok":true,"has_cloud_state":true,"snapshot":{"shop":{"equippedBySpecies":{"cat":{"head":"crown"}},)"
        R"("appearance":{"skin":"cloud"},"version":3},"has_cosmetics":true,"cosmetics_updated_at":10,"has_settings":false}})");
  // Both parts were ticked but only one is backed up: the pull applies that one, succeeds, and
  // names the missing part in its notice.
  EXPECT_EQ(text_of(pull(true, true)), "(ok) shop=1 settings=0 已拉取装饰穿戴（云端暂无设置配置备份）");
  EXPECT_EQ(library_runs_, 1);
  const json shop = json::parse(*read_shop_state(store_));
  EXPECT_EQ(shop.at("equippedBySpecies"), json::parse(R"({"cat":{"head":"crown"}})"));
  EXPECT_EQ(shop.at("stars"), 5) << "the economy stays local";
  ASSERT_EQ(events_named("shop-cosmetics-pulled").size(), 1u);
  EXPECT_EQ(json::parse(events_named("shop-cosmetics-pulled")[0]), shop);
  // The skin lands in the settings file although no such file existed and the result says
  // settings=0; appearance counts as cosmetics.
  EXPECT_EQ(json::parse(*read_settings_json(store_)).at("skin"), "cloud");
}

TEST_F(SyncPrefs, PullOutcomes) {
  struct Case {
    const char* name;
    bool cosmetics, settings;
    ScriptedReply reply;
    std::string want;
    bool stored_cloud_cosmetics;  // cloudHasCosmetics afterwards
  };
  // The stored flag starts as true, and a refused, unreadable or snapshot-less reply leaves it so.
  // A usable snapshot overwrites it even when the pull ends in an error, and a snapshot that omits
  // the flag counts as false. With has_cosmetics false, an appearance inside the shop is ignored,
  // yet a skin among the settings is still applied.
  const Case cases[] = {
      {"no cloud state", false, true, reply(200, R"({"ok":true,"has_cloud_state":false})"), kNoBackup, true},
      {"null snapshot", false, true, reply(200, R"({"ok":true,"has_cloud_state":true,"snapshot":null})"), kNoBackup, true},
      {"refused", false, true, reply(200, R"({"ok":false})"), "拉取云端配置失败，请稍后重试", true},
      {"refused with an empty message", false, true, reply(404, R"({"ok":false,"message":""})"), "", true},
      {"a key given twice", false, true,
       reply(200, R"({"ok":true,"has_cloud_state":false,"has_cloud_state":true,"snapshot":{"has_settings":true,"settings":{"skin":"s"}}})"),
       "服务器返回了非预期响应，请稍后重试", true},
      {"no cosmetics backup", true, false,
       reply(200, R"({"ok":true,"has_cloud_state":true,"snapshot":{"has_cosmetics":false,"shop":{"appearance":{"x":1}}}})"),
       "云端暂无已上传的装饰穿戴备份，请先在原设备点击「上传到云端」", false},
      {"settings ticked, only cosmetics backed up", false, true,
       reply(200, R"({"ok":true,"has_cloud_state":true,"snapshot":{"has_cosmetics":true,"has_settings":false}})"),
       "云端暂无已上传的设置配置备份，请先在原设备点击「上传到云端」", true},
      {"backed-up settings that are all device-local", false, true,
       reply(200, R"({"ok":true,"has_cloud_state":true,"snapshot":{"has_settings":true,"settings":{"deviceId":"x"}}})"),
       "(ok) shop=0 settings=0 未检测到可应用的云端配置", false},
      {"appearance in settings without a cosmetics backup", true, false,
       reply(200, R"({"ok":true,"has_cloud_state":true,"snapshot":{"has_cosmetics":false,"settings":{"skin":"s"}}})"),
       "(ok) shop=1 settings=0 已从云端拉取并应用装饰穿戴", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sign_in_as("u1");  // lastSyncAt 1700000100, cloudHasCosmetics false
    auto before = stored();
    // Starting from true makes it visible when a reply clears the flag.
    before.cloud.has_cosmetics = true;
    ASSERT_FALSE(manager_.save_account_session(before));
    route(kPull, {c.reply});
    EXPECT_EQ(text_of(pull(c.cosmetics, c.settings)), c.want);
    EXPECT_EQ(stored().cloud.has_cosmetics, c.stored_cloud_cosmetics);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // expected text lacks the "(ok)" prefix.
    if (c.want.rfind("(ok)", 0) != 0) {
      EXPECT_EQ(stored().last_sync_at, 1700000100u) << "lastSyncAt moves only on success";
    }
  }
}

TEST_F(SyncPrefs, PullAfterAnotherSignInWritesNothing) {
  sign_in_as("u1");
  route(kPull, 401, R"({"ok":false})");
  // Another account signs in while the pull waits for its answer. The 401 then concerns the old
  // token and must not end the new session.
  on(kPull, [this](const SeenRequest&) {
    PersistedAccountSession other;
    other.session_token = "tok-u2";
    other.user.id = "u2";
    ASSERT_FALSE(manager_.save_account_session(other));
  });
  EXPECT_EQ(text_of(pull(false, true)), "拉取期间登录状态已变更，已放弃写入旧会话");
  EXPECT_EQ(stored().session_token, "tok-u2");
}

}  // namespace
}  // namespace pawvella::testing
