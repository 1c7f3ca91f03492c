// SQLite store: schema migrations, and every query with bound parameters.
#include "store/sqlite_store.h"

#include "store/sqlite_statement.h"
#include "store/shared_migrations.h"
#include "store/summary_rows.h"

#include <algorithm>
#include <tuple>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace pawvella::server {

namespace {

// Numbered migrations; the database's user_version records how many have run. Append only.
constexpr const char* kMigrations[] = {
    R"sql(
CREATE TABLE accounts(id TEXT PRIMARY KEY, short_uid TEXT NOT NULL UNIQUE, email TEXT NOT NULL UNIQUE,
  display_name TEXT NOT NULL, avatar_color TEXT NOT NULL, password_hash TEXT, created_at INTEGER NOT NULL);
CREATE TABLE email_codes(id INTEGER PRIMARY KEY AUTOINCREMENT, email TEXT NOT NULL, code_hash TEXT NOT NULL,
  expires_at INTEGER NOT NULL, attempts INTEGER NOT NULL DEFAULT 0, sent_at INTEGER NOT NULL,
  used_at INTEGER, used_by_device TEXT NOT NULL DEFAULT '');
CREATE INDEX email_codes_by_email ON email_codes(email, id);
CREATE TABLE known_devices(account_id TEXT NOT NULL, device_hash TEXT NOT NULL, device_label TEXT NOT NULL,
  first_seen INTEGER NOT NULL, PRIMARY KEY(account_id, device_hash));
CREATE TABLE sessions(session_id TEXT PRIMARY KEY, account_id TEXT NOT NULL, token_hash TEXT NOT NULL UNIQUE,
  client_type TEXT NOT NULL, device_label TEXT NOT NULL, device_hash TEXT NOT NULL, auth_method TEXT NOT NULL,
  created_at INTEGER NOT NULL, last_seen_at INTEGER NOT NULL, otp_verified_at INTEGER NOT NULL);
CREATE INDEX sessions_by_account ON sessions(account_id);
CREATE TABLE progress(account_id TEXT PRIMARY KEY, revision INTEGER NOT NULL, lifetime_stars INTEGER NOT NULL,
  spent_stars INTEGER NOT NULL, keystrokes INTEGER NOT NULL, shop_json TEXT NOT NULL, fishing_json TEXT NOT NULL,
  restaurant_json TEXT NOT NULL, rhythm_json TEXT NOT NULL, updated_at INTEGER NOT NULL);
CREATE TABLE device_totals(account_id TEXT NOT NULL, device_hash TEXT NOT NULL, abs_lifetime INTEGER NOT NULL,
  abs_spent INTEGER NOT NULL, abs_keys INTEGER NOT NULL, PRIMARY KEY(account_id, device_hash));
CREATE TABLE push_nonces(account_id TEXT NOT NULL, nonce TEXT NOT NULL, reply_json TEXT NOT NULL,
  created_at INTEGER NOT NULL, PRIMARY KEY(account_id, nonce));
CREATE INDEX push_nonces_by_age ON push_nonces(created_at);
CREATE TABLE pref_backup(account_id TEXT PRIMARY KEY, cosmetics_json TEXT, cosmetics_updated_at INTEGER NOT NULL,
  settings_json TEXT, settings_updated_at INTEGER NOT NULL);
CREATE TABLE skin_backups(account_id TEXT NOT NULL, skin_id TEXT NOT NULL, source TEXT NOT NULL,
  package BLOB NOT NULL, package_sha256 TEXT NOT NULL, skin_version INTEGER NOT NULL, updated_at INTEGER NOT NULL,
  PRIMARY KEY(account_id, skin_id));
CREATE TABLE skin_tombstones(account_id TEXT NOT NULL, skin_id TEXT NOT NULL, deleted_at INTEGER NOT NULL,
  PRIMARY KEY(account_id, skin_id));
CREATE TABLE rate_limits(key TEXT PRIMARY KEY, window_start INTEGER NOT NULL, count INTEGER NOT NULL);
)sql",
    // Kept push replies shrink to a few bytes each; every row that ages out can be found by an index.
    R"sql(
DROP TABLE push_nonces;
CREATE TABLE push_replies(account_id TEXT NOT NULL, nonce TEXT NOT NULL, kept TEXT NOT NULL,
  created_at INTEGER NOT NULL, PRIMARY KEY(account_id, nonce));
CREATE INDEX push_replies_by_age ON push_replies(created_at);
ALTER TABLE progress ADD COLUMN version INTEGER NOT NULL DEFAULT 0;
ALTER TABLE device_totals ADD COLUMN star_credit INTEGER NOT NULL DEFAULT 0;
ALTER TABLE device_totals ADD COLUMN key_credit INTEGER NOT NULL DEFAULT 0;
ALTER TABLE device_totals ADD COLUMN credited_at INTEGER NOT NULL DEFAULT 0;
ALTER TABLE rate_limits ADD COLUMN window_end INTEGER NOT NULL DEFAULT 0;
CREATE INDEX rate_limits_by_end ON rate_limits(window_end);
CREATE INDEX email_codes_by_expiry ON email_codes(expires_at);
CREATE INDEX skin_tombstones_by_age ON skin_tombstones(deleted_at);
)sql",
    // The market, the leaderboards, kept answers of resent requests, and sessions found by age.
    R"sql(
CREATE TABLE works(id TEXT PRIMARY KEY, slug TEXT NOT NULL, kind TEXT NOT NULL, name TEXT NOT NULL,
  description TEXT NOT NULL, species TEXT NOT NULL, author_id TEXT, price_stars INTEGER NOT NULL,
  allow_remix INTEGER NOT NULL, skin_version INTEGER NOT NULL, cover_url TEXT NOT NULL,
  is_featured INTEGER NOT NULL, likes_count INTEGER NOT NULL DEFAULT 0, sales_count INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL, published INTEGER NOT NULL, envelope TEXT NOT NULL);
CREATE INDEX works_by_kind ON works(kind, published, created_at);
CREATE TABLE library(account_id TEXT NOT NULL, work_id TEXT NOT NULL, kind TEXT NOT NULL, source TEXT NOT NULL,
  price_paid INTEGER NOT NULL, pinned INTEGER NOT NULL, acquired_at INTEGER NOT NULL,
  PRIMARY KEY(account_id, work_id));
CREATE TABLE lb_entries(board_key TEXT NOT NULL, period_key TEXT NOT NULL, account_id TEXT NOT NULL,
  score INTEGER NOT NULL, tiebreak INTEGER NOT NULL, meta TEXT NOT NULL, pet_species TEXT NOT NULL,
  title_label TEXT NOT NULL, achieved_at INTEGER NOT NULL, PRIMARY KEY(board_key, period_key, account_id));
CREATE INDEX lb_entries_by_rank ON lb_entries(board_key, period_key, score DESC, tiebreak DESC, achieved_at);
CREATE TABLE lb_privacy(account_id TEXT PRIMARY KEY, opt_out INTEGER NOT NULL);
CREATE TABLE request_replies(account_id TEXT NOT NULL, request_key TEXT NOT NULL, kept TEXT NOT NULL,
  created_at INTEGER NOT NULL, PRIMARY KEY(account_id, request_key));
CREATE INDEX request_replies_by_age ON request_replies(created_at);
CREATE INDEX sessions_by_last_seen ON sessions(last_seen_at);
)sql",
    // The summary's counts and the records' size kept beside them; the earning credit moves from each
    // device to the account (the smallest a device had left); wrong code guesses counted per client.
    R"sql(
