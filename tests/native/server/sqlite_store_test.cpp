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
