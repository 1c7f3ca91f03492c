// Cloud and market installs and removals, and the views the two syncs read.
#include <gtest/gtest.h>

#include <map>

#include "package_builder.h"
#include "skins/package_codec.h"
#include "skins/skin_store_ops.h"
#include "skins/skin_sync_ops.h"
#include "store_fixture.h"
#include "util/atomic_file.h"

namespace pawvella {
namespace {

using nlohmann::ordered_json;
using testing::test_public_key_hex;

// The version argument is the package format (v2, v3 or v4), which decides which install path
// accepts the package. The skin's own version is a separate field that goes in through extra, as
// in {"skinVersion", 7}.
std::string skin(const std::string& id, uint32_t version, ordered_json extra = ordered_json::object()) {
  return testing::package_file("skin", id, version, std::move(extra));
}

// Each test gets a store over two folders, app and legacy, inside one temporary folder. Store
// times come from now_, so a test sets the age of a skin by assigning now_ before storing it.
class SkinSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = load_skin_store(test_public_key_hex(), app(), legacy());
    // The lambda captures this and reads now_ at each call, so a later assignment such as now_ =
    // 500 takes effect without touching the store again.
    store_->now_secs = [this] { return now_; };
  }
  std::filesystem::path app() const { return folder_.path() / "app"; }
  std::filesystem::path legacy() const { return folder_.path() / "legacy"; }
  void store_local(const std::string& bytes, const std::optional<std::string>& owner = std::nullopt) {
    // A failed ASSERT returns from this helper only, not from the calling test, which carries on
    // with its next line.
    ASSERT_TRUE(std::holds_alternative<SkinStoreOutcome>(store_skin_package(*store_, bytes, SkinStoreMode::kLocal, owner)));
  }
  testing::TempDir folder_;
  std::shared_ptr<CustomSkinStore> store_;
  uint64_t now_ = 1000;
};

TEST_F(SkinSyncTest, CloudInstallWritesOnceAndKeepsTheBytes) {
  const std::string package = skin("cloudy", 4);
  // The bool alternative says whether anything was written: true for a new package, false when the
  // same bytes are already stored. The string alternative carries the error.
  EXPECT_EQ(install_synced_skin(*store_, package), (std::variant<bool, std::string>(true)));
  EXPECT_EQ(read_file(skin_file_path(app(), "cloudy"), kMaxSkinFileBytes), package) << "written as received";
  // Removing one of the stored copies makes a second write visible, because a rewrite would bring
  // the legacy file back.
  std::filesystem::remove(skin_file_path(legacy(), "cloudy"));
  EXPECT_EQ(install_synced_skin(*store_, package), (std::variant<bool, std::string>(false)));
  EXPECT_FALSE(std::filesystem::exists(skin_file_path(legacy(), "cloudy"))) << "nothing written the second time";
  for (uint32_t version : {1u, 2u, 3u}) {
    SCOPED_TRACE(version);
    // The literal is wrapped in std::string so that it selects the error alternative and not the
    // bool one.
    EXPECT_EQ(install_synced_skin(*store_, skin("other", version)),
              (std::variant<bool, std::string>(std::string("云端下发皮肤必须是官方签名的账号绑定皮肤（v4）"))));
  }
  EXPECT_EQ(std::get<std::string>(install_synced_skin(*store_, "{}")), "不是有效的 .pavoskin 皮肤包文件");
}

TEST_F(SkinSyncTest, CloudInstallMayReplaceAMarketSkinButNotPassTheCap) {
  store_local(skin("shared", 3));
  // The market copy and the cloud package share an id, so the cloud one takes over the entry and
  // the store still holds one skin.
  EXPECT_EQ(install_synced_skin(*store_, skin("shared", 4)), (std::variant<bool, std::string>(true)));
  EXPECT_TRUE(store_->skins_.at("shared").cloud_backed());
  // Together with "shared" these 63 skins (s100 to s162) fill the store to its limit of 64, so the
  // next new id has to be refused. Replacing an existing id adds no entry, which is why the step
  // above is no test of the cap.
  for (int i = 0; i < 63; ++i) store_local(skin("s" + std::to_string(100 + i), 2));
  EXPECT_EQ(std::get<std::string>(install_synced_skin(*store_, skin("new-one", 4))),
            "已达到定制皮肤数量上限（最多 64 个），请先删除不用的定制皮肤后再导入");
}