ALTER TABLE progress ADD COLUMN counts_known INTEGER NOT NULL DEFAULT 0;
ALTER TABLE progress ADD COLUMN unlocked_count INTEGER NOT NULL DEFAULT 0;
ALTER TABLE progress ADD COLUMN fishing_discovered INTEGER NOT NULL DEFAULT 0;
ALTER TABLE progress ADD COLUMN fishing_workshop INTEGER NOT NULL DEFAULT 0;
ALTER TABLE progress ADD COLUMN restaurant_cleared INTEGER NOT NULL DEFAULT 0;
ALTER TABLE progress ADD COLUMN rhythm_cleared INTEGER NOT NULL DEFAULT 0;
ALTER TABLE progress ADD COLUMN record_bytes INTEGER NOT NULL DEFAULT 0;
ALTER TABLE progress ADD COLUMN credit_known INTEGER NOT NULL DEFAULT 0;
ALTER TABLE progress ADD COLUMN star_credit INTEGER NOT NULL DEFAULT 0;
ALTER TABLE progress ADD COLUMN key_credit INTEGER NOT NULL DEFAULT 0;
ALTER TABLE progress ADD COLUMN credited_at INTEGER NOT NULL DEFAULT 0;
UPDATE progress SET record_bytes = LENGTH(CAST(shop_json AS BLOB)) + LENGTH(CAST(fishing_json AS BLOB)) +
  LENGTH(CAST(restaurant_json AS BLOB)) + LENGTH(CAST(rhythm_json AS BLOB));
UPDATE progress SET credit_known = 1,
  star_credit = (SELECT MIN(star_credit) FROM device_totals d WHERE d.account_id = progress.account_id),
  key_credit = (SELECT MIN(key_credit) FROM device_totals d WHERE d.account_id = progress.account_id),
  credited_at = (SELECT MAX(credited_at) FROM device_totals d WHERE d.account_id = progress.account_id)
  WHERE EXISTS (SELECT 1 FROM device_totals d WHERE d.account_id = progress.account_id);
ALTER TABLE pref_backup ADD COLUMN backup_bytes INTEGER NOT NULL DEFAULT 0;
UPDATE pref_backup SET backup_bytes = COALESCE(LENGTH(CAST(cosmetics_json AS BLOB)), 0) +
  COALESCE(LENGTH(CAST(settings_json AS BLOB)), 0);
CREATE TABLE code_misses(code_id INTEGER NOT NULL REFERENCES email_codes(id) ON DELETE CASCADE,
  address TEXT NOT NULL, misses INTEGER NOT NULL, PRIMARY KEY(code_id, address));
)sql",
    kOrderedReadsMigration,
    // The libraries', feeds' and boards' sizes and the libraries' revisions, which move with every change of
    // a library, kept by triggers beside the rows they follow.
    R"sql(
CREATE TABLE library_state(account_id TEXT PRIMARY KEY, revision INTEGER NOT NULL, entries INTEGER NOT NULL);
INSERT INTO library_state SELECT account_id, 0, COUNT(*) FROM library GROUP BY account_id;
CREATE TRIGGER library_state_insert AFTER INSERT ON library BEGIN
  INSERT INTO library_state(account_id, revision, entries) VALUES(NEW.account_id, 1, 1)
    ON CONFLICT(account_id) DO UPDATE SET revision = revision + 1, entries = entries + 1;
END;
CREATE TRIGGER library_state_delete AFTER DELETE ON library BEGIN
  UPDATE library_state SET revision = revision + 1, entries = entries - 1 WHERE account_id = OLD.account_id;
END;
CREATE TRIGGER library_state_pin AFTER UPDATE OF pinned ON library WHEN OLD.pinned <> NEW.pinned BEGIN
  UPDATE library_state SET revision = revision + 1 WHERE account_id = NEW.account_id;
END;
CREATE TABLE feed_counts(kind TEXT NOT NULL, free INTEGER NOT NULL, works INTEGER NOT NULL, PRIMARY KEY(kind, free));
INSERT INTO feed_counts SELECT kind, price_stars = 0, COUNT(*) FROM works WHERE published = 1 GROUP BY kind, price_stars = 0;
CREATE TRIGGER feed_counts_insert AFTER INSERT ON works WHEN NEW.published = 1 BEGIN
  INSERT INTO feed_counts(kind, free, works) VALUES(NEW.kind, NEW.price_stars = 0, 1)
    ON CONFLICT(kind, free) DO UPDATE SET works = works + 1;
END;
CREATE TRIGGER feed_counts_delete AFTER DELETE ON works WHEN OLD.published = 1 BEGIN
  UPDATE feed_counts SET works = works - 1 WHERE kind = OLD.kind AND free = (OLD.price_stars = 0);
END;
CREATE TRIGGER feed_counts_update AFTER UPDATE OF kind, published, price_stars ON works BEGIN
  UPDATE feed_counts SET works = works - 1 WHERE OLD.published = 1 AND kind = OLD.kind AND free = (OLD.price_stars = 0);
  INSERT INTO feed_counts(kind, free, works) SELECT NEW.kind, NEW.price_stars = 0, 1 WHERE NEW.published = 1
    ON CONFLICT(kind, free) DO UPDATE SET works = works + 1;
END;
CREATE TABLE board_counts(board_key TEXT NOT NULL, period_key TEXT NOT NULL, players INTEGER NOT NULL,
  PRIMARY KEY(board_key, period_key));
INSERT INTO board_counts SELECT board_key, period_key, COUNT(*) FROM lb_entries WHERE hidden = 0
  GROUP BY board_key, period_key;
CREATE TRIGGER board_counts_insert AFTER INSERT ON lb_entries WHEN NEW.hidden = 0 BEGIN
  INSERT INTO board_counts(board_key, period_key, players) VALUES(NEW.board_key, NEW.period_key, 1)
    ON CONFLICT(board_key, period_key) DO UPDATE SET players = players + 1;
END;
CREATE TRIGGER board_counts_delete AFTER DELETE ON lb_entries WHEN OLD.hidden = 0 BEGIN
  UPDATE board_counts SET players = players - 1 WHERE board_key = OLD.board_key AND period_key = OLD.period_key;
  DELETE FROM board_counts WHERE board_key = OLD.board_key AND period_key = OLD.period_key AND players <= 0;
END;
CREATE TRIGGER board_counts_update AFTER UPDATE OF board_key, period_key, hidden ON lb_entries BEGIN
  UPDATE board_counts SET players = players - 1
    WHERE OLD.hidden = 0 AND board_key = OLD.board_key AND period_key = OLD.period_key;
  INSERT INTO board_counts(board_key, period_key, players) SELECT NEW.board_key, NEW.period_key, 1
    WHERE NEW.hidden = 0 ON CONFLICT(board_key, period_key) DO UPDATE SET players = players + 1;
END;
)sql",
    // Names the server gave at sign-up (the e-mail's local part, or the default name) were never chosen:
    // they go, so others see the neutral name, while the owner's own view still shows the local part. A
    // user who chose exactly that text looks the same to the owner and is listed by the neutral name.
    R"sql(
UPDATE accounts SET display_name = '' WHERE display_name = '帕维铲屎官'
  OR display_name = substr(substr(email, 1, instr(email, '@') - 1), 1, 24)
  OR display_name = substr(trim(substr(email, 1, instr(email, '@') - 1)), 1, 24);
)sql",
};

