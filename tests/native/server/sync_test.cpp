// Progress push with its idempotent retries, the per-device delta bound, minigame merges, preference
// upload and pull.
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "api_helpers.h"

namespace pawvella::testing {
namespace {

// Runs pushes and pulls against a server process started afresh for each test and compares the
// replies with totals worked out by hand. A push body carries a device, a nonce, the shop's
// running totals and the amounts added since the last push, so the order of pushes within a test
// matters: each builds on what the account already holds. Most tests push through the fixture,
// which picks the session, then check the reply's cursor, its snapshot or the account summary from
// /v1/auth/me. The cursor is built here as a whole object, so a missing or extra field fails the
// comparison as well as a wrong number.
Json cursor(uint64_t lifetime, uint64_t spent, uint64_t keys, uint64_t revision) {
  return Json{{"lastLifetimeStars", lifetime},
              {"lastSpentStars", spent},
              {"lastLifetimeKeystrokes", keys},
              {"lastRevision", revision}};
}

// Members are built in order and destroyed in reverse: the server needs the directory's path and
// the tokens need the server, so the directory must come first and outlive both.
class Sync : public ::testing::Test {
 protected:
  void SetUp() override {
    // Signs device 1 in up front. Its session also reads the summaries and pulls, and a failed
    // assertion here keeps the test body from running.
    token_ = devices_(1);
    ASSERT_FALSE(token_.empty());
  }
  // Pushes on the session of the device the body names.
  HttpReply push(const Json& body) { return server_.send_json("POST", "/v1/sync/push", body, devices_.for_body(body)); }

