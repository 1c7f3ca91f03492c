// The cloud skin backup step against a scripted HTTPS server and a real skin store in a temporary folder.
#include <gtest/gtest.h>

#include "account/sync/sync_context.h"
#include "package_builder.h"
#include "skins/package_codec.h"
#include "skins/skin_store.h"
#include "skins/skin_store_ops.h"
#include "sync_fixture.h"

namespace pawvella::testing {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr const char* kManifest = "GET /v1/sync/skins";

class SkinSync : public SyncTest {
 protected:
  // The store's clock reads now_secs_, so a test sets the time of an install or a deletion by
  // changing that field first. skins_ is a raw pointer into the store that store_ keeps alive.
  SkinSync() {
    store_ = load_skin_store(test_public_key_hex(), dir_.path() / "skins", dir_.path() / "legacy-skins");
    store_->now_secs = [this] { return now_secs_; };
    skins_ = store_.get();
  }
  static std::string package(const std::string& id, uint32_t skin_version = 1) {
    return package_file("skin", id, 4, ordered_json{{"skinVersion", skin_version}});
  }
  // A cloud-backed skin stored at `at`.
  void install(const std::string& bytes, uint64_t at) {
    now_secs_ = at;
    // A failed ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_TRUE(std::holds_alternative<SkinStoreOutcome>(store_skin_package(*store_, bytes, SkinStoreMode::kCloudDelivered)));
  }
  bool run() { return sync_skins(sync_context(), "tok-u1"); }
  size_t skin_events() const {
    size_t count = 0;
    // A run that changes the store is expected to publish each name once, so it counts as 2, not
    // 1.
    for (const auto& event : publisher_.events()) count += event == "skins" || event == "tray";
    return count;
  }
  std::shared_ptr<CustomSkinStore> store_;
  uint64_t now_secs_ = 1000;
};

TEST_F(SkinSync, AnEmptyManifestUploadsEveryCandidateInIdOrder) {
  // bravo is stored first and at the earlier time, so neither install order nor time could give
  // the alpha, bravo order expected below.
  const std::string b = package("bravo"), a = package("alpha");
  install(b, 10);
  install(a, 11);
  route(kManifest, 200, R"({"ok":true})");
  route("PUT /v1/sync/skins/alpha", 200, R"({"ok":true})");
  route("PUT /v1/sync/skins/bravo", 200, R"({"ok":true})");
  // False despite two uploads: the result tells whether the local store changed, not whether
  // requests were sent.
  EXPECT_FALSE(run());
  EXPECT_EQ(seen(), (std::vector<std::string>{kManifest, "PUT /v1/sync/skins/alpha", "PUT /v1/sync/skins/bravo"}));
  EXPECT_EQ(requests_to("PUT /v1/sync/skins/alpha")[0].body, R"({"package_b64":")" + packages::encode_base64_standard(a) + "\"}");
  EXPECT_EQ(requests_to("PUT /v1/sync/skins/alpha")[0].headers.at("authorization"), "Bearer tok-u1");
  EXPECT_EQ(skin_events(), 0u) << "uploads change nothing here";
}

TEST_F(SkinSync, CloudTombstonesAreWalkedInListOrder) {
  install(package("gone"), 80);
  // The copy dates from 80: the entry at 100 is newer and removes it, and the entry at 50 then
  // finds nothing left. A copy that stayed would be uploaded, since the manifest lists no skins.
  route(kManifest, 200, R"({"ok":true,"deleted":[{"skin_id":"gone","deleted_at":100},{"skin_id":"gone","deleted_at":50}]})");
  EXPECT_TRUE(run());
  EXPECT_EQ(store_->skins_.count("gone"), 0u);
  EXPECT_EQ(seen(), (std::vector<std::string>{kManifest})) << "a removed copy is no candidate";
  EXPECT_EQ(skin_events(), 2u) << "one list event and one tray refresh";
}