// A push that finds its record changed by another push decides again, this many times, and then decides
// once more while holding the lock.
constexpr int kOptimisticTries = 4;

// Reads the columns by position, in the order kAccountColumns selects them; a change to one needs
// the same change in the other. A NULL password_hash becomes an empty optional, which is not the
// same as an empty string.
Account read_account(const Statement& s) {
  return Account{s.column_text(0), s.column_text(1),          s.column_text(2),  s.column_text(3),
                 s.column_text(4), s.column_optional_text(5), s.column_number(6)};
}
// Ends in a space so that callers can append their WHERE clause directly.
constexpr const char* kAccountColumns =
    "SELECT id, short_uid, email, display_name, avatar_color, password_hash, created_at FROM accounts ";

// Bound by position to kSessionColumns: seven text columns, then the three times created_at,
// last_seen_at and otp_verified_at.
Session read_session(const Statement& s) {
  return Session{s.column_text(0), s.column_text(1), s.column_text(2),   s.column_text(3),   s.column_text(4),
                 s.column_text(5), s.column_text(6), s.column_number(7), s.column_number(8), s.column_number(9)};
}
// The order here is the order read_session() expects; callers append WHERE and, where needed,
// ORDER BY.
constexpr const char* kSessionColumns =
    "SELECT session_id, account_id, token_hash, client_type, device_label, device_hash, auth_method, created_at, "
    "last_seen_at, otp_verified_at FROM sessions ";

}  // namespace

// Returns either a ready store or the reason it could not be opened. The order matters: the
// connection is configured first, then migrated one step at a time, and only then are the readers
// opened. At least one reader is opened even when `readers` is 0, since a Lease on an empty pool
// would wait forever.
std::variant<std::unique_ptr<SqliteStore>, std::string> SqliteStore::open(const std::filesystem::path& path,
                                                                          size_t readers) {
  sqlite3* db = nullptr;
  // NOMUTEX leaves out SQLite's own lock on the connection, so two threads must not use db_ at
  // once; the methods below hold mutex_ whenever they touch it.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    // A failed open usually still returns a handle that has to be closed. The message belongs to
    // that handle, so it is copied before the close.
    std::string reason = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return "cannot open database " + path.string() + ": " + reason;
  }
  // From here the store owns the handle, and each early return below closes it through the store's
  // destructor.
  std::unique_ptr<SqliteStore> store(new SqliteStore(db));
  sqlite3_busy_timeout(db, 5000);
  if (!store->exec("PRAGMA journal_mode=WAL") || !store->exec("PRAGMA synchronous=NORMAL") ||
      !store->exec("PRAGMA foreign_keys=ON")) {
    return "cannot configure database " + path.string() + ": " + sqlite3_errmsg(db);
  }
  uint64_t applied = 0;
  {
    // Finished before the migrations: an open statement would keep a table from being dropped.
    Statement version(db, "PRAGMA user_version");
    if (!version.row()) return "cannot read the schema version of " + path.string();
    applied = version.column_number(0);
  }
  // user_version is the number of array entries already run, so it is also the index of the next
  // one to run. Reordering or removing an entry would make existing databases skip or repeat a
  // step.
  constexpr uint64_t known = std::size(kMigrations);
  if (applied > known) return "database " + path.string() + " has a newer schema than this server";
  // With seven entries and user_version 5, i starts at 5: the sixth entry runs and sets the
  // version to 6, then the seventh sets it to 7. A new database starts at 0 and runs them all.
  for (uint64_t i = applied; i < known; ++i) {
    const std::string set_version = "PRAGMA user_version=" + std::to_string(i + 1);
    // The schema change and its version number commit together. After a crash between the two,
    // neither is there, and the next start runs the same step again from its beginning.
    const bool done =
        in_transaction(db, [&] { return store->exec(kMigrations[i]) && store->exec(set_version.c_str()); });
    if (!done) return "cannot migrate database " + path.string() + ": " + sqlite3_errmsg(db);
  }
  // Opened once the schema is in place, so they never read an older one.
  if (std::string error = store->readers_.open(path, std::max<size_t>(readers, 1)); !error.empty()) return error;
  return store;
}

// Takes ownership of an open connection; open() creates the object with new and fills in the
// readers afterwards.
SqliteStore::SqliteStore(sqlite3* db) : db_(db) {}
SqliteStore::~SqliteStore() { sqlite3_close(db_); }

// sqlite3_exec runs each statement of a script separated by semicolons, which the migrations need;
// a Statement would prepare only the first. It must not run while another thread uses db_.
bool SqliteStore::exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// The lease is declared before the statement, so the statement is finalized before the connection
// goes back to the pool; the other reading methods depend on the same order. The address is
// compared byte for byte, so it must be passed in the form in which it was stored. An empty result
// means no such account or a failed read.
std::optional<Account> SqliteStore::account_by_email(const std::string& email) {
  const SqliteReaders::Lease reader(readers_);
  sqlite3* const db = reader.db();
  Statement s(db, (std::string(kAccountColumns) + "WHERE email = ?").c_str());
  s.text(1, email);
  if (!s.row()) return std::nullopt;
  return read_account(s);
}

// Reads on a leased connection without taking mutex_, so it sees the last committed state and does
// not wait for a writer that is still busy.
std::optional<Account> SqliteStore::account_by_id(const std::string& id) {
  const SqliteReaders::Lease reader(readers_);
  sqlite3* const db = reader.db();
  Statement s(db, (std::string(kAccountColumns) + "WHERE id = ?").c_str());
  s.text(1, id);
  if (!s.row()) return std::nullopt;
  return read_account(s);
}

// The id, short_uid and email each have to be unique. A clash with an existing account fails the
// insert and returns false, the same answer as any other database error, so callers can't tell the
// two apart here.
bool SqliteStore::create_account(const Account& a) {
  std::lock_guard lock(mutex_);
  Statement s(db_,
              "INSERT INTO accounts(id, short_uid, email, display_name, avatar_color, password_hash, created_at) "
              "VALUES(?, ?, ?, ?, ?, ?, ?)");
  return s.text(1, a.id)
      .text(2, a.short_uid)
      .text(3, a.email)
      .text(4, a.display_name)
      .text(5, a.avatar_color)
      .optional_text(6, a.password_hash)
      .number(7, a.created_at)
      .run();
}

bool SqliteStore::update_profile(const std::string& id, const std::string& display_name,
                                 const std::string& avatar_color) {
  std::lock_guard lock(mutex_);
  Statement s(db_, "UPDATE accounts SET display_name = ?, avatar_color = ? WHERE id = ?");
  // sqlite3_changes counts matched rows, even those whose values stay the same, so 1 means that
  // the account exists and 0 that the id is unknown. It reports on the connection's latest write,
  // so it is read before the lock is released.
  return s.text(1, display_name).text(2, avatar_color).text(3, id).run() && sqlite3_changes(db_) == 1;
}

// Returns false for an unknown id as well as for a failed write, by the same row count as
// update_profile().
bool SqliteStore::set_password_hash(const std::string& id, const std::string& hash) {
  std::lock_guard lock(mutex_);
  Statement s(db_, "UPDATE accounts SET password_hash = ? WHERE id = ?");
  return s.text(1, hash).text(2, id).run() && sqlite3_changes(db_) == 1;
}