  TempDir dir_;
  ServerProcess server_{dir_.path(), quick_codes()};
  DeviceTokens devices_{server_, "syn@example.com"};
  std::string token_;
};

TEST_F(Sync, PushRetriedWithTheSameNonceCountsOnce) {
  const Json body = push_body(1, "d-0000000a-1", shop_of(10, 12, 100, {"hat"}), 12, 2, 100);
  const HttpReply first = push(body);
  ASSERT_EQ(first.status, 200) << first.raw;
  // Lifetime 12 and spent 2 come from the amounts in the push and leave the 10 stars expected
  // below. The first counted push gives revision 1.
  EXPECT_EQ(first.body["cursor"], cursor(12, 2, 100, 1));
  const Json& snapshot = first.body["snapshot"];
  EXPECT_EQ(snapshot["shop"]["stars"], 10);
  EXPECT_EQ(snapshot["shop"]["lifetimeStars"], 12);
  EXPECT_EQ(snapshot["shop"]["unlockedIds"], Json::array({"hat"}));
  EXPECT_EQ(snapshot["shop"]["actionProgress"], 2);
  for (const char* key : {"has_cosmetics", "has_settings"}) EXPECT_EQ(snapshot[key], false) << key;
  for (const char* key : {"cosmetics_updated_at", "settings_updated_at"}) EXPECT_EQ(snapshot[key], 0) << key;

  const HttpReply retry = push(body);
  EXPECT_EQ(retry.status, 200);
  // The raw text is compared, so the retry must repeat the first reply exactly. Counting it again
  // would show as lifetime 24 or revision 2.
  EXPECT_EQ(retry.raw, first.raw);
  const Json summary = server_.send("GET", "/v1/auth/me", {}, token_).body["cloud_summary"];
  EXPECT_EQ(summary["stars"], 10);
  EXPECT_EQ(summary["unlocked_count"], 1);

  const HttpReply next = push(push_body(1, "d-0000000a-2", shop_of(13, 15, 130, {"hat", "bow", 7}), 3, 0, 30));
  EXPECT_EQ(next.body["cursor"], cursor(15, 2, 130, 2));
  // The list is a union: "hat" is already held and not repeated, "bow" is added, and 7 is dropped
  // because it is not a string.
  EXPECT_EQ(next.body["snapshot"]["shop"]["unlockedIds"], Json::array({"hat", "bow"}));
}

TEST_F(Sync, ResentDeltaCountsOnlyWhatTheDeviceAddedSince) {
  ASSERT_EQ(push(push_body(1, "n-1", shop_of(10, 10, 50), 10, 0, 50)).status, 200);
  // The client held its cursor back and sends the old delta again with five new stars.
  const HttpReply resent = push(push_body(1, "n-2", shop_of(15, 15, 60), 15, 0, 60));
  // The push claims 15 stars, but the device's lifetime total only rose from 10 to 15, so 5 count
  // and the result is 15, not 25. Keystrokes go from 50 to 60 in the same way.
  EXPECT_EQ(resent.body["cursor"], cursor(15, 0, 60, 2));
  // Nothing new: nothing counted and no new revision.
  const HttpReply same = push(push_body(1, "n-3", shop_of(15, 15, 60), 5, 0, 10));
  // The nonce is new, so it is the unchanged totals that stop the claimed 5 stars and 10
  // keystrokes, not the retry check.
  EXPECT_EQ(same.body["cursor"], cursor(15, 0, 60, 2));
}

TEST_F(Sync, LongUnlockListIsMergedWithoutStallingTheServer) {
  // Nearly 100,000 ids fit the body's value budget; comparing each with every other would hold the
  // server for minutes.
  constexpr int kIds = 98000;
  Json ids = Json::array();
  // The modulo runs through id0 to id48999 twice, so the second half repeats the first. The number
  // added after the loop must be dropped as well.
  for (int i = 0; i < kIds; ++i) ids.push_back("id" + std::to_string(i % (kIds / 2)));
  ids.push_back(42);
  const HttpReply reply = push(push_body(1, "long-1", shop_of(1, 1, 1, std::move(ids)), 1, 0, 1));
  ASSERT_EQ(reply.status, 200) << "no reply within the client's time-out";
  const Json& unlocked = reply.body["snapshot"]["shop"]["unlockedIds"];
  ASSERT_EQ(unlocked.size(), static_cast<size_t>(kIds / 2));
  EXPECT_EQ(unlocked.front(), "id0");
  // The last entry is id48999, which shows that first-seen order is kept and that neither the
  // repeats nor the 42 were appended.
  EXPECT_EQ(unlocked.back(), "id" + std::to_string(kIds / 2 - 1));
  EXPECT_EQ(server_.send("GET", "/v1/auth/me", {}, token_).body["cloud_summary"]["unlocked_count"], kIds / 2);
}

TEST_F(Sync, TwoDevicesPushingAtOnceAddUp) {
  constexpr int kRounds = 10;
  std::vector<std::thread> devices;
  for (int d = 1; d <= 2; ++d) {
    devices.emplace_back([&, d] {
      for (int i = 1; i <= kRounds; ++i) {
        // The running total grows by d each round, matching the amount pushed, so the per-device
        // bound never cuts a push. Device 2 sends totals 2, 4, up to 20.
        const auto stars = static_cast<uint64_t>(i * d);
        const HttpReply reply = push(
            push_body(d, "c-" + std::to_string(d) + "-" + std::to_string(i), shop_of(stars, stars, stars), d, 0, d));
        EXPECT_EQ(reply.status, 200) << reply.raw;
      }
    });
  }
  for (auto& t : devices) t.join();
  const Json summary = server_.send("GET", "/v1/auth/me", {}, token_).body["cloud_summary"];
  // Device 1 adds 10 and device 2 adds 20, so 30 is expected. An update lost between the two
  // threads would leave less.
  EXPECT_EQ(summary["stars"], 3 * kRounds);
}

// A push counts only for the device its session signed in on, and the earning credit is the account's:
// invented device hashes add nothing, and a second real device adds nothing beyond what is left of it.
TEST(SyncDevices, InventedDevicesAddNothingAndTheCreditIsTheAccounts) {
  TempDir dir;
  // 1000 stars a day with 2 days of credit caps the first claim of a billion at 2000.
  ServerProcess server(dir.path(), {"--code-cooldown", "0", "--stars-per-day", "1000", "--push-credit-days", "2"});
  const std::string first = sign_in(server, "mint@example.com", 1);
  constexpr uint64_t kClaim = 1'000'000'000;
  const auto claim = [&](const std::string& token, int device_n, const std::string& nonce) {
    return server.send_json("POST", "/v1/sync/push",
                            push_body(device_n, nonce, shop_of(kClaim, kClaim, kClaim), kClaim, 0, kClaim), token);
  };
  const HttpReply earned = claim(first, 1, "m-0");
  ASSERT_EQ(earned.status, 200) << earned.raw;
  EXPECT_EQ(earned.body["cursor"]["lastLifetimeStars"], 2000);
  for (int invented = 100; invented < 120; ++invented) {
    SCOPED_TRACE(invented);
    const HttpReply r = claim(first, invented, "m-" + std::to_string(invented));
    EXPECT_EQ(r.status, 403) << r.raw;
    // The default is true, so a reply without the field fails here too.
    EXPECT_EQ(r.body.value("ok", true), false);
    EXPECT_TRUE(r.body.value("message", "").size() > 0) << r.raw;
  }
  const std::string second = sign_in(server, "mint@example.com", 2);
  const HttpReply other = claim(second, 2, "m-second");
  ASSERT_EQ(other.status, 200) << other.raw;
  // One star above the 2000 already counted leaves room for credit that comes in during the test;
  // 1000 a day is about one every 86 seconds.
  EXPECT_LE(other.body["cursor"]["lastLifetimeStars"].get<uint64_t>(), 2001u);
  // The second device's session does not push for the first device either.
  EXPECT_EQ(claim(second, 1, "m-cross").status, 403);
  EXPECT_LE(server.send("GET", "/v1/auth/me", {}, first).body["cloud_summary"]["stars"].get<uint64_t>(), 2001u);
}

TEST_F(Sync, MinigameRecordsMergeAndNeverGoBack) {
  const Json rich{{"version", 1},
                  {"updatedAt", 2000},
                  {"totalCatches", 5},
                  {"speciesRecords", {{"carp", {{"catchCount", 5}, {"maxWeightKg", 3}}}}}};
  // This record is newer but lower in every count, so a merge that trusted the later time would
  // lose catches.
  const Json poor{{"version", 1},
                  {"updatedAt", 3000},
                  {"totalCatches", 2},
                  {"speciesRecords", {{"carp", {{"catchCount", 2}, {"maxWeightKg", 1}}}}}};
  Json body = push_body(1, "g-1", shop_of(0, 0, 0), 0, 0, 0);
  body["fishing"] = rich;
  ASSERT_EQ(push(body).status, 200);
  // The body is reused, so it needs a new nonce; under the old one it would be taken as a retry
  // and the lower record never merged.
  body["sync_nonce"] = "g-2";
  body["fishing"] = poor;
  const HttpReply merged = push(body);
  ASSERT_EQ(merged.status, 200);
  const Json& fishing = merged.body["snapshot"]["fishing"];
  EXPECT_EQ(fishing["totalCatches"], 5);
  EXPECT_EQ(fishing["speciesRecords"]["carp"]["catchCount"], 5);
  EXPECT_EQ(fishing["speciesRecords"]["carp"]["maxWeightKg"], 3);
  EXPECT_FALSE(merged.body["snapshot"].contains("restaurant"));
  EXPECT_EQ(server_.send("GET", "/v1/auth/me", {}, token_).body["cloud_summary"]["fishing_discovered_count"], 1);
}

TEST_F(Sync, PreferenceUploadIsWhatThePullReturns) {
  const HttpReply empty = server_.send("POST", "/v1/sync/pull", {}, token_);
  ASSERT_EQ(empty.status, 200);
  EXPECT_EQ(empty.body, (Json{{"ok", true}, {"has_cloud_state", false}, {"snapshot", nullptr}}));

  // Preferences are forced but neither settings nor cosmetics are selected, which leaves nothing
  // to upload.
  Json nothing = push_body(1, "p-0", shop_of(0, 0, 0), 0, 0, 0);
  nothing["force_preferences"] = true;
  const HttpReply refused = push(nothing);
  EXPECT_EQ(refused.status, 422);
  EXPECT_EQ(refused.body, (Json{{"ok", false}, {"message", "没有可上传的内容"}}));

  Json settings = push_body(1, "p-1", nullptr, 0, 0, 0);
  // Removes the key altogether, so that the upload has no shop rather than a null one.
  settings.erase("shop");
  settings.update({{"force_preferences", true},
                   {"sync_settings", true},
                   {"settings", {{"petScale", 1.5}}},
                   {"settings_updated_at", 1700000000123}});
  const HttpReply uploaded = push(settings);
  ASSERT_EQ(uploaded.status, 200) << uploaded.raw;
  EXPECT_FALSE(uploaded.body.contains("cursor"));
  EXPECT_EQ(uploaded.body["snapshot"]["settings_updated_at"], 1700000000123);

  Json shop = shop_of(4, 4, 9);
  shop["appearance"] = {{"hat", "crown"}};
  Json cosmetics = push_body(1, "p-2", shop, 4, 0, 9);
  cosmetics.update({{"force_preferences", true}, {"sync_cosmetics", true}});
  const HttpReply with_shop = push(cosmetics);
  ASSERT_EQ(with_shop.status, 200) << with_shop.raw;
  // Revision 1 shows that the settings upload before it did not use up a revision.
  EXPECT_EQ(with_shop.body["cursor"], cursor(4, 0, 9, 1));

  const HttpReply pulled = server_.send("POST", "/v1/sync/pull", {}, token_);
  ASSERT_EQ(pulled.status, 200);
  EXPECT_EQ(pulled.body["has_cloud_state"], true);
  const Json& snapshot = pulled.body["snapshot"];
  EXPECT_EQ(snapshot["settings"], (Json{{"petScale", 1.5}}));
  // The pull gives back the shop as uploaded, including the appearance.
  EXPECT_EQ(snapshot["shop"], shop);
  EXPECT_EQ(snapshot["has_settings"], true);
  EXPECT_EQ(snapshot["has_cosmetics"], true);
  EXPECT_EQ(snapshot["settings_updated_at"], 1700000000123);
  // The bound also checks the unit: a time in seconds, near 1.7 billion, would fail.
  EXPECT_GT(snapshot["cosmetics_updated_at"].get<uint64_t>(), 1700000000000u);
  // A full sync afterwards reports the backups.
  const HttpReply full = push(push_body(1, "p-3", shop_of(4, 4, 9), 0, 0, 0));
  EXPECT_EQ(full.body["snapshot"]["has_cosmetics"], true);
  EXPECT_EQ(full.body["snapshot"]["has_settings"], true);
}

TEST_F(Sync, ShopThatIsNotAnObjectIsBackedUpAsItCame) {
  Json body = push_body(1, "a-1", Json::array({1, 2}), 0, 0, 0);
  body.update({{"force_preferences", true}, {"sync_cosmetics", true}});
  const HttpReply reply = push(body);
  ASSERT_EQ(reply.status, 200) << reply.raw;
  // An array holds no totals to read, so the counted stars stay at 0 while the pull still returns
  // the array itself.
  EXPECT_EQ(reply.body["snapshot"]["shop"]["stars"], 0);
  EXPECT_EQ(server_.send("POST", "/v1/sync/pull", {}, token_).body["snapshot"]["shop"], Json::array({1, 2}));
}

TEST_F(Sync, BadPushesAreRefusedAndChangeNothing) {
  struct Row {
    const char* name;
    const char* key;
    Json value;  // null removes the key
  };
  const Row rows[] = {
      {"no device", "device_hash", nullptr}, {"short device", "device_hash", "abc"},
      {"no nonce", "sync_nonce", nullptr},   {"empty nonce", "sync_nonce", ""},
      {"nonce not text", "sync_nonce", 5},   {"flag not boolean", "sync_cosmetics", "no"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row spoils one field of an otherwise valid push worth 5 stars, so a refused push that
    // was counted anyway would show in the summary after the loop.
    Json body = push_body(1, "bad", shop_of(5, 5, 5), 5, 0, 5);
    if (row.value.is_null()) {
      body.erase(row.key);
    } else {
      body[row.key] = row.value;
    }
    const HttpReply reply = push(body);
    EXPECT_EQ(reply.status, 422);
    EXPECT_EQ(reply.body["ok"], false);
  }
  EXPECT_EQ(server_.send("GET", "/v1/auth/me", {}, token_).body["cloud_summary"]["stars"], 0);
  // The body is valid and only the session is left out, so the answer is 401 rather than 422.
  EXPECT_EQ(server_.send("POST", "/v1/sync/push", push_body(1, "x", shop_of(1, 1, 1), 1, 0, 1).dump()).status, 401);
}

}  // namespace
}  // namespace pawvella::testing
