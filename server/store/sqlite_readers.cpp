/*
 * Lends out a fixed set of SQLite connections: open() fills the pool, a Lease takes an idle
 * connection or blocks until one comes back, and its destructor returns it and wakes one waiter.
 * open() has to succeed before the first Lease is made, because a wait on an empty pool has nobody
 * to end it.
 */
#include "store/sqlite_readers.h"

#include <sqlite3.h>

namespace pawvella::server {

SqliteReaders::~SqliteReaders() {
  for (sqlite3* db : all_) sqlite3_close(db);
}

std::string SqliteReaders::open(const std::filesystem::path& path, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    sqlite3* db = nullptr;
    // Read-write, so the connection can take part in the WAL's shared memory; query_only keeps it a reader.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA query_only=1", nullptr, nullptr, nullptr) != SQLITE_OK) {
      std::string reason = db ? sqlite3_errmsg(db) : "out of memory";
      sqlite3_close(db);
      return "cannot open a reader of " + path.string() + ": " + reason;
    }
    sqlite3_busy_timeout(db, 5000);
    all_.push_back(db);
  }
  idle_ = all_;
  return {};
}

SqliteReaders::Lease::Lease(SqliteReaders& readers) : readers_(readers) {
  std::unique_lock lock(readers_.mutex_);
  readers_.freed_.wait(lock, [&] { return !readers_.idle_.empty(); });
  // Taken from the back, where a Lease also returns it, so the connection used last is lent first.
  db_ = readers_.idle_.back();
  readers_.idle_.pop_back();
}

SqliteReaders::Lease::~Lease() {
  {
    std::lock_guard lock(readers_.mutex_);
    readers_.idle_.push_back(db_);
  }
  readers_.freed_.notify_one();
}

}  // namespace pawvella::server