TEST_F(SkinSyncTest, CloudTombstonesRemoveOnlyOlderCloudBackedSkins) {
  // The store time of the three skins is 500. The removals below are judged against it: a cloud
  // deletion at 499 is older and is ignored, one at 500 or later applies.
  now_ = 500;
  store_local(skin("cloudy", 4));
  store_local(skin("market", 3));
  store_local(skin("plain", 2));
  EXPECT_FALSE(remove_custom_skin_by_id(*store_, "cloudy", 499)) << "stored after the cloud deletion";
  // Only v4 skins follow cloud deletions. The v3 and v2 skins stay although 900 is well after
  // their store time.
  EXPECT_FALSE(remove_custom_skin_by_id(*store_, "market", 900));
  EXPECT_FALSE(remove_custom_skin_by_id(*store_, "plain", 900));
  EXPECT_FALSE(remove_custom_skin_by_id(*store_, "custom:cloudy", 900)) << "no prefix, no trimming";
  EXPECT_FALSE(remove_custom_skin_by_id(*store_, "absent", 900));
  // Equal times count as deleted, so 500 against 500 removes the skin.
  EXPECT_TRUE(remove_custom_skin_by_id(*store_, "cloudy", 500));
  EXPECT_EQ(skin_tombstones_snapshot(*store_), (std::map<std::string, uint64_t>{{"cloudy", 500}}));
  // A later cloud time raises the local tombstone; an earlier one never lowers it.
  store_->tombstones_["cloudy"] = 700;
  // The skin is stored again at time 100, so the deletion at 600 is later and applies. The
  // tombstone then holds the 600 passed in, not the store clock's 100.
  now_ = 100;
  store_local(skin("cloudy", 4));
  EXPECT_TRUE(remove_custom_skin_by_id(*store_, "cloudy", 600));
  EXPECT_EQ(skin_tombstones_snapshot(*store_).at("cloudy"), 600u) << "the store cleared 700 when re-imported";
  EXPECT_EQ(store_->skins_.size(), 2u);
}

TEST_F(SkinSyncTest, MarketCopiesArePerAccount) {
  // Cloud installs take only v4 and market installs only v3, so neither sync can bring in the
  // other's packages.
  EXPECT_EQ(std::get<std::string>(install_market_skin(*store_, skin("cloudy", 4), "u1")),
            "云端同步的广场皮肤必须是官方签名的小猫广场皮肤（v3）");
  // The work id becomes part of the store id, and that id names a file, so an id with a slash is
  // refused.
  EXPECT_EQ(std::get<std::string>(install_market_skin(*store_, skin("nameless", 3, {{"marketplaceSkinId", "a/b"}}), "u1")),
            "广场皮肤包缺少有效的作品 ID");
  // The copy is keyed by its work id and not its package id: "zz-copy" with work m1 is stored as
  // "market.m1". The pages see the same id with "custom:" in front. That is why "aa-copy" below,
  // with another package id but the same work, lands on the same entry.
  auto info = install_market_skin(*store_, skin("zz-copy", 3, {{"marketplaceSkinId", "m1"}}), "u1");
  ASSERT_TRUE(std::holds_alternative<ordered_json>(info));
  EXPECT_EQ(std::get<ordered_json>(info)["isMarketplace"], true);
  EXPECT_EQ(std::get<ordered_json>(info)["id"], "custom:market.m1");
  // A newer package of the same work replaces its copy.
  ASSERT_TRUE(std::holds_alternative<ordered_json>(
      install_market_skin(*store_, skin("aa-copy", 3, {{"marketplaceSkinId", "m1"}, {"skinVersion", 7}}), "u1")));
  ASSERT_TRUE(std::holds_alternative<ordered_json>(
      install_market_skin(*store_, skin("theirs", 3, {{"marketplaceSkinId", "m2"}}), "u2")));
  store_local(skin("plain", 2));
  // This is a v3 market package like the others, but it is imported from a file without an owner,
  // and the missing owner is what keeps the syncs away from it.
  store_local(skin("filed", 3, {{"marketplaceSkinId", "m3"}}));
  const auto entries = list_market_skin_entries(*store_, "u1");
  // Of the four skins stored, only m1 belongs to u1. The copy of m2 has another owner, and "plain"
  // and "filed" have none.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries.at("m1").id, "market.m1");
  EXPECT_EQ(entries.at("m1").skin_version, 7u);
  // Without an account the list is empty. The missing account does not match the missing owner of
  // "filed".
  EXPECT_TRUE(list_market_skin_entries(*store_, std::nullopt).empty());
  // The owner is kept on disk and read back at the next start.
  auto reloaded = load_skin_store(test_public_key_hex(), app(), legacy());
  EXPECT_EQ(reloaded->skins_.at("market.m2").owner_account_id, "u2");
  EXPECT_FALSE(reloaded->skins_.at("filed").owner_account_id);
  // One rule with the keyboards: a sync follows its own account's copies only; a market package the user
  // imported from a file and another account's copies are never touched.
  EXPECT_EQ(remove_unpinned_market_skins(*store_, "u1", {"m1"}), 0u);
  // The last argument holds the work ids to keep. With m1 in it nothing goes; with an empty set
  // each copy owned by u1 goes, which here is one.
  EXPECT_EQ(remove_unpinned_market_skins(*store_, "u1", {}), 1u);
  EXPECT_EQ(store_->skins_.count("filed"), 1u);
  EXPECT_EQ(store_->skins_.count("market.m2"), 1u) << "a sync by u1 leaves u2's pinned copy";
  EXPECT_EQ(remove_unpinned_market_skins(*store_, "u2", {"m2"}), 0u);
  EXPECT_EQ(remove_unpinned_market_skins(*store_, "u2", {}), 1u);
  EXPECT_EQ(store_->skins_.size(), 2u) << "the user's two imports are left";
  EXPECT_TRUE(skin_tombstones_snapshot(*store_).empty()) << "market skins never get tombstones";
}

