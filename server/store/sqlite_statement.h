// A prepared SQLite statement with typed binds and columns; 64-bit unsigned values keep their bits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <sqlite3.h>

namespace pawvella::server {

// Errors stick: after a failed prepare, bind or step, ok_ stays false, later binds are skipped and
// row() returns false, so a chain of binds needs only one check at its end.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK; }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the view may point at a
  // temporary. Parameter indexes start at 1, column indexes at 0.
  Statement& text(int index, std::string_view value) {
    ok_ = ok_ &&
          sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    return *this;
  }
  Statement& blob(int index, std::string_view value) {
    ok_ = ok_ &&
          sqlite3_bind_blob(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    return *this;
  }
  // Values from 2^63 up are stored as negative integers (2^64-1 becomes -1) and column_number()
  // turns them back, but comparisons inside SQL see the signed value.
  Statement& number(int index, uint64_t value) {
    ok_ = ok_ && sqlite3_bind_int64(stmt_, index, static_cast<sqlite3_int64>(value)) == SQLITE_OK;
    return *this;
  }
  Statement& optional_text(int index, const std::optional<std::string>& value) {
    if (value) return text(index, *value);
    ok_ = ok_ && sqlite3_bind_null(stmt_, index) == SQLITE_OK;
    return *this;
  }

  // True while a row is ready; false at the end or on an error (see failed()).
  bool row() {
    if (!ok_) return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    // Reaching the end counts as success; other codes, such as SQLITE_BUSY, mark the statement as
    // failed.
    ok_ = rc == SQLITE_DONE;
    return false;
  }
  // Runs a statement that returns no rows.
  bool run() {
    row();
    return ok_;
  }
  [[nodiscard]] bool failed() const { return !ok_; }

  // Read as a blob so that zero bytes inside the value survive; NULL and empty values both give an
  // empty string.
  [[nodiscard]] std::string column_text(int index) const {
    const auto* data = sqlite3_column_blob(stmt_, index);
    const int size = sqlite3_column_bytes(stmt_, index);
    return data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
  }
  [[nodiscard]] std::optional<std::string> column_optional_text(int index) const {
    if (sqlite3_column_type(stmt_, index) == SQLITE_NULL) return std::nullopt;
    return column_text(index);
  }
  [[nodiscard]] uint64_t column_number(int index) const {
    return static_cast<uint64_t>(sqlite3_column_int64(stmt_, index));
  }
  [[nodiscard]] std::optional<uint64_t> column_optional_number(int index) const {
    if (sqlite3_column_type(stmt_, index) == SQLITE_NULL) return std::nullopt;
    return column_number(index);
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  bool ok_ = false;
};

// Runs a body between BEGIN IMMEDIATE and COMMIT, rolling back when it fails.
template <typename Body>
bool in_transaction(sqlite3* db, Body&& body) {
  // IMMEDIATE takes the write lock before the body reads, so no other connection can write between
  // its reads and its writes.
  if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  if (!body()) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  // A COMMIT refused as busy leaves the transaction open, and the next BEGIN on this connection
  // would then fail.
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  return true;
}

}  // namespace pawvella::server
