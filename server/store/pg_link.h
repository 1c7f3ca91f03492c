// libpq underneath the PostgreSQL store: a bounded pool of connections, statements prepared once per
// connection, and queries whose values always travel as parameters. 64-bit unsigned values keep their bits.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct pg_conn;
struct pg_result;

namespace pawvella::server::pg {

// The refusal of a connection string that carries a password (which belongs in a passfile); empty when fine.
[[nodiscard]] std::string check_conninfo(const std::string& conninfo);

// One libpq connection and the statements prepared on it.
struct Connection {
  pg_conn* pg = nullptr;
  std::unordered_set<std::string> prepared;
  Connection() = default;
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
};

class Pool {
 public:
  Pool(std::string conninfo, size_t size);
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // A new connection, or the reason it failed.
  std::unique_ptr<Connection> connect(std::string& error);
  // Waits for an idle connection or room for a new one; none when a new one cannot be opened.
  std::unique_ptr<Connection> take();
  // Returns a connection; a broken one is closed, and its place frees for a new one.
  void give_back(std::unique_ptr<Connection> connection);
  // The statement's name, the same on every connection.
  std::string statement_name(const std::string& sql);
  [[nodiscard]] size_t size() const { return size_; }

 private:
  const std::string conninfo_;
  const size_t size_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<Connection>> idle_;
  size_t open_ = 0;
  std::unordered_map<std::string, std::string> names_;
};

// A connection held for one store call.
class Link {
 public:
  explicit Link(Pool& pool);
  ~Link();
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  [[nodiscard]] bool ready() const { return connection_ != nullptr; }
  // Runs SQL text without parameters (schema changes, BEGIN, COMMIT).
  bool exec(const char* sql);
  // True when the connection is gone and nothing was done on it during this call: the call may start
  // again on a new connection.
  [[nodiscard]] bool may_retry() const;
  // Replaces the connection with a new one.
  bool reconnect();
  // The server's answer to the last failure (primary message and SQLSTATE).
  [[nodiscard]] const std::string& error() const { return error_; }
  [[nodiscard]] const std::string& sqlstate() const { return sqlstate_; }

  // Runs a body between BEGIN and COMMIT, rolling back when it fails.
  template <typename Body>
  bool transaction(Body&& body) {
    if (!exec("BEGIN")) return false;
    if (!body()) {
      exec("ROLLBACK");
      return false;
    }
    if (!exec("COMMIT")) {
      exec("ROLLBACK");
      return false;
    }
    return true;
  }

 private:
  friend class Query;
  void note_failure(pg_result* result);
  Pool& pool_;
  std::unique_ptr<Connection> connection_;
  uint64_t done_ = 0;  // statements that succeeded on this connection during the call
  std::string error_;
  std::string sqlstate_;
};

// A prepared statement with its parameters given in order ($1, $2, …), run once.
class Query {
 public:
  Query(Link& link, std::string sql);
  ~Query();
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  Query& text(std::string_view value);
  Query& number(uint64_t value);
  Query& blob(std::string_view value);
  Query& optional_text(const std::optional<std::string>& value);

  // Runs the statement; false on a failure.
  bool run();
  // Runs it and tells whether it gave a first row.
  bool row() { return run() && rows() > 0; }
  [[nodiscard]] bool failed() const { return !ok_; }
  [[nodiscard]] size_t rows() const;
  // Rows changed by an INSERT, UPDATE or DELETE.
  [[nodiscard]] uint64_t changes() const;

  [[nodiscard]] bool is_null(size_t row, int column) const;
  [[nodiscard]] std::string column_text(size_t row, int column) const;
  [[nodiscard]] std::optional<std::string> column_optional_text(size_t row, int column) const;
  [[nodiscard]] std::string column_blob(size_t row, int column) const;
  [[nodiscard]] uint64_t column_number(size_t row, int column) const;
  [[nodiscard]] std::optional<uint64_t> column_optional_number(size_t row, int column) const;
  // The first row's columns.
  [[nodiscard]] std::string column_text(int column) const { return column_text(0, column); }
  [[nodiscard]] std::optional<std::string> column_optional_text(int column) const {
    return column_optional_text(0, column);
  }
  [[nodiscard]] uint64_t column_number(int column) const { return column_number(0, column); }
  [[nodiscard]] std::optional<uint64_t> column_optional_number(int column) const {
    return column_optional_number(0, column);
  }

 private:
  Link& link_;
  const std::string sql_;
  std::vector<std::string> values_;
  std::vector<bool> null_;
  std::vector<bool> binary_;
  bool ok_ = true;
  pg_result* result_ = nullptr;
};

// One row of a query's result, read as its first row is.
class Row {
 public:
  Row(const Query& query, size_t row) : query_(query), row_(row) {}
  [[nodiscard]] std::string column_text(int c) const { return query_.column_text(row_, c); }
  [[nodiscard]] std::optional<std::string> column_optional_text(int c) const {
    return query_.column_optional_text(row_, c);
  }
  [[nodiscard]] uint64_t column_number(int c) const { return query_.column_number(row_, c); }

 private:
  const Query& query_;
  size_t row_;
};

}  // namespace pawvella::server::pg