// The user's skin and the market copy of a work whose package has the same id, got in either order.
TEST_F(SkinSyncTest, AMarketCopyNeverTakesOrRemovesAnImportedSkin) {
  for (const bool market_first : {false, true}) {
    SCOPED_TRACE(market_first ? "market copy first" : "import first");
    // gtest runs SetUp once per test, so the second round empties the folder and calls it again to
    // start from a fresh store. Without this the skins of the first round would hide a fault that
    // depends on the order.
    std::filesystem::remove_all(folder_.path());
    SetUp();
    const std::string own = skin("shared", 2, {{"name", "我的小猫"}});
    const std::string market = skin("shared", 3, {{"name", "广场小猫"}, {"marketplaceSkinId", "m-shared"}});
    // ASSERT needs a function returning void, which this lambda is. It lets one install step run
    // either before or after the import.
    const auto get = [&] { ASSERT_TRUE(std::holds_alternative<ordered_json>(install_market_skin(*store_, market, "u1"))); };
    if (market_first) get();
    store_local(own);
    if (!market_first) get();
    const auto names = [](CustomSkinStore& store) {
      std::map<std::string, std::string> out;
      for (const auto& info : build_custom_skin_list(store)) out[info["id"]] = info["name"];
      return out;
    };
    // Both skins carry the package id "shared" and both survive, because the market copy lives
    // under its work id.
    EXPECT_EQ(names(*store_), (std::map<std::string, std::string>{{"custom:shared", "我的小猫"}, {"custom:market.m-shared", "广场小猫"}}));
    // The bytes are read before the removal, so that the check below proves the user's file is
    // unchanged and not merely present.
    const auto own_file = read_file(skin_file_path(app(), "shared"), kMaxSkinFileBytes);
    EXPECT_EQ(remove_unpinned_market_skins(*store_, "u1", {}), 1u);
    for (const auto& folder : {app(), legacy()}) {
      EXPECT_EQ(read_file(skin_file_path(folder, "shared"), kMaxSkinFileBytes), own_file) << folder;
      EXPECT_FALSE(std::filesystem::exists(skin_file_path(folder, "market.m-shared"))) << folder;
    }
    // A fresh load sees only what is on disk, so this catches a removal that changed memory but
    // left a file behind.
    EXPECT_EQ(names(*load_skin_store(test_public_key_hex(), app(), legacy())),
              (std::map<std::string, std::string>{{"custom:shared", "我的小猫"}}));
  }
  // The user deletes a copy by the id the pages know it by.
  ASSERT_TRUE(std::holds_alternative<ordered_json>(
      install_market_skin(*store_, skin("shared", 3, {{"marketplaceSkinId", "m-shared"}}), "u1")));
  auto deleted = delete_skin_file(*store_, "custom:market.m-shared");
  ASSERT_TRUE(std::holds_alternative<SkinDeleteOutcome>(deleted));
  EXPECT_EQ(std::get<SkinDeleteOutcome>(deleted).marketplace_skin_id, "m-shared");
  // The id is checked before anything is looked up as a skin: the slash gives an invalid id error.
  EXPECT_EQ(std::get<std::string>(delete_skin_file(*store_, "market.a/b")), "无效的定制皮肤 ID");
}

