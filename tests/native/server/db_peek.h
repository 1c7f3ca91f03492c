// The running server's database opened beside it, as an operator's sqlite3 or psql would: to see what was
// stored, or to damage a record on purpose.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pg_cluster.h"

namespace pawvella::testing {

// The rows of a query, each column as text; empty (and `ok` false) when it fails.
// `database` is the server's --database setting.
inline std::vector<std::vector<std::string>> db_rows(const std::string& database, const std::string& sql,
                                                     bool* ok = nullptr) {
  if (database.starts_with("postgres:")) return pg_rows(database.substr(9), sql, ok);
  const std::filesystem::path db_file = database;
  std::vector<std::vector<std::string>> rows;
  sqlite3* db = nullptr;
  bool fine = sqlite3_open_v2(db_file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
  sqlite3_busy_timeout(db, 5000);
  sqlite3_stmt* stmt = nullptr;
  fine = fine && sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK;
  int rc = SQLITE_DONE;
  while (fine && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      const auto* text = sqlite3_column_text(stmt, i);
      row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
    rows.push_back(std::move(row));
  }
  fine = fine && rc == SQLITE_DONE;
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  if (ok) *ok = fine;
  return rows;
}

// The first column of the first row as a number (-1 when there is none).
inline long long db_number(const std::string& database, const std::string& sql) {
  const auto rows = db_rows(database, sql);
  return rows.empty() || rows[0].empty() ? -1 : std::stoll(rows[0][0]);
}

}  // namespace pawvella::testing