TEST_F(SkinSync, ALocalTombstoneAtTheBackupTimeDeletesTheBackup) {
  install(package("mine"), 500);
  now_secs_ = 700;
  ASSERT_TRUE(std::holds_alternative<SkinDeleteOutcome>(delete_skin_file(*store_, "mine")));
  // Backup and deletion both carry 700, and the tie goes to the deletion: the backup is deleted,
  // not downloaded again.
  route(kManifest, 200, R"({"ok":true,"skins":[{"skin_id":"mine","updated_at":700,"skin_version":1}]})");
  route("DELETE /v1/sync/skins/mine", 200, R"({"ok":true})");
  EXPECT_FALSE(run());
  EXPECT_EQ(seen(), (std::vector<std::string>{kManifest, "DELETE /v1/sync/skins/mine"}));
}

TEST_F(SkinSync, DownloadRows) {
  struct Case {
    const char* name;
    std::string manifest_id;
    int status;
    std::string served;  // the package the download carries
    std::string wrap;    // around the Base64 text
    bool installed;
  };
  const Case cases[] = {
      {"200 with new lines around the text", "fresh", 200, package("fresh"), "\n", true},
      {"201 installs nothing", "late", 201, package("late"), "", false},
      {"a package for another id", "asked", 200, package("other"), "", false},
      {"inner white space", "spaced", 200, package("spaced"), "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string b64 = packages::encode_base64_standard(c.served);
    // White space is accepted only at the ends, as in the first row; this space at index 8 sits
    // inside the Base64 text and makes the download unusable.
    if (std::string(c.name) == "inner white space") b64.insert(8, " ");
    route(kManifest, 200, R"({"ok":true,"skins":[{"skin_id":")" + c.manifest_id + R"(","updated_at":5,"skin_version":1}]})");
    route("GET /v1/sync/skins/" + c.manifest_id, c.status,
          json{{"ok", true}, {"skin", {{"package_b64", c.wrap + b64 + c.wrap}}}}.dump());
    // A stored skin that the manifest does not list is an upload candidate, as fresh is from the
    // second row on, so its upload needs an answer.
    route("PUT /v1/sync/skins/" + c.manifest_id, 200, R"({"ok":true})");
    const size_t events_before = skin_events();
    EXPECT_EQ(run(), c.installed);
    EXPECT_EQ(store_->skins_.count(c.manifest_id), c.installed ? 1u : 0u);
    EXPECT_EQ(store_->skins_.count("other"), 0u);
    EXPECT_EQ(skin_events() - events_before, c.installed ? 2u : 0u);
  }
}

TEST_F(SkinSync, IdsThatBreakTheRuleNeverReachAPath) {
  // Joined to the skins path, the first id would climb to /v1/auth/logout and the second would
  // start a query at its question mark; the third has an upper-case letter.
  route(kManifest, 200, R"({"ok":true,"skins":[{"skin_id":"../../auth/logout"},{"skin_id":"a?b"},{"skin_id":"Up"}]})");
  EXPECT_FALSE(run());
  EXPECT_EQ(seen(), (std::vector<std::string>{kManifest}));
}

TEST_F(SkinSync, AFailedManifestChangesNothing) {
  install(package("kept"), 10);
  // Three ways to fail: ok false under status 200, status 404 despite ok true, and an entry
  // without skin_id. If one were taken for an empty manifest, kept would be uploaded.
  for (const auto& [status, body] : std::vector<std::pair<int, std::string>>{
           {200, R"({"ok":false})"}, {404, R"({"ok":true})"}, {200, R"({"ok":true,"skins":[{"updated_at":1}]})"}}) {
    SCOPED_TRACE(body);
    route(kManifest, status, body);
    EXPECT_FALSE(run());
  }
  EXPECT_EQ(store_->skins_.count("kept"), 1u);
  for (const auto& seen_request : seen()) EXPECT_EQ(seen_request.rfind(kManifest, 0), 0u);
}

TEST_F(SkinSync, NoStoreSendsNothing) {
  skins_ = nullptr;
  EXPECT_FALSE(run());
  EXPECT_TRUE(requests().empty());
}

}  // namespace
}  // namespace pawvella::testing
