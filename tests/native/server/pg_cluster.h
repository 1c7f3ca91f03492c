// A private PostgreSQL cluster for tests and benchmarks: initdb and postgres in a temporary folder, reached
// only over a Unix socket there, with a password kept in a passfile. As root both run as the `postgres`
// user (through runuser); the server ends with the process that started it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace pawvella::testing {

struct PgClusterOptions {
  bool durable = false;  // fsync on; off makes tests faster
  int max_connections = 200;
};

class PgCluster {
 public:
  explicit PgCluster(PgClusterOptions options = {});
  ~PgCluster();
  PgCluster(const PgCluster&) = delete;
  PgCluster& operator=(const PgCluster&) = delete;

  // One cluster for the whole test process, started at first use.
  static PgCluster& shared();

  // Makes a new empty database; its name.
  std::string create_database();
  // A libpq connection string for the database: socket folder, user and passfile, no password.
  [[nodiscard]] std::string conninfo(const std::string& database) const;
  // The same as a --database setting of the server.
  [[nodiscard]] std::string setting(const std::string& database) const { return "postgres:" + conninfo(database); }
  [[nodiscard]] const std::filesystem::path& passfile() const { return passfile_; }
  [[nodiscard]] const std::filesystem::path& socket_dir() const { return dir_.path(); }

 private:
  void run_as_owner(const std::vector<std::string>& args) const;
  std::vector<std::string> as_owner(std::vector<std::string> args) const;

  TempDir dir_{"pawvella-pg"};
  std::filesystem::path passfile_;
  pid_t pid_ = -1;
  int counter_ = 0;
  bool root_ = false;
};

// The rows of a query run on a libpq connection string, each column as text; empty (and `ok` false) when it
// fails.
std::vector<std::vector<std::string>> pg_rows(const std::string& conninfo, const std::string& sql, bool* ok = nullptr);

// Whether the tests run their servers on PostgreSQL (PAWVELLA_TEST_STORE=postgres) rather than SQLite.
bool tests_use_postgres();

}  // namespace pawvella::testing
