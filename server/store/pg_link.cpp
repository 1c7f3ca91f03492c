/*
 * Lends libpq connections to store calls and runs their SQL. A Link takes a connection from the
 * Pool when it is built and hands it back when destroyed; a Query built on that Link gathers its
 * parameters, runs, and then holds the result its column readers decode. The pool's mutex guards
 * the idle list, the open count and the statement names, which threads share. A Link may hold no
 * connection, and then its statements fail without reaching libpq.
 */
#include "store/pg_link.h"

#include <libpq-fe.h>

#include <charconv>
#include <cstdlib>

#include "util/log.h"

namespace pawvella::server::pg {

Connection::~Connection() { PQfinish(pg); }

std::string check_conninfo(const std::string& conninfo) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
  if (!options) {
    std::string reason = error ? error : "out of memory";
    PQfreemem(error);
    while (!reason.empty() && reason.back() == '\n') reason.pop_back();
    return "the PostgreSQL connection string is not valid: " + reason;
  }
  bool password = false;
  for (auto* o = options; o->keyword; ++o) {
    // Options the string does not name have no value here, so a password from the environment does
    // not count, and an empty one passes.
    if (std::string_view(o->keyword) == "password" && o->val && *o->val) password = true;
  }
  PQconninfoFree(options);
  if (password) return "the PostgreSQL connection string must not hold a password: put it in a passfile";
  return {};
}

Pool::Pool(std::string conninfo, size_t size) : conninfo_(std::move(conninfo)), size_(size == 0 ? 1 : size) {}
Pool::~Pool() = default;

std::unique_ptr<Connection> Pool::connect(std::string& error) {
  // The text is a connection string of its own; these settings come after it.
  const char* keys[] = {"dbname", "client_encoding", "fallback_application_name", nullptr};
  // With the last argument 1 libpq expands dbname as a connection string, and a later key wins
  // over an earlier one, so UTF8 holds whatever the text asks for. The application name is a
  // fallback and yields to one in the text.
  const char* values[] = {conninfo_.c_str(), "UTF8", "pawvella-server", nullptr};
  auto connection = std::make_unique<Connection>();
  connection->pg = PQconnectdbParams(keys, values, 1);
  if (!connection->pg || PQstatus(connection->pg) != CONNECTION_OK) {
    error = connection->pg ? PQerrorMessage(connection->pg) : "out of memory";
    while (!error.empty() && error.back() == '\n') error.pop_back();
    return nullptr;
  }
  // Notices ("already exists, skipping") are no news to the log.
  PQsetNoticeProcessor(connection->pg, [](void*, const char*) {}, nullptr);
  return connection;
}

std::unique_ptr<Connection> Pool::take() {
  std::unique_lock lock(mutex_);
  freed_.wait(lock, [this] { return !idle_.empty() || open_ < size_; });
  if (!idle_.empty()) {
    auto connection = std::move(idle_.back());
    idle_.pop_back();
    return connection;
  }
  // The place is claimed before the lock is released, so slow connecting holds up no other caller
  // and open_ cannot pass size_. With size 4 and three open, one of two callers connects and the
  // other waits.
  ++open_;
  lock.unlock();
  std::string error;
  auto connection = connect(error);
  if (!connection) {
    log_line("cannot connect to PostgreSQL: " + error);
    // The claimed place is given up again, and one waiter wakes to try in its turn.
    lock.lock();
    --open_;
    freed_.notify_one();
  }
  return connection;
}

void Pool::give_back(std::unique_ptr<Connection> connection) {
  std::lock_guard lock(mutex_);
  // A connection left inside a transaction is dropped like a broken one. A null one changes no
  // count, as take() already gave its place up.
  if (connection && PQstatus(connection->pg) == CONNECTION_OK &&
      PQtransactionStatus(connection->pg) == PQTRANS_IDLE) {
    idle_.push_back(std::move(connection));
  } else if (connection) {
    --open_;
  }
  freed_.notify_one();
}

std::string Pool::statement_name(const std::string& sql) {
  std::lock_guard lock(mutex_);
  auto [at, added] = names_.try_emplace(sql);
  // The new entry is already counted, so the first text gets s1 and the second s2. Entries are not
  // removed, so a name stays unique.
  if (added) at->second = "s" + std::to_string(names_.size());
  return at->second;
}

Link::Link(Pool& pool) : pool_(pool), connection_(pool.take()) {}
Link::~Link() { pool_.give_back(std::move(connection_)); }

bool Link::exec(const char* sql) {
  if (!connection_) return false;
  PGresult* result = PQexec(connection_->pg, sql);
  const auto status = PQresultStatus(result);
  const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
  if (ok) {
    ++done_;
  } else {
    note_failure(result);
  }
  PQclear(result);
  return ok;
}

// A successful BEGIN counts as done too, so a connection lost later in a transaction gives false.
bool Link::may_retry() const { return connection_ && done_ == 0 && PQstatus(connection_->pg) != CONNECTION_OK; }

bool Link::reconnect() {
  // Giving back comes first: in a pool of size 1, take() would otherwise wait for the place this
  // link itself holds.
  pool_.give_back(std::move(connection_));  // broken: its place frees
  connection_ = pool_.take();
  done_ = 0;
  return connection_ != nullptr;
}