// Copies stored under their package id by an earlier version (with the owner record) still load, as market
// copies, and move to their own file in each folder.
TEST_F(SkinSyncTest, EarlierMarketCopiesLoadAndMoveToTheirOwnFile) {
  // The earlier layout is rebuilt by hand: a valid package gets an owner record and is written
  // under its package id, in the app folder only.
  auto parsed = parse_skin_package(skin("old-cat", 3, {{"marketplaceSkinId", "m-old"}}), test_public_key_hex());
  SignedSkinEnvelope envelope = std::get<VerifiedSkinPackage>(parsed).envelope;
  envelope.owner_account_id = "u1";
  const std::string earlier = serialize_skin_envelope(envelope);
  ASSERT_FALSE(write_file_atomically(skin_file_path(app(), "old-cat"), earlier));
  // Loading does the move, so a new store is needed to pick up the file written above. The same
  // bytes end up in both folders under the new name.
  store_ = load_skin_store(test_public_key_hex(), app(), legacy());
  EXPECT_EQ(list_market_skin_entries(*store_, "u1").at("m-old").id, "market.m-old");
  EXPECT_FALSE(std::filesystem::exists(skin_file_path(app(), "old-cat")));
  for (const auto& folder : {app(), legacy()})
    EXPECT_EQ(read_file(skin_file_path(folder, "market.m-old"), kMaxSkinFileBytes), earlier) << folder;
  // The package id is free again after the move, so the user can import a skin with it, and
  // removing the market copy leaves that skin alone.
  store_local(skin("old-cat", 2));
  EXPECT_EQ(remove_unpinned_market_skins(*store_, "u1", {}), 1u);
  EXPECT_EQ(load_skin_store(test_public_key_hex(), app(), legacy())->skins_.count("old-cat"), 1u);
}

TEST_F(SkinSyncTest, UploadableSkinsComeFromAMatchingFile) {
  store_local(skin("aa", 4));
  store_local(skin("bb", 4));
  store_local(skin("cc", 4));
  store_local(skin("plain", 2));
  // These bytes are kept before the app copy is changed, as the reference for the fallback to the
  // legacy folder.
  const auto legacy_bytes = read_file(skin_file_path(legacy(), "bb"), kMaxSkinFileBytes).value();
  // One added space leaves the JSON valid but changes the bytes, so the app copy no longer matches
  // and the legacy copy is used. For "cc" both copies are spoiled, so it is left out, and "plain"
  // is left out as a v2 skin.
  ASSERT_FALSE(write_file_atomically(skin_file_path(app(), "bb"), legacy_bytes + " "));
  ASSERT_FALSE(write_file_atomically(skin_file_path(app(), "cc"), "edited"));
  ASSERT_FALSE(write_file_atomically(skin_file_path(legacy(), "cc"), "edited too"));
  const auto uploadable = collect_uploadable_skins(*store_);
  ASSERT_EQ(uploadable.size(), 2u);
  EXPECT_EQ(uploadable[0].id, "aa");
  EXPECT_EQ(uploadable[1].id, "bb");
  EXPECT_EQ(uploadable[1].package_bytes, legacy_bytes) << "the legacy copy still matches";
  EXPECT_EQ(uploadable[1].sha256, packages::sha256_hex(legacy_bytes));
  // This is the skin's own version, not the format version 4 given to skin().
  EXPECT_EQ(uploadable[1].skin_version, 2u);
  // Once the lock is marked as failed the store's contents are no longer used. The list is empty
  // although "aa" was uploadable a moment ago, and "aa" is not removed although 5000 is later than
  // its store time of 1000.
  store_->skins_lock().mark_failed();
  EXPECT_TRUE(collect_uploadable_skins(*store_).empty());
  EXPECT_EQ(remove_unpinned_market_skins(*store_, "u1", {}), 0u);
  EXPECT_FALSE(remove_custom_skin_by_id(*store_, "aa", 5000));
}

}  // namespace
}  // namespace pawvella
