// Read-only SQLite connections beside the store's one writer: in WAL mode readers neither wait for the
// writer nor for each other, so reads (sessions, profiles, feeds, boards, libraries) never queue behind the
// store's lock or behind one another's long scans.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

namespace pawvella::server {

class SqliteReaders {
 public:
  SqliteReaders() = default;
  ~SqliteReaders();
  SqliteReaders(const SqliteReaders&) = delete;
  SqliteReaders& operator=(const SqliteReaders&) = delete;

  // Opens `count` connections on the database; the reason when one cannot be opened.
  [[nodiscard]] std::string open(const std::filesystem::path& path, size_t count);

  // A connection held for one store call; the caller waits while every connection is in use.
  class Lease {
   public:
    explicit Lease(SqliteReaders& readers);
    ~Lease();
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    [[nodiscard]] sqlite3* db() const { return db_; }

   private:
    SqliteReaders& readers_;
    sqlite3* db_;
  };

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<sqlite3*> all_;
  std::vector<sqlite3*> idle_;
};

}  // namespace pawvella::server