void Link::note_failure(PGresult* result) {
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  sqlstate_ = state ? state : "";
  error_ = primary ? primary : PQerrorMessage(connection_->pg);
  while (!error_.empty() && error_.back() == '\n') error_.pop_back();
  // A taken key is an answer the store expects (an e-mail in use); anything else is worth a line.
  if (sqlstate_ != "23505") log_line("PostgreSQL: " + error_ + (sqlstate_.empty() ? "" : " (" + sqlstate_ + ")"));
}

Query::Query(Link& link, std::string sql) : link_(link), sql_(std::move(sql)) {}
Query::~Query() { PQclear(result_); }

Query& Query::text(std::string_view value) {
  // A text value travels as a C string: one holding a NUL byte would be cut, so it is refused.
  if (value.find('\0') != std::string_view::npos) ok_ = false;
  values_.emplace_back(value);
  null_.push_back(false);
  binary_.push_back(false);
  return *this;
}

Query& Query::number(uint64_t value) {
  // Sent as a signed 64-bit number: 18446744073709551615 travels as -1, and column_number turns it
  // back. SQL comparisons see the signed value.
  values_.push_back(std::to_string(static_cast<int64_t>(value)));
  null_.push_back(false);
  binary_.push_back(false);
  return *this;
}

Query& Query::blob(std::string_view value) {
  // Sent in binary with its length, so NUL bytes pass.
  values_.emplace_back(value);
  null_.push_back(false);
  binary_.push_back(true);
  return *this;
}

Query& Query::optional_text(const std::optional<std::string>& value) {
  if (value) return text(*value);
  values_.emplace_back();
  null_.push_back(true);
  binary_.push_back(false);
  return *this;
}

bool Query::run() {
  if (!ok_ || !link_.connection_) return ok_ = false;
  Connection& c = *link_.connection_;
  const std::string name = link_.pool_.statement_name(sql_);
  // A prepared statement lives in its session, so each connection prepares a text on first use and
  // remembers the name after success.
  if (!c.prepared.contains(name)) {
    PGresult* prepared = PQprepare(c.pg, name.c_str(), sql_.c_str(), 0, nullptr);
    const bool done = PQresultStatus(prepared) == PGRES_COMMAND_OK;
    if (!done) link_.note_failure(prepared);
    PQclear(prepared);
    if (!done) return ok_ = false;
    c.prepared.insert(name);
  }
  const auto n = values_.size();
  std::vector<const char*> values(n);
  std::vector<int> lengths(n);
  std::vector<int> formats(n);
  for (size_t i = 0; i < n; ++i) {
    // A null pointer is how libpq takes SQL NULL; an empty string keeps a valid pointer and
    // arrives as an empty value.
    values[i] = null_[i] ? nullptr : values_[i].data();
    lengths[i] = static_cast<int>(values_[i].size());
    formats[i] = binary_[i] ? 1 : 0;
  }
  PQclear(result_);
  // The closing 0 asks for results as text, the form column_number and column_blob parse.
  result_ = PQexecPrepared(c.pg, name.c_str(), static_cast<int>(n), values.data(), lengths.data(), formats.data(), 0);
  const auto status = PQresultStatus(result_);
  ok_ = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
  if (ok_) {
    ++link_.done_;
  } else {
    link_.note_failure(result_);
  }
  return ok_;
}

size_t Query::rows() const { return ok_ && result_ ? static_cast<size_t>(PQntuples(result_)) : 0; }

uint64_t Query::changes() const {
  if (!ok_ || !result_) return 0;
  const char* text = PQcmdTuples(result_);
  return text && *text ? std::strtoull(text, nullptr, 10) : 0;
}

bool Query::is_null(size_t row, int column) const {
  // A row out of range counts as null, so after a failure or an empty result the readers give
  // empty values without asking libpq.
  return row >= rows() || PQgetisnull(result_, static_cast<int>(row), column) != 0;
}

std::string Query::column_text(size_t row, int column) const {
  if (is_null(row, column)) return {};
  return std::string(PQgetvalue(result_, static_cast<int>(row), column),
                     static_cast<size_t>(PQgetlength(result_, static_cast<int>(row), column)));
}

std::optional<std::string> Query::column_optional_text(size_t row, int column) const {
  if (is_null(row, column)) return std::nullopt;
  return column_text(row, column);
}

std::string Query::column_blob(size_t row, int column) const {
  if (is_null(row, column)) return {};
  size_t size = 0;
  // Undoes the text form of bytea: \x6869 becomes the two bytes "hi".
  unsigned char* bytes =
      PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(result_, static_cast<int>(row), column)), &size);
  if (!bytes) return {};
  std::string out(reinterpret_cast<const char*>(bytes), size);
  PQfreemem(bytes);
  return out;
}

uint64_t Query::column_number(size_t row, int column) const {
  if (is_null(row, column)) return 0;
  const char* text = PQgetvalue(result_, static_cast<int>(row), column);
  const char* end = text + PQgetlength(result_, static_cast<int>(row), column);
  int64_t value = 0;
  // Text that does not start with a number, such as the t of a boolean, leaves 0.
  std::from_chars(text, end, value);
  return static_cast<uint64_t>(value);
}

std::optional<uint64_t> Query::column_optional_number(size_t row, int column) const {
  if (is_null(row, column)) return std::nullopt;
  return column_number(row, column);
}

}  // namespace pawvella::server::pg
