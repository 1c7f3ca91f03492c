// The SQLite store on its own: claiming a code once, and refusing a database from a newer server.
#include "store/sqlite_store.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "server_process.h"

namespace pawvella::server {
namespace {

std::unique_ptr<SqliteStore> open_store(const std::filesystem::path& path) {
  auto opened = SqliteStore::open(path);
  if (auto* error = std::get_if<std::string>(&opened)) ADD_FAILURE() << *error;
  return opened.index() == 0 ? std::move(std::get<0>(opened)) : nullptr;
}

TEST(SqliteStore, CodeIsClaimedByOneDeviceOnly) {
  testing::TempDir dir;
  auto store = open_store(dir.path() / "s.db");
  ASSERT_TRUE(store);
  EmailCode code;
  code.email = "a@example.com";
  code.code_hash = "h";
  code.expires_at = 2000;
  code.sent_at = 1000;
  const auto id = store->insert_code(code);
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(store->redeem_code(code.email, "h", 1001, "device-a", 5, 60), CodeCheck::kAccepted);
  EXPECT_EQ(store->redeem_code(code.email, "h", 1001, "device-b", 5, 60), CodeCheck::kRefused);
  const auto stored = store->latest_code("a@example.com");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->used_by_device, "device-a");
  EXPECT_EQ(stored->used_at, 1001u);
}

// Each kind of row goes once it is past its time, and not a second earlier.
TEST(SqliteStore, PruneRemovesOnlyWhatAgedOut) {
  testing::TempDir dir;
  auto store = open_store(dir.path() / "s.db");
  ASSERT_TRUE(store);
  for (uint64_t expires : {100u, 200u}) {
    EmailCode code;
    code.email = "p" + std::to_string(expires) + "@example.com";
    code.code_hash = "h";
    code.expires_at = expires;
    ASSERT_TRUE(store->insert_code(code));
  }
  ASSERT_TRUE(store->rate_hit("short", 90, 10, 5));   // window ends at 100
  ASSERT_TRUE(store->rate_hit("long", 90, 300, 5));   // window ends at 300
  const auto pushed = [&](const std::string& nonce, uint64_t at) {
    return store->sync_transaction("acct", "dev", nonce, at, [](const SyncRecord& r) { return SyncWrite{r, "k"}; });
  };
  ASSERT_TRUE(pushed("old", 50));
  ASSERT_TRUE(pushed("new", 150));
  ASSERT_TRUE(store->put_skin("acct", SkinBackup{"a", "upload", "x", "h", 1, 1}, {10, 1000}) ==
              Store::PutSkinResult::kStored);
  ASSERT_TRUE(store->put_skin("acct", SkinBackup{"b", "upload", "x", "h", 1, 1}, {10, 1000}) ==
              Store::PutSkinResult::kStored);
  ASSERT_TRUE(store->delete_skin("acct", "a", 60));
  ASSERT_TRUE(store->delete_skin("acct", "b", 160));
  ASSERT_TRUE(store->delete_skin("acct", "never-stored", 160));

  const auto counts = store->prune(PruneRules{100, 100, 100});
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->codes, 1u);
  EXPECT_EQ(counts->rate_limits, 1u);
  EXPECT_EQ(counts->replies, 1u);
  EXPECT_EQ(counts->tombstones, 1u);
  EXPECT_FALSE(store->latest_code("p100@example.com"));
  EXPECT_TRUE(store->latest_code("p200@example.com"));
  const auto tombs = store->skin_tombstones("acct");
  ASSERT_EQ(tombs.size(), 1u);
  EXPECT_EQ(tombs[0].skin_id, "b");
  // The pruned nonce is new again; the kept one still answers as a replay.
  EXPECT_FALSE(pushed("old", 170)->replayed);
  EXPECT_TRUE(pushed("new", 170)->replayed);
}

// Idle sessions and old kept answers go in batches smaller than what is due; live ones stay.
TEST(SqliteStore, PruneRemovesIdleSessionsInBatches) {
  testing::TempDir dir;
  auto store = open_store(dir.path() / "s.db");
  ASSERT_TRUE(store);
  for (int i = 0; i < 7; ++i) {
    Session s;
    s.session_id = "s" + std::to_string(i);
    s.account_id = "acct" + std::to_string(i);
    s.token_hash = "t" + std::to_string(i);
    s.client_type = "desktop";
    s.last_seen_at = i < 5 ? 10 : 500;
    ASSERT_TRUE(store->insert_session(s, 3));
  }
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(store->submit_scores("acct0", "key" + std::to_string(i), i < 3 ? 20 : 400, {}));
  }
  PruneRules rules;
  rules.sessions_before = 100;
  rules.requests_before = 100;
  rules.batch = 2;
  const auto counts = store->prune(rules);
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->sessions, 5u);
  EXPECT_EQ(counts->requests, 3u);
  EXPECT_FALSE(store->session_by_token_hash("t0"));
  EXPECT_TRUE(store->session_by_token_hash("t5"));
  EXPECT_TRUE(store->session_by_token_hash("t6"));
  // A rule of 0 keeps every session.
  rules.sessions_before = 0;
  EXPECT_EQ(store->prune(rules)->sessions, 0u);
}

TEST(SqliteStore, DatabaseOfANewerServerIsRefusedUntouched) {
  testing::TempDir dir;
  const auto path = dir.path() / "s.db";
  ASSERT_TRUE(open_store(path));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  auto opened = SqliteStore::open(path);
  ASSERT_TRUE(std::holds_alternative<std::string>(opened));
  EXPECT_EQ(std::get<std::string>(opened), "database " + path.string() + " has a newer schema than this server");
}

}  // namespace
}  // namespace pawvella::server