// AUTOINCREMENT ids only grow, so the highest id is the newest code, and the index on (email, id)
// finds it without a sort. The code is returned even if it has expired or been used; redeem_code()
// makes those checks.
std::optional<EmailCode> SqliteStore::latest_code(const std::string& email) {
  const SqliteReaders::Lease reader(readers_);
  sqlite3* const db = reader.db();
  Statement s(db,
              "SELECT id, email, code_hash, expires_at, sent_at, attempts, used_at, used_by_device FROM email_codes "
              "WHERE email = ? ORDER BY id DESC LIMIT 1");
  s.text(1, email);
  if (!s.row()) return std::nullopt;
  return EmailCode{static_cast<int64_t>(s.column_number(0)),
                   s.column_text(1),
                   s.column_text(2),
                   s.column_number(3),
                   s.column_number(4),
                   static_cast<uint32_t>(s.column_number(5)),
                   s.column_optional_number(6),
                   s.column_text(7)};
}

// Stores only the address, hash, expiry and send time: attempts starts at 0, and used_at stays
// NULL until redeem_code() accepts the code. Older codes of the address are left in place, but
// they no longer count, because redeem_code() looks at the newest alone.
std::optional<int64_t> SqliteStore::insert_code(const EmailCode& c) {
  std::lock_guard lock(mutex_);
  Statement s(db_, "INSERT INTO email_codes(email, code_hash, expires_at, attempts, sent_at) VALUES(?, ?, ?, 0, ?)");
  if (!s.text(1, c.email).text(2, c.code_hash).number(3, c.expires_at).number(4, c.sent_at).run()) return std::nullopt;
  // The rowid is kept per connection and the next insert replaces it, so it is read while the lock
  // is still held.
  return static_cast<int64_t>(sqlite3_last_insert_rowid(db_));
}

// The body's return value and `result` say different things. Returning true commits, and the
// answer is whatever `result` holds, which is kRefused unless a branch changes it; returning false
// rolls back and gives kFailed. A wrong guess must therefore return true, or its count would be
// undone.
CodeCheck SqliteStore::redeem_code(const std::string& email, const std::string& code_hash, uint64_t now,
                                   const std::string& device_hash, const std::string& address, GuessLimits limits,
                                   uint64_t redeem_again) {
  std::lock_guard lock(mutex_);
  CodeCheck result = CodeCheck::kRefused;
  // One transaction under the store's lock: parallel guesses are counted one after another.
  const bool done = in_transaction(db_, [&] {
    Statement code(db_,
                   "SELECT id, code_hash = ?, expires_at, attempts, used_at, used_by_device FROM email_codes "
                   "WHERE id = (SELECT MAX(id) FROM email_codes WHERE email = ?)");
    // No code for this address is a plain refusal and commits nothing of note; only a failed read
    // returns false and ends as kFailed. The hash is the first parameter because it stands in the
    // select list, where the comparison yields 1 or 0.
    if (!code.text(1, code_hash).text(2, email).row()) return !code.failed();
    const uint64_t id = code.column_number(0);
    const bool right = code.column_number(1) == 1;
    const auto used_at = code.column_optional_number(4);
    // A code is already expired when expires_at equals now. With in_all at 10, wrong guesses are
    // possible while attempts is 0 to 9; once it reaches 10, even the right code is refused.
    if (code.column_number(2) <= now || code.column_number(3) >= limits.in_all) return true;
    Statement misses(db_, "SELECT misses FROM code_misses WHERE code_id = ? AND address = ?");
    // An address without a row has no misses yet. The same empty result also follows from an
    // error, hence the failed() check on the next line.
    const uint64_t here = misses.number(1, id).text(2, address).row() ? misses.column_number(0) : 0;
    if (misses.failed()) return false;
    // Comes before the guess is judged, so an address that has used up its share is refused even
    // with the right code, and its further tries no longer raise attempts. With per_address at 3,
    // one address can add at most 3 to the total that locks the code for everyone.
    if (here >= limits.per_address) return true;
    if (!right) {
      // Both counters move in one transaction, so the code's total and the address's share can't
      // drift apart when one of the writes fails.
      Statement count(db_, "UPDATE email_codes SET attempts = attempts + 1 WHERE id = ?");
      Statement miss(db_,
                     "INSERT INTO code_misses(code_id, address, misses) VALUES(?, ?, 1) "
                     "ON CONFLICT(code_id, address) DO UPDATE SET misses = misses + 1");
      return count.number(1, id).run() && miss.number(1, id).text(2, address).run();
    }
    // The first correct use claims the code for this device. Since the whole check runs under the
    // lock, two parallel requests with the right code can't both find used_at empty.
    if (!used_at) {
      Statement claim(db_, "UPDATE email_codes SET used_at = ?, used_by_device = ? WHERE id = ?");
      if (!claim.number(1, now).text(2, device_hash).number(3, id).run()) return false;
      result = CodeCheck::kAccepted;
    } else if (code.column_text(5) == device_hash && now - *used_at <= redeem_again) {
      // The device that claimed the code may send it again within redeem_again, for instance after
      // a lost reply. used_at isn't renewed, so the time runs from the first use: with used_at
      // 1000 and redeem_again 60, a repeat at 1060 is kResent and one at 1061 is refused. Another
      // device is refused at once.
      result = CodeCheck::kResent;
    }
    return true;
  });
  // `result` may already say kAccepted when the COMMIT fails; the claim is then not stored, so the
  // answer has to be kFailed.
  return done ? result : CodeCheck::kFailed;
}

// The misses counted for this code go with it through ON DELETE CASCADE. An id that doesn't exist
// also returns true, since only a database error counts as failure.
bool SqliteStore::delete_code(int64_t id) {
  std::lock_guard lock(mutex_);
  Statement s(db_, "DELETE FROM email_codes WHERE id = ?");
  return s.number(1, static_cast<uint64_t>(id)).run();
}

// Counts this hit and tells whether it is still within the limit. With a limit of 3, the first
// three hits in a window return true and the fourth false; refused hits are counted too. A
// database error also returns false, so callers treat it like a reached limit.
bool SqliteStore::rate_hit(const std::string& key, uint64_t now, uint64_t window, uint64_t limit) {
  std::lock_guard lock(mutex_);
  // Windows are aligned to multiples of their length rather than to the first hit: now 125 with
  // window 60 gives start 120 and end 180. A window of 0 would divide by zero, so each value of
  // now becomes its own window, ending at now + 1.
  const uint64_t start = window == 0 ? now : now - now % window;
  // One row per key is reused for successive windows: the same start adds to the count, and a
  // different one starts again at 1. The expressions in SET all see the old row, so the CASE still
  // compares the stored start although the next assignment replaces it. RETURNING gives the count
  // after this hit.
  Statement s(db_,
              "INSERT INTO rate_limits(key, window_start, count, window_end) VALUES(?, ?, 1, ?) ON CONFLICT(key) "
              "DO UPDATE SET count = CASE WHEN window_start = excluded.window_start THEN count + 1 ELSE 1 END, "
              "window_start = excluded.window_start, window_end = excluded.window_end RETURNING count");
  s.text(1, key).number(2, start).number(3, start + std::max<uint64_t>(window, 1));
  if (!s.row()) return false;
  return s.column_number(0) <= limit;
}

// A failed read returns false, so the device is then treated as one not seen before.
bool SqliteStore::is_known_device(const std::string& account_id, const std::string& device_hash) {
  const SqliteReaders::Lease reader(readers_);
  sqlite3* const db = reader.db();
  Statement s(db, "SELECT 1 FROM known_devices WHERE account_id = ? AND device_hash = ?");
  s.text(1, account_id).text(2, device_hash);
  return s.row();
}

// Adding a device again only renews its label; first_seen keeps the time of the first call.
bool SqliteStore::add_known_device(const std::string& account_id, const std::string& device_hash,
                                   const std::string& label, uint64_t now) {
  std::lock_guard lock(mutex_);
  Statement s(db_,
              "INSERT INTO known_devices(account_id, device_hash, device_label, first_seen) VALUES(?, ?, ?, ?) "
              "ON CONFLICT(account_id, device_hash) DO UPDATE SET device_label = excluded.device_label");
  return s.text(1, account_id).text(2, device_hash).text(3, label).number(4, now).run();
}

// Keeps one session per account, client type and device: signing in again replaces the old one.
// The three steps share a transaction, so if the insert fails, for example on a token hash already
// in use, the replaced session is still there.
bool SqliteStore::insert_session(const Session& n, uint64_t client_limit) {
  std::lock_guard lock(mutex_);
  return in_transaction(db_, [&] {
    Statement replace(db_, "DELETE FROM sessions WHERE account_id = ? AND client_type = ? AND device_hash = ?");
    if (!replace.text(1, n.account_id).text(2, n.client_type).text(3, n.device_hash).run()) return false;
    Statement insert(db_,
                     "INSERT INTO sessions(session_id, account_id, token_hash, client_type, device_label, device_hash, "
                     "auth_method, created_at, last_seen_at, otp_verified_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.text(1, n.session_id).text(2, n.account_id).text(3, n.token_hash).text(4, n.client_type);
    insert.text(5, n.device_label).text(6, n.device_hash).text(7, n.auth_method).number(8, n.created_at);
    if (!insert.number(9, n.last_seen_at).number(10, n.otp_verified_at).run()) return false;
    // A limit of 0 means no limit. The early return is also needed for the arithmetic:
    // client_limit - 1 would wrap round and be bound as -1, which SQLite treats as an offset of 0,
    // and all other sessions of this client type would be deleted.
    if (client_limit == 0) return true;
    // The least recently seen sessions above the limit go; the new one is the most recent.
    Statement evict(db_,
                    "DELETE FROM sessions WHERE session_id IN (SELECT session_id FROM sessions WHERE account_id = ? "
                    "AND client_type = ? AND session_id <> ? ORDER BY last_seen_at DESC, created_at DESC, "
                    "rowid DESC LIMIT -1 OFFSET ?)");
    // The new session is left out of the list, so client_limit - 1 others may stay. With a limit
    // of 3 and four others, the offset skips the two seen last and the remaining two are deleted,
    // which leaves three in all. LIMIT -1 means no limit and is there because OFFSET can't stand
    // without LIMIT.
    return evict.text(1, n.account_id).text(2, n.client_type).text(3, n.session_id).number(4, client_limit - 1).run();
  });
}

// token_hash is unique, so there is one match at most. Nothing here looks at the session's age;
// the times are returned for the caller to judge.
std::optional<Session> SqliteStore::session_by_token_hash(const std::string& token_hash) {
  const SqliteReaders::Lease reader(readers_);
  sqlite3* const db = reader.db();
  Statement s(db, (std::string(kSessionColumns) + "WHERE token_hash = ?").c_str());
  s.text(1, token_hash);
  if (!s.row()) return std::nullopt;
  return read_session(s);
}

// The time only moves forward, so requests that finish out of order can't set it back. An unknown
// session or an older time changes nothing and still returns true.
bool SqliteStore::touch_session(const std::string& session_id, uint64_t now) {
  std::lock_guard lock(mutex_);
  Statement s(db_, "UPDATE sessions SET last_seen_at = ? WHERE session_id = ? AND last_seen_at < ?");
  return s.number(1, now).text(2, session_id).number(3, now).run();
}

// The most recently seen session comes first, with the same tie-breaks as the eviction in
// insert_session(), so within one client type the sessions at the end are the first to be evicted.
std::vector<Session> SqliteStore::account_sessions(const std::string& account_id) {
  const SqliteReaders::Lease reader(readers_);
  sqlite3* const db = reader.db();
  Statement s(db, (std::string(kSessionColumns) +
                    "WHERE account_id = ? ORDER BY last_seen_at DESC, created_at DESC, rowid DESC")
                       .c_str());
  s.text(1, account_id);
  std::vector<Session> out;
  while (s.row()) out.push_back(read_session(s));
  return out;
}

bool SqliteStore::revoke_session(const std::string& account_id, const std::string& session_id) {
  std::lock_guard lock(mutex_);
  bool found = false;
  const bool done = in_transaction(db_, [&] {
    // Must run before the session is deleted, because the subquery takes the device's hash from
    // that session's row. The account is part of each condition, so an id belonging to another
    // account matches nothing.
    Statement forget(db_,
                     "DELETE FROM known_devices WHERE account_id = ? AND device_hash IN (SELECT device_hash FROM "
                     "sessions WHERE account_id = ? AND session_id = ?)");
    if (!forget.text(1, account_id).text(2, account_id).text(3, session_id).run()) return false;
    Statement drop(db_, "DELETE FROM sessions WHERE account_id = ? AND session_id = ?");
    if (!drop.text(1, account_id).text(2, session_id).run()) return false;
    // Read directly after the delete, before another write changes the number. An unknown id
    // leaves `found` false, so the method returns false although the transaction went through.
    found = sqlite3_changes(db_) > 0;
    return true;
  });
  return done && found;
}

// Signs out everything but keep_id and forgets the devices of the dropped sessions. If keep_id
// matches no session, all sessions of the account go.
bool SqliteStore::revoke_other_sessions(const std::string& account_id, const std::string& keep_id) {
  std::lock_guard lock(mutex_);
  return in_transaction(db_, [&] {
    // One device can hold several sessions, one per client type. If the kept session and a dropped
    // one share a device, the NOT IN part keeps that device known. As in revoke_session(), the
    // devices go first, while the sessions that name them still exist.
    Statement forget(db_,
                     "DELETE FROM known_devices WHERE account_id = ? AND device_hash IN (SELECT device_hash FROM "
                     "sessions WHERE account_id = ? AND session_id <> ?) AND device_hash NOT IN (SELECT device_hash "
                     "FROM sessions WHERE session_id = ?)");
    if (!forget.text(1, account_id).text(2, account_id).text(3, keep_id).text(4, keep_id).run()) return false;
    Statement drop(db_, "DELETE FROM sessions WHERE account_id = ? AND session_id <> ?");
    return drop.text(1, account_id).text(2, keep_id).run();
  });
}

// Unlike revoke_session(), this leaves the device in known_devices, so is_known_device() still
// recognises it at the next sign-in. An id without a session also returns true.
bool SqliteStore::delete_session(const std::string& session_id) {
  std::lock_guard lock(mutex_);
  Statement s(db_, "DELETE FROM sessions WHERE session_id = ?");
  return s.text(1, session_id).run();
}

// Works on the connection it is given: sync_transaction() passes db_ while holding mutex_,
// sync_record() a leased reader. Missing rows are not errors: an account that has never pushed
// gets a record with its default values. Only a failed statement returns an empty optional.
std::optional<SyncRecord> SqliteStore::read_sync_record(sqlite3* db, const std::string& account_id, const std::string& device_hash) {
  SyncRecord record;
  Statement p(db,
              "SELECT revision, lifetime_stars, spent_stars, keystrokes, shop_json, fishing_json, restaurant_json, "
              "rhythm_json, updated_at, version, counts_known, unlocked_count, fishing_discovered, "
              "fishing_workshop, restaurant_cleared, rhythm_cleared, credit_known, star_credit, key_credit, "
              "credited_at FROM progress WHERE account_id = ?");
  p.text(1, account_id);
  if (p.row()) {
    Progress& g = record.progress;
    g = Progress{p.column_number(0), p.column_number(1), p.column_number(2), p.column_number(3), p.column_text(4),
                 p.column_text(5),   p.column_text(6),   p.column_text(7),   p.column_number(8)};
    record.version = p.column_number(9);
    // Columns 10 to 15 are counts_known and the five counts, 16 to 19 the earning credit. The
    // positions are fixed numbers, so a new column belongs at the end of the SELECT; one in the
    // middle would shift all that follow.
    g.counts = counts_at(p, 10);
    g.credit = EarningCredit{p.column_number(16) == 1, p.column_number(17), p.column_number(18), p.column_number(19)};
  }
  if (p.failed()) return std::nullopt;
  Statement d(db, "SELECT abs_lifetime, abs_spent, abs_keys FROM device_totals WHERE account_id = ? AND device_hash = ?");
  d.text(1, account_id).text(2, device_hash);
  // The leading true marks totals that were really found. Without a row, record.device keeps its
  // defaults, and write_sync_record() uses the same flag to decide whether to store a row.
  if (d.row()) record.device = DeviceTotals{true, d.column_number(0), d.column_number(1), d.column_number(2)};
  if (d.failed()) return std::nullopt;
  auto prefs = read_pref_backup(db, account_id);
  if (!prefs) return std::nullopt;
  record.prefs = std::move(*prefs);
  return record;
}

// Two kinds of "nothing" are kept apart: the outer optional is empty when the read failed, while
// an account without a backup gets a default PrefBackup. A NULL JSON column stays an empty
// optional inside it.
std::optional<PrefBackup> SqliteStore::read_pref_backup(sqlite3* db, const std::string& account_id) {
  Statement b(db,
              "SELECT cosmetics_json, cosmetics_updated_at, settings_json, settings_updated_at FROM pref_backup "
              "WHERE account_id = ?");
  PrefBackup out;
  if (b.text(1, account_id).row()) {
    out = PrefBackup{b.column_optional_text(0), b.column_number(1), b.column_optional_text(2), b.column_number(3)};
  }
  if (b.failed()) return std::nullopt;
  return out;
}

// Writes the three tables that make up a record, and expects to be called inside a transaction
// with mutex_ held. It doesn't undo anything itself: after false, some tables may already be
// written, and the caller's rollback has to remove them.
bool SqliteStore::write_sync_record(const std::string& account_id, const std::string& device_hash,
                                    const SyncRecord& r) {
  // REPLACE deletes the old row and inserts a new one, so a column missing from this list would
  // silently fall back to its default. A column added to progress that has to survive a push must
  // be added here too, along with its bind.
  Statement p(
      db_,
      "INSERT OR REPLACE INTO progress(account_id, revision, lifetime_stars, spent_stars, keystrokes, "
      "shop_json, fishing_json, restaurant_json, rhythm_json, updated_at, version, counts_known, unlocked_count, "
      "fishing_discovered, fishing_workshop, restaurant_cleared, rhythm_cleared, record_bytes, credit_known, "
      "star_credit, key_credit, credited_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  const Progress& g = r.progress;
  // Unknown counts are stored as zeros with counts_known 0, so a reader can tell them from real
  // zeros.
  const CloudCounts counts = g.counts.value_or(CloudCounts{});
  p.text(1, account_id).number(2, g.revision).number(3, g.lifetime_stars).number(4, g.spent_stars);
  p.number(5, g.keystrokes).text(6, g.shop_json).text(7, g.fishing_json).text(8, g.restaurant_json);
  // The stored version is one above the record's at each write. sync_transaction() compares it to
  // find out whether another push came in between, so writing progress without raising it would
  // let that push be overwritten.
  p.text(9, g.rhythm_json).number(10, g.updated_at).number(11, r.version + 1).number(12, g.counts ? 1 : 0);
  p.number(13, counts.unlocked).number(14, counts.fishing_discovered).number(15, counts.fishing_workshop);
  // The size is stored with the row it describes, so it has to be worked out again whenever the
  // JSON columns are written; backup_bytes below follows the same rule.
  p.number(16, counts.restaurant_cleared).number(17, counts.rhythm_cleared).number(18, progress_bytes(g));
  p.number(19, g.credit.known ? 1 : 0).number(20, g.credit.stars).number(21, g.credit.keys);
  if (!p.number(22, g.credit.at).run()) return false;
  // Without known totals, a row already stored for this device stays as it is, instead of being
  // replaced with zeros.
  if (r.device.known) {
    const DeviceTotals& t = r.device;
    // The credit columns that remain in device_totals are not named here, so a replaced row has
    // them at 0. The account's credit is kept in progress, written above.
    Statement d(db_,
                "INSERT OR REPLACE INTO device_totals(account_id, device_hash, abs_lifetime, abs_spent, abs_keys) "
                "VALUES(?, ?, ?, ?, ?)");
    d.text(1, account_id).text(2, device_hash).number(3, t.abs_lifetime).number(4, t.abs_spent);
    if (!d.number(5, t.abs_keys).run()) return false;
  }
  // Written on each call, even when there is nothing to back up: the JSON columns are then NULL
  // and the row only carries the times and the size.
  Statement b(db_,
              "INSERT OR REPLACE INTO pref_backup(account_id, cosmetics_json, cosmetics_updated_at, settings_json, "
              "settings_updated_at, backup_bytes) VALUES(?, ?, ?, ?, ?, ?)");
  b.text(1, account_id).optional_text(2, r.prefs.cosmetics_json).number(3, r.prefs.cosmetics_updated_at);
  return b.optional_text(4, r.prefs.settings_json).number(5, r.prefs.settings_updated_at).number(6, backup_bytes(r.prefs)).run();
}

// Has three outcomes: a reply, no reply with ok true, and no reply with ok false after a failed
// read. Callers must check ok before they take an empty result to mean that the nonce is new. It
// uses db_, so mutex_ must be held.
std::optional<std::string> SqliteStore::kept_reply(const std::string& account_id, const std::string& nonce, bool& ok) {
  Statement kept(db_, "SELECT kept FROM push_replies WHERE account_id = ? AND nonce = ?");
  kept.text(1, account_id).text(2, nonce);
  const bool found = kept.row();
  ok = !kept.failed();
  if (!found) return std::nullopt;
  return kept.column_text(0);
}

// Applies one push exactly once: it reads the record, lets decide() work out the new one, and
// stores it only if the record is still the one that was read. decide() can be called up to five
// times with different records, so it must depend on its argument alone. It must also not call
// store methods that lock mutex_, because the last attempt runs it with the lock held. An empty
// result means a database error.
std::optional<SyncOutcome> SqliteStore::sync_transaction(const std::string& account_id, const std::string& device_hash,
                                                         const std::string& nonce, uint64_t now,
                                                         const std::function<SyncWrite(const SyncRecord&)>& decide) {
  // With kOptimisticTries at 4, attempts 0 to 3 decide without the lock and attempt 4 with it.
  for (int attempt = 0; attempt <= kOptimisticTries; ++attempt) {
    // The last attempt decides under the lock, so a push always ends.
    const bool locked = attempt == kOptimisticTries;
    std::unique_lock lock(mutex_);
    bool ok = true;
    // A nonce that has a stored reply was applied before. The push gets the kept reply with the
    // current record, and the true at the end marks it as a repeat; decide() isn't called.
    if (auto kept = kept_reply(account_id, nonce, ok); kept || !ok) {
      if (!ok) return std::nullopt;
      auto record = read_sync_record(db_, account_id, device_hash);
      if (!record) return std::nullopt;
      return SyncOutcome{std::move(*record), std::move(*kept), true};
    }
    // The version read here is what the check inside the transaction compares against.
    auto stored = read_sync_record(db_, account_id, device_hash);
    if (!stored) return std::nullopt;
    // decide() runs outside the lock, so other writers needn't wait for it. The price is that the
    // record may change meanwhile, which the transaction below checks for.
    if (!locked) lock.unlock();
    SyncWrite write = decide(*stored);
    if (!locked) lock.lock();
    std::optional<SyncOutcome> outcome;
    bool changed = false;
    const bool done = in_transaction(db_, [&] {
      // These checks are needed only if the lock was let go. On the last attempt it has been held
      // since the read, so no other push through this store can have come in between.
      if (!locked) {
        // A retry of the same push may have been stored meanwhile: it is answered as such, not applied twice.
        if (kept_reply(account_id, nonce, ok) || !ok) {
          // A reply found here sets changed, so the loop goes round once more and returns it from
          // the lookup at the top. After a failed read, ok is false, changed stays false and the
          // method gives up.
          changed = ok;
          return false;
        }
        Statement version(db_, "SELECT version FROM progress WHERE account_id = ?");
        version.text(1, account_id);
        // An account without a progress row counts as version 0, so the first push of a new
        // account passes the same comparison as later ones.
        const uint64_t now_version = version.row() ? version.column_number(0) : 0;
        if (version.failed()) return false;
        // If two pushes both read version 7, the first stores 8; the second finds 8 instead of 7,
        // rolls back and decides again on the newer record. Without this check it would overwrite
        // the first push's changes.
        if (now_version != stored->version) {
          changed = true;
          return false;
        }
      }
      // decide() may leave the record empty. Nothing is then written to progress and the version
      // stays, though the nonce below may still be remembered.
      if (write.record && !write_sync_record(account_id, device_hash, *write.record)) return false;
      if (write.remember_nonce) {
        // Stored in the same transaction as the record: if the reply is there, the push was
        // applied, and if not, a retry may apply it. A plain INSERT is used, so a nonce that is
        // already present fails and takes the record's changes back with it.
        Statement remember(db_, "INSERT INTO push_replies(account_id, nonce, kept, created_at) VALUES(?, ?, ?, ?)");
        if (!remember.text(1, account_id).text(2, nonce).text(3, write.kept).number(4, now).run()) return false;
      }
      // write_sync_record() stored version + 1, so the returned copy is raised by one to match the
      // database. Without a new record, the one that was read is returned unchanged. The values
      // can be moved out because the loop doesn't go round again after this point.
      SyncRecord result = write.record ? std::move(*write.record) : std::move(*stored);
      if (write.record) ++result.version;
      outcome = SyncOutcome{std::move(result), std::move(write.kept), false};
      return true;
    });
    if (done) return outcome;
    // A rollback without changed is a real database error, and trying again wouldn't be justified
    // by a newer record.
    if (!changed) return std::nullopt;
  }
  return std::nullopt;
}

// Uses the same reading code as a push, but on a leased connection, so it needs no mutex_ and sees
// only committed pushes.
std::optional<SyncRecord> SqliteStore::sync_record(const std::string& account_id) {
  const SqliteReaders::Lease reader(readers_);
  sqlite3* const db = reader.db();
  return read_sync_record(db, account_id, std::string());
}

// Each column list has to match the function that reads it, since the values are taken by
// position. An account without rows gets the summary's default values; an empty optional stands
// for a failed read alone.
std::optional<SyncSummary> SqliteStore::sync_summary(const std::string& account_id) {
  const SqliteReaders::Lease reader(readers_);
  sqlite3* const db = reader.db();
  SyncSummary out;
  Statement p(db, (std::string("SELECT ") + kSummaryProgressColumns + " FROM progress WHERE account_id = ?").c_str());
  if (p.text(1, account_id).row()) read_progress_summary(p, out);
  if (p.failed()) return std::nullopt;
  Statement b(db, (std::string("SELECT ") + kSummaryBackupColumns + " FROM pref_backup WHERE account_id = ?").c_str());
  if (b.text(1, account_id).row()) read_backup_summary(b, out);
  if (b.failed()) return std::nullopt;
  return out;
}

// Reads the backup by itself, without loading the progress record; as in read_pref_backup(), a
// missing row gives a default value and not an empty optional.
std::optional<PrefBackup> SqliteStore::pref_backup(const std::string& account_id) {
  const SqliteReaders::Lease reader(readers_);
  sqlite3* const db = reader.db();
  return read_pref_backup(db, account_id);
}

std::vector<SkinBackup> SqliteStore::skin_manifest(const std::string& account_id) {
  const SqliteReaders::Lease reader(readers_);
  sqlite3* const db = reader.db();
  Statement s(db,
              "SELECT skin_id, source, package_sha256, skin_version, updated_at FROM skin_backups WHERE account_id = ? "
              "ORDER BY skin_id");
  s.text(1, account_id);
  std::vector<SkinBackup> out;
  while (s.row()) {
    // The package is left empty on purpose: a list needs only the hash and version, and reading
    // each blob would make it as heavy as the backups themselves. skin() returns the package of a
    // single one.
    out.push_back(SkinBackup{s.column_text(0), s.column_text(1), std::string(), s.column_text(2),
                             static_cast<uint32_t>(s.column_number(3)), s.column_number(4)});
  }
  return out;
}

// Lists skins that were deleted and not stored again since: delete_skin() adds the rows,
// put_skin() removes them, and prune() drops them once they are old enough.
std::vector<SkinTombstone> SqliteStore::skin_tombstones(const std::string& account_id) {
  const SqliteReaders::Lease reader(readers_);
  sqlite3* const db = reader.db();
  Statement s(db, "SELECT skin_id, deleted_at FROM skin_tombstones WHERE account_id = ? ORDER BY skin_id");
  s.text(1, account_id);
  std::vector<SkinTombstone> out;
  while (s.row()) out.push_back(SkinTombstone{s.column_text(0), s.column_number(1)});
  return out;
}

// The package passes through column_text(), which copies by length, so binary content comes back
// whole. An empty result means no such backup or a failed read.
std::optional<SkinBackup> SqliteStore::skin(const std::string& account_id, const std::string& skin_id) {
  const SqliteReaders::Lease reader(readers_);
  sqlite3* const db = reader.db();
  Statement s(db,
              "SELECT skin_id, source, package, package_sha256, skin_version, updated_at FROM skin_backups "
              "WHERE account_id = ? AND skin_id = ?");
  s.text(1, account_id).text(2, skin_id);
  if (!s.row()) return std::nullopt;
  return SkinBackup{s.column_text(0),
                    s.column_text(1),
                    s.column_text(2),
                    s.column_text(3),
                    static_cast<uint32_t>(s.column_number(4)),
                    s.column_number(5)};
}

// Stores or replaces one backup if the account stays within its quota. The usage is counted under
// the same lock and transaction as the write, so two parallel uploads can't both take the last
// free place.
Store::PutSkinResult SqliteStore::put_skin(const std::string& account_id, const SkinBackup& skin,
                                           const SkinQuota& quota) {
  std::lock_guard lock(mutex_);
  bool over = false;
  const bool done = in_transaction(db_, [&] {
    // Totals of the account's other backups; the one replaced does not count.
    Statement usage(db_,
                    "SELECT COUNT(*), COALESCE(SUM(LENGTH(package)), 0) FROM skin_backups WHERE account_id = ? "
                    "AND skin_id <> ?");
    usage.text(1, account_id).text(2, skin.skin_id);
    // COUNT and SUM without GROUP BY give one row even for an account with no backups, and
    // COALESCE turns the NULL sum into 0. A missing row therefore means an error.
    if (!usage.row()) return false;
    // With max_skins at 3, a fourth skin gives 3 + 1 and is refused, while replacing one of three
    // gives 2 + 1 and fits. Reaching max_bytes exactly is still allowed.
    if (usage.column_number(0) + 1 > quota.max_skins ||
        usage.column_number(1) + skin.package.size() > quota.max_bytes) {
      // Returning false ends the transaction just as an error would, so this flag is what sets
      // kOverQuota apart from kFailed; it is checked first below.
      over = true;
      return false;
    }
    Statement put(db_,
                  "INSERT OR REPLACE INTO skin_backups(account_id, skin_id, source, package, package_sha256, "
                  "skin_version, updated_at) VALUES(?, ?, ?, ?, ?, ?, ?)");
    // The package is bound as a blob because LENGTH counts bytes only for blobs. For text it
    // counts characters up to the first zero byte, and the usage sum above would come out too
    // small.
    put.text(1, account_id).text(2, skin.skin_id).text(3, skin.source).blob(4, skin.package);
    if (!put.text(5, skin.package_sha256).number(6, skin.skin_version).number(7, skin.updated_at).run()) return false;
    // Storing a skin removes the note of its deletion in the same transaction, so it isn't listed
    // both as present and as deleted.
    Statement untomb(db_, "DELETE FROM skin_tombstones WHERE account_id = ? AND skin_id = ?");
    return untomb.text(1, account_id).text(2, skin.skin_id).run();
  });
  if (over) return PutSkinResult::kOverQuota;
  return done ? PutSkinResult::kStored : PutSkinResult::kFailed;
}

// Returns true when the skin is gone, including when it was never there; false means that the
// database failed and nothing was changed.
bool SqliteStore::delete_skin(const std::string& account_id, const std::string& skin_id, uint64_t now) {
  std::lock_guard lock(mutex_);
  return in_transaction(db_, [&] {
    Statement drop(db_, "DELETE FROM skin_backups WHERE account_id = ? AND skin_id = ?");
    if (!drop.text(1, account_id).text(2, skin_id).run()) return false;
    // Only a backup that existed is reported as deleted: made-up ids must not grow the manifest.
    if (sqlite3_changes(db_) == 0) return true;
    // If a tombstone is already there, MAX keeps the later of the two times, so a call with an
    // older time can't make it age out earlier.
    Statement tomb(
        db_,
        "INSERT INTO skin_tombstones(account_id, skin_id, deleted_at) VALUES(?, ?, ?) ON CONFLICT(account_id, "
        "skin_id) DO UPDATE SET deleted_at = MAX(deleted_at, excluded.deleted_at)");
    return tomb.text(1, account_id).text(2, skin_id).number(3, now).run();
  });
}

// Nothing spans the whole run: each batch commits by itself. After an error the rows already
// deleted stay deleted, the counts are lost, and a later run goes on with what is left.
std::optional<PruneCounts> SqliteStore::prune(const PruneRules& rules) {
  PruneCounts counts;
  // Each step deletes at most one batch per statement and lets other work in between.
  const std::tuple<const char*, const char*, uint64_t, uint64_t*> steps[] = {
      {"email_codes", "expires_at <= ?", rules.now, &counts.codes},
      {"email_codes", "used_at IS NOT NULL AND used_at <= ?", rules.replies_before, &counts.codes},
      {"rate_limits", "window_end <= ?", rules.now, &counts.rate_limits},
      {"push_replies", "created_at < ?", rules.replies_before, &counts.replies},
      {"skin_tombstones", "deleted_at < ?", rules.tombstones_before, &counts.tombstones},
      {"sessions", "last_seen_at < ?", rules.sessions_before, &counts.sessions},
      {"request_replies", "created_at < ?", rules.requests_before, &counts.requests},
  };
  // A batch of 0 would never end: LIMIT 0 deletes nothing, and 0 removed rows are not fewer than
  // 0.
  const uint64_t batch = std::max<uint64_t>(1, rules.batch);
  // Deletes the rows of `table` matching `where` (its value bound first) a batch at a time.
  const auto drain = [&](const std::string& table, const char* where, const auto& value, uint64_t* count) {
    // Table names and conditions can't be bound, so they are joined into the text, and must come
    // from the constants in this method; the values are bound. The subquery on rowid is there
    // because DELETE with its own LIMIT works only in specially configured SQLite builds.
    const std::string sql =
        "DELETE FROM " + table + " WHERE rowid IN (SELECT rowid FROM " + table + " WHERE " + where + " LIMIT ?)";
    for (;;) {
      // Locked anew for each batch and released at the end of the pass, which gives waiting
      // writers their turn.
      std::lock_guard lock(mutex_);
      Statement s(db_, sql.c_str());
      // The value's type picks the bind: times go in as integers, and the board steps pass
      // strings, which must be compared as text.
      if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>) {
        s.text(1, value);
      } else {
        s.number(1, value);
      }
      if (!s.number(2, batch).run()) return false;
      // Counts only the rows this DELETE removed itself. Rows removed by a cascade, such as
      // code_misses, or changed by the board_counts triggers are not included.
      const auto removed = static_cast<uint64_t>(sqlite3_changes(db_));
      *count += removed;
      // With 2500 matching rows and a batch of 1000, the passes remove 1000, 1000 and 500, and the
      // short one ends the loop. With exactly 2000, a third pass removes 0 and ends it.
      if (removed < batch) return true;
    }
  };
  for (const auto& [table, where, before, count] : steps) {
    if (!drain(table, where, before, count)) return std::nullopt;
  }
  // Board rows: past weeks, then boards that do not exist (named in a JSON array).
  const std::pair<const char*, std::string> board_steps[] = {
      {"period_key <> 'all' AND period_key < ?", rules.weeks_before},
      {"board_key NOT IN (SELECT value FROM json_each(?))",
       rules.boards.empty() ? std::string() : nlohmann::json(rules.boards).dump()},
  };
  for (const auto& [where, value] : board_steps) {
    // An empty value skips its step. For the board list this is vital: NOT IN over an empty array
    // is true for every row, and the step would clear the whole table.
    if (!value.empty() && !drain("lb_entries", where, value, &counts.board_rows)) return std::nullopt;
  }
  return counts;
}

}  // namespace pawvella::server
