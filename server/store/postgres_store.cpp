// PostgreSQL store: schema migrations, accounts, codes, sessions, pushes, skin backups and pruning; every
// value a bound parameter.
#include "store/postgres_store.h"

#include "store/shared_migrations.h"
#include "store/summary_rows.h"

#include <algorithm>
#include <tuple>
#include <type_traits>

namespace pawvella::server {

using pg::Link;
using pg::Query;

namespace {

// Numbered migrations; the one row of pawvella_schema records how many have run. Append only.
constexpr const char* kMigrations[] = {
    R"sql(
CREATE TABLE accounts(id TEXT PRIMARY KEY, short_uid TEXT NOT NULL UNIQUE, email TEXT NOT NULL UNIQUE,
  display_name TEXT NOT NULL, avatar_color TEXT NOT NULL, password_hash TEXT, created_at BIGINT NOT NULL);
CREATE TABLE account_locks(account_id TEXT PRIMARY KEY);
CREATE TABLE email_codes(id BIGSERIAL PRIMARY KEY, email TEXT NOT NULL, code_hash TEXT NOT NULL,
  expires_at BIGINT NOT NULL, attempts BIGINT NOT NULL DEFAULT 0, sent_at BIGINT NOT NULL,
  used_at BIGINT, used_by_device TEXT NOT NULL DEFAULT '');
CREATE INDEX email_codes_by_email ON email_codes(email, id);
CREATE INDEX email_codes_by_expiry ON email_codes(expires_at);
CREATE TABLE known_devices(account_id TEXT NOT NULL, device_hash TEXT NOT NULL, device_label TEXT NOT NULL,
  first_seen BIGINT NOT NULL, PRIMARY KEY(account_id, device_hash));
CREATE TABLE sessions(seq BIGSERIAL NOT NULL, session_id TEXT PRIMARY KEY, account_id TEXT NOT NULL,
  token_hash TEXT NOT NULL UNIQUE, client_type TEXT NOT NULL, device_label TEXT NOT NULL,
  device_hash TEXT NOT NULL, auth_method TEXT NOT NULL, created_at BIGINT NOT NULL, last_seen_at BIGINT NOT NULL,
  otp_verified_at BIGINT NOT NULL);
CREATE INDEX sessions_by_account ON sessions(account_id);
CREATE INDEX sessions_by_last_seen ON sessions(last_seen_at);
CREATE TABLE progress(account_id TEXT PRIMARY KEY, revision BIGINT NOT NULL, lifetime_stars BIGINT NOT NULL,
  spent_stars BIGINT NOT NULL, keystrokes BIGINT NOT NULL, shop_json TEXT NOT NULL, fishing_json TEXT NOT NULL,
  restaurant_json TEXT NOT NULL, rhythm_json TEXT NOT NULL, updated_at BIGINT NOT NULL,
  version BIGINT NOT NULL DEFAULT 0);
CREATE TABLE device_totals(account_id TEXT NOT NULL, device_hash TEXT NOT NULL, abs_lifetime BIGINT NOT NULL,
  abs_spent BIGINT NOT NULL, abs_keys BIGINT NOT NULL, star_credit BIGINT NOT NULL DEFAULT 0,
  key_credit BIGINT NOT NULL DEFAULT 0, credited_at BIGINT NOT NULL DEFAULT 0, PRIMARY KEY(account_id, device_hash));
CREATE TABLE push_replies(account_id TEXT NOT NULL, nonce TEXT NOT NULL, kept TEXT NOT NULL,
  created_at BIGINT NOT NULL, PRIMARY KEY(account_id, nonce));
CREATE INDEX push_replies_by_age ON push_replies(created_at);
CREATE TABLE pref_backup(account_id TEXT PRIMARY KEY, cosmetics_json TEXT, cosmetics_updated_at BIGINT NOT NULL,
  settings_json TEXT, settings_updated_at BIGINT NOT NULL);
CREATE TABLE skin_backups(account_id TEXT NOT NULL, skin_id TEXT NOT NULL, source TEXT NOT NULL,
  package BYTEA NOT NULL, package_sha256 TEXT NOT NULL, skin_version BIGINT NOT NULL, updated_at BIGINT NOT NULL,
  PRIMARY KEY(account_id, skin_id));
CREATE TABLE skin_tombstones(account_id TEXT NOT NULL, skin_id TEXT NOT NULL, deleted_at BIGINT NOT NULL,
  PRIMARY KEY(account_id, skin_id));
CREATE INDEX skin_tombstones_by_age ON skin_tombstones(deleted_at);
CREATE TABLE rate_limits(key TEXT PRIMARY KEY, window_start BIGINT NOT NULL, count BIGINT NOT NULL,
  window_end BIGINT NOT NULL);
CREATE INDEX rate_limits_by_end ON rate_limits(window_end);
CREATE TABLE works(id TEXT PRIMARY KEY, slug TEXT NOT NULL, kind TEXT NOT NULL, name TEXT NOT NULL,
  description TEXT NOT NULL, species TEXT NOT NULL, author_id TEXT, price_stars BIGINT NOT NULL,
  allow_remix INTEGER NOT NULL, skin_version BIGINT NOT NULL, cover_url TEXT NOT NULL,
  is_featured INTEGER NOT NULL, likes_count BIGINT NOT NULL DEFAULT 0, sales_count BIGINT NOT NULL DEFAULT 0,
  created_at BIGINT NOT NULL, published INTEGER NOT NULL, envelope TEXT NOT NULL);
CREATE INDEX works_by_kind ON works(kind, published, created_at);
CREATE TABLE library(account_id TEXT NOT NULL, work_id TEXT NOT NULL, kind TEXT NOT NULL, source TEXT NOT NULL,
  price_paid BIGINT NOT NULL, pinned INTEGER NOT NULL, acquired_at BIGINT NOT NULL,
  PRIMARY KEY(account_id, work_id));
CREATE TABLE lb_entries(board_key TEXT NOT NULL, period_key TEXT NOT NULL, account_id TEXT NOT NULL,
  score BIGINT NOT NULL, tiebreak BIGINT NOT NULL, meta TEXT NOT NULL, pet_species TEXT NOT NULL,
  title_label TEXT NOT NULL, achieved_at BIGINT NOT NULL, PRIMARY KEY(board_key, period_key, account_id));
CREATE INDEX lb_entries_by_rank ON lb_entries(board_key, period_key, score DESC, tiebreak DESC, achieved_at);
CREATE TABLE lb_privacy(account_id TEXT PRIMARY KEY, opt_out INTEGER NOT NULL);
CREATE TABLE request_replies(account_id TEXT NOT NULL, request_key TEXT NOT NULL, kept TEXT NOT NULL,
  created_at BIGINT NOT NULL, PRIMARY KEY(account_id, request_key));
CREATE INDEX request_replies_by_age ON request_replies(created_at);
)sql",
    // The summary's counts and the records' size kept beside them; the earning credit moves from each
    // device to the account (the smallest a device had left); wrong code guesses counted per client.
    R"sql(
ALTER TABLE progress ADD COLUMN counts_known INTEGER NOT NULL DEFAULT 0,
  ADD COLUMN unlocked_count BIGINT NOT NULL DEFAULT 0, ADD COLUMN fishing_discovered BIGINT NOT NULL DEFAULT 0,
  ADD COLUMN fishing_workshop BIGINT NOT NULL DEFAULT 0, ADD COLUMN restaurant_cleared BIGINT NOT NULL DEFAULT 0,
  ADD COLUMN rhythm_cleared BIGINT NOT NULL DEFAULT 0, ADD COLUMN record_bytes BIGINT NOT NULL DEFAULT 0,
  ADD COLUMN credit_known INTEGER NOT NULL DEFAULT 0, ADD COLUMN star_credit BIGINT NOT NULL DEFAULT 0,
  ADD COLUMN key_credit BIGINT NOT NULL DEFAULT 0, ADD COLUMN credited_at BIGINT NOT NULL DEFAULT 0;
UPDATE progress SET record_bytes = octet_length(shop_json) + octet_length(fishing_json) +
  octet_length(restaurant_json) + octet_length(rhythm_json);
UPDATE progress SET credit_known = 1, star_credit = d.star_credit, key_credit = d.key_credit,
  credited_at = d.credited_at
  FROM (SELECT account_id, MIN(star_credit) AS star_credit, MIN(key_credit) AS key_credit,
        MAX(credited_at) AS credited_at FROM device_totals GROUP BY account_id) d
  WHERE d.account_id = progress.account_id;
ALTER TABLE pref_backup ADD COLUMN backup_bytes BIGINT NOT NULL DEFAULT 0;
UPDATE pref_backup SET backup_bytes = COALESCE(octet_length(cosmetics_json), 0) +
  COALESCE(octet_length(settings_json), 0);
CREATE TABLE code_misses(code_id BIGINT NOT NULL REFERENCES email_codes(id) ON DELETE CASCADE,
  address TEXT NOT NULL, misses BIGINT NOT NULL, PRIMARY KEY(code_id, address));
)sql",
    kOrderedReadsMigration,
    // The libraries', feeds' and boards' sizes and the libraries' revisions, which move with every change of
    // a library, kept by triggers beside the rows they follow.
    R"sql(
CREATE TABLE library_state(account_id TEXT PRIMARY KEY, revision BIGINT NOT NULL, entries BIGINT NOT NULL);
INSERT INTO library_state SELECT account_id, 0, COUNT(*) FROM library GROUP BY account_id;
CREATE FUNCTION library_state_follow() RETURNS trigger LANGUAGE plpgsql AS $body$
BEGIN
  IF TG_OP = 'INSERT' THEN
    INSERT INTO library_state VALUES(NEW.account_id, 1, 1) ON CONFLICT(account_id)
      DO UPDATE SET revision = library_state.revision + 1, entries = library_state.entries + 1;
  ELSIF TG_OP = 'DELETE' THEN
    UPDATE library_state SET revision = revision + 1, entries = entries - 1 WHERE account_id = OLD.account_id;
  ELSIF OLD.pinned <> NEW.pinned THEN
    UPDATE library_state SET revision = revision + 1 WHERE account_id = NEW.account_id;
  END IF;
  RETURN NULL;
END $body$;
CREATE TRIGGER library_state_follow AFTER INSERT OR DELETE OR UPDATE OF pinned ON library
  FOR EACH ROW EXECUTE FUNCTION library_state_follow();
CREATE TABLE feed_counts(kind TEXT NOT NULL, free INTEGER NOT NULL, works BIGINT NOT NULL, PRIMARY KEY(kind, free));
INSERT INTO feed_counts SELECT kind, (price_stars = 0)::int, COUNT(*) FROM works WHERE published = 1
  GROUP BY kind, (price_stars = 0)::int;
CREATE FUNCTION feed_counts_follow() RETURNS trigger LANGUAGE plpgsql AS $body$
BEGIN
  IF TG_OP IN ('DELETE', 'UPDATE') AND OLD.published = 1 THEN
    UPDATE feed_counts SET works = works - 1 WHERE kind = OLD.kind AND free = (OLD.price_stars = 0)::int;
  END IF;
  IF TG_OP IN ('INSERT', 'UPDATE') AND NEW.published = 1 THEN
    INSERT INTO feed_counts VALUES(NEW.kind, (NEW.price_stars = 0)::int, 1)
      ON CONFLICT(kind, free) DO UPDATE SET works = feed_counts.works + 1;
  END IF;
  RETURN NULL;
END $body$;
CREATE TRIGGER feed_counts_follow AFTER INSERT OR DELETE OR UPDATE OF kind, published, price_stars ON works
  FOR EACH ROW EXECUTE FUNCTION feed_counts_follow();
CREATE TABLE board_counts(board_key TEXT NOT NULL, period_key TEXT NOT NULL, players BIGINT NOT NULL,
  PRIMARY KEY(board_key, period_key));
INSERT INTO board_counts SELECT board_key, period_key, COUNT(*) FROM lb_entries WHERE hidden = 0
  GROUP BY board_key, period_key;
CREATE FUNCTION board_counts_follow() RETURNS trigger LANGUAGE plpgsql AS $body$
BEGIN
  IF TG_OP IN ('DELETE', 'UPDATE') AND OLD.hidden = 0 THEN
    UPDATE board_counts SET players = players - 1 WHERE board_key = OLD.board_key AND period_key = OLD.period_key;
    IF TG_OP = 'DELETE' THEN
      DELETE FROM board_counts WHERE board_key = OLD.board_key AND period_key = OLD.period_key AND players <= 0;
    END IF;
  END IF;
  IF TG_OP IN ('INSERT', 'UPDATE') AND NEW.hidden = 0 THEN
    INSERT INTO board_counts VALUES(NEW.board_key, NEW.period_key, 1)
      ON CONFLICT(board_key, period_key) DO UPDATE SET players = board_counts.players + 1;
  END IF;
  RETURN NULL;
END $body$;
CREATE TRIGGER board_counts_follow AFTER INSERT OR DELETE OR UPDATE OF board_key, period_key, hidden ON lb_entries
  FOR EACH ROW EXECUTE FUNCTION board_counts_follow();
)sql",
    // Names the server gave at sign-up (the e-mail's local part, or the default name) were never chosen:
    // they go, so others see the neutral name, while the owner's own view still shows the local part. A
    // user who chose exactly that text looks the same to the owner and is listed by the neutral name.
    R"sql(
UPDATE accounts SET display_name = '' WHERE display_name = '帕维铲屎官'
  OR display_name = substr(split_part(email, '@', 1), 1, 24)
  OR display_name = substr(btrim(split_part(email, '@', 1)), 1, 24);
)sql",
};

// Any number: it only keeps two servers from migrating the same database at once.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7261530042)";

// Reads the columns by position from the current row, so it needs a query that begins with
// PAWVELLA_ACCOUNT_COLUMNS and whose row() has just returned true. A column added to that list has
// to be added here in the same place.
Account read_account(const Query& s) {
  return Account{s.column_text(0), s.column_text(1),          s.column_text(2),  s.column_text(3),
                 s.column_text(4), s.column_optional_text(5), s.column_number(6)};
}

// Takes a row index because account_sessions walks over several rows, while session_by_token_hash
// passes 0. The numbers 0 to 9 follow the order in PAWVELLA_SESSION_COLUMNS, not the order of the
// table, which starts with seq.
Session read_session(const Query& s, size_t r) {
  return Session{s.column_text(r, 0),   s.column_text(r, 1),   s.column_text(r, 2), s.column_text(r, 3),
                 s.column_text(r, 4),   s.column_text(r, 5),   s.column_text(r, 6), s.column_number(r, 7),
                 s.column_number(r, 8), s.column_number(r, 9)};
}
// A macro rather than a constant, so that the compiler joins it with the WHERE literal written
// after it. The space after the table name is needed, or the joined text would read
// "sessionsWHERE".
#define PAWVELLA_SESSION_COLUMNS                                                                              \
  "SELECT session_id, account_id, token_hash, client_type, device_label, device_hash, auth_method, created_at, " \
  "last_seen_at, otp_verified_at FROM sessions "
// Joined with a WHERE literal like the session list above, and its order is the one read_account
// expects.
#define PAWVELLA_ACCOUNT_COLUMNS \
  "SELECT id, short_uid, email, display_name, avatar_color, password_hash, created_at FROM accounts "

// Works on the caller's link, so read_sync_record can call it inside a transaction and pref_backup
// can call it alone. An account without a row gives a default PrefBackup; nullopt is kept for a
// query that failed, so callers can tell "nothing stored" from "could not read".
std::optional<PrefBackup> read_pref_backup(Link& link, const std::string& account_id) {
  Query b(link,
          "SELECT cosmetics_json, cosmetics_updated_at, settings_json, settings_updated_at FROM pref_backup "
          "WHERE account_id = $1");
  PrefBackup out;
  if (b.text(account_id).row()) {
    out = PrefBackup{b.column_optional_text(0), b.column_number(1), b.column_optional_text(2), b.column_number(3)};
  }
  // row() is false both for no row and for an error, which is why failed() has to be asked before
  // the default value is returned as an answer.
  if (b.failed()) return std::nullopt;
  return out;
}

}  // namespace

// Serialises changes of one account by locking its row in account_locks. Call it inside a
// transaction and before the reads the change depends on: PostgreSQL holds a FOR UPDATE lock until
// the transaction ends, so outside one it would be released as soon as the statement finished.
// False means the lock was not obtained and the caller has to give up.
bool lock_account(Link& link, const std::string& account_id) {
  Query lock(link, "SELECT 1 FROM account_locks WHERE account_id = $1 FOR UPDATE");
  // The usual path: the lock row exists already and one statement both finds and locks it, after
  // waiting for any transaction that holds it.
  if (lock.text(account_id).row()) return true;
  if (lock.failed()) return false;
  // The first change of an account makes its lock row; a parallel first change waits here for it.
  Query add(link, "INSERT INTO account_locks(account_id) VALUES($1) ON CONFLICT DO NOTHING");
  if (!add.text(account_id).run()) return false;
  // When a parallel transaction made the row, ON CONFLICT DO NOTHING inserts nothing and locks
  // nothing, so the row must be selected again FOR UPDATE. Without this the loser of that race
  // would go on without the lock.
  Query again(link, "SELECT 1 FROM account_locks WHERE account_id = $1 FOR UPDATE");
  return again.text(account_id).row();
}

// Gives either a store whose schema is up to date or a message for the operator. The steps are
// checking the connection string, connecting, and then migrating in a single transaction; the
// store is handed out after all of them succeeded, so the other methods can rely on the tables of
// the last migration.
std::variant<std::unique_ptr<PostgresStore>, std::string> PostgresStore::open(const std::string& conninfo,
                                                                              size_t pool_size) {
  const std::string where = "database postgres:" + conninfo;
  // Checked before a pool is built from the string; the refusal is returned as it is, without the
  // "cannot open" wording used further down.
  if (std::string refused = pg::check_conninfo(conninfo); !refused.empty()) return refused;
  std::unique_ptr<PostgresStore> store(new PostgresStore(conninfo, pool_size));
  std::string error;
  // Connecting once by hand fills `error`, so the message can say why the database could not be
  // reached. The check of the Link below has no such text to add.
  auto first = store->pool_.connect(error);
  if (!first) return "cannot open " + where + ": " + error;
  Link link(store->pool_);
  if (!link.ready()) return "cannot open " + where;
  // The callback can only report true or false, so this flag carries out the one refusal that is
  // not a database error.
  bool newer = false;
  // Everything from the lock to the new version number is one transaction. PostgreSQL rolls back
  // table changes like any others, so a migration that fails halfway leaves neither half its
  // tables nor a wrong version. The advisory lock comes first because two servers starting
  // together could otherwise collide even on CREATE TABLE IF NOT EXISTS; it is released when the
  // transaction ends, and the second server then reads the version the first one stored.
  const bool done = link.transaction([&] {
    if (!link.exec(kMigrationLock) ||
        !link.exec("CREATE TABLE IF NOT EXISTS pawvella_schema(version INTEGER NOT NULL)")) {
      return false;
    }
    Query version(link, "SELECT version FROM pawvella_schema");
    if (!version.run()) return false;
    uint64_t applied = 0;
    // A new table has no row yet. Version 0 is inserted at once because the final statement is an
    // UPDATE, which would change nothing in an empty table and leave the migrations to be run
    // again at the next start.
    if (version.rows() == 0) {
      if (!link.exec("INSERT INTO pawvella_schema(version) VALUES(0)")) return false;
    } else {
      applied = version.column_number(0);
    }
    // The number of migrations is also the newest version, so adding an entry to the array raises
    // it without another change here.
    constexpr uint64_t known = std::size(kMigrations);
    // A database written by a later server is left alone, since this one cannot know what its
    // tables mean. The comma expression sets the flag and then returns false to end the
    // transaction.
    if (applied > known) return newer = true, false;
    // The stored version is the index of the first migration still to run. With five entries, a
    // database at version 3 runs indexes 3 and 4 and is then set to 5; a new one runs 0 to 4.
    // Moving or removing an entry would shift these indexes for every existing database.
    for (uint64_t i = applied; i < known; ++i) {
      // The first failure ends the loop, and with it the transaction, so a later migration does
      // not run on tables that an earlier one failed to prepare.
      if (!link.exec(kMigrations[i])) return false;
    }
    // There is no WHERE because the table holds a single row. The update also runs when nothing
    // was applied, and then writes the same number again.
    Query set(link, "UPDATE pawvella_schema SET version = $1");
    return set.number(known).run();
  });
  // Tested before `done`, which is false in this case too and would otherwise be reported as a
  // failed migration.
  if (newer) return where + " has a newer schema than this server";
  if (!done) return "cannot migrate " + where + ": " + link.error();
  return store;
}

// Sets up the pool and nothing else. The schema is brought up to date in open, so a store built
// directly would work on whatever tables the database happens to have.
PostgresStore::PostgresStore(const std::string& conninfo, size_t pool_size) : pool_(conninfo, pool_size) {}
PostgresStore::~PostgresStore() = default;

// The address is compared as exact text, so it must be passed in the form in which create_account
// stored it. Nullopt covers both an unknown address and a failed query; a caller that goes on to
// create an account still has the UNIQUE constraint on email behind it.
std::optional<Account> PostgresStore::account_by_email(const std::string& email) {
  return with_link([&](Link& link) -> std::optional<Account> {
    Query s(link, PAWVELLA_ACCOUNT_COLUMNS "WHERE email = $1");
    if (!s.text(email).row()) return std::nullopt;
    return read_account(s);
  });
}

// Looks up by primary key, so at most one row can match. As with the lookup by e-mail, a failed
// query looks the same as a missing account.
std::optional<Account> PostgresStore::account_by_id(const std::string& id) {
  return with_link([&](Link& link) -> std::optional<Account> {
    Query s(link, PAWVELLA_ACCOUNT_COLUMNS "WHERE id = $1");
    if (!s.text(id).row()) return std::nullopt;
    return read_account(s);
  });
}

// Uniqueness is left to the table: an id, short_uid or email that exists already makes the INSERT
// fail, and so does a parallel sign-up that got there first. The false result does not say which
// of the three it was or whether the database itself failed.
bool PostgresStore::create_account(const Account& a) {
  return with_link([&](Link& link) {
    Query s(link,
            "INSERT INTO accounts(id, short_uid, email, display_name, avatar_color, password_hash, created_at) "
            "VALUES($1, $2, $3, $4, $5, $6, $7)");
    s.text(a.id).text(a.short_uid).text(a.email).text(a.display_name).text(a.avatar_color);
    // An account without a password is stored with NULL, which read_account gives back as an empty
    // optional.
    return s.optional_text(a.password_hash).number(a.created_at).run();
  });
}

// Both fields are replaced together, so a caller changing one has to pass the present value of the
// other. PostgreSQL counts a matched row even when its values stay the same, so saving an
// unchanged profile succeeds and false means an unknown id or an error.
bool PostgresStore::update_profile(const std::string& id, const std::string& display_name,
                                   const std::string& avatar_color) {
  return with_link([&](Link& link) {
    Query s(link, "UPDATE accounts SET display_name = $1, avatar_color = $2 WHERE id = $3");
    return s.text(display_name).text(avatar_color).text(id).run() && s.changes() == 1;
  });
}

// Replaces whatever was there, including the NULL of an account that had no password. It cannot
// take the password away again, as the hash is bound as plain text; an unknown id gives false.
bool PostgresStore::set_password_hash(const std::string& id, const std::string& hash) {
  return with_link([&](Link& link) {
    Query s(link, "UPDATE accounts SET password_hash = $1 WHERE id = $2");
    return s.text(hash).text(id).run() && s.changes() == 1;
  });
}

// The newest code is the one with the highest id, since ids come from a sequence, and the index on
// (email, id) finds it without sorting. Used and expired codes are returned as well, so the caller
// has to look at used_at, expires_at and attempts itself.
std::optional<EmailCode> PostgresStore::latest_code(const std::string& email) {
  return with_link([&](Link& link) -> std::optional<EmailCode> {
    Query s(link,
            "SELECT id, email, code_hash, expires_at, sent_at, attempts, used_at, used_by_device FROM email_codes "
            "WHERE email = $1 ORDER BY id DESC LIMIT 1");
    if (!s.text(email).row()) return std::nullopt;
    // The values are placed by position. The SELECT names sent_at before attempts to suit the
    // struct, although the table has them the other way round.
    return EmailCode{static_cast<int64_t>(s.column_number(0)),
                     s.column_text(1),
                     s.column_text(2),
                     s.column_number(3),
                     s.column_number(4),
                     static_cast<uint32_t>(s.column_number(5)),
                     s.column_optional_number(6),
                     s.column_text(7)};
  });
}

// Stores a fresh code and returns the id the sequence gave it, which delete_code takes. The id,
// attempts and use recorded in `c` are ignored: a new row starts with no attempts and unused.
// Older codes of the address stay in the table but stop counting, because redeem_code looks at the
// highest id alone.
std::optional<int64_t> PostgresStore::insert_code(const EmailCode& c) {
  return with_link([&](Link& link) -> std::optional<int64_t> {
    Query s(link,
            "INSERT INTO email_codes(email, code_hash, expires_at, attempts, sent_at) VALUES($1, $2, $3, 0, $4) "
            "RETURNING id");
    if (!s.text(c.email).text(c.code_hash).number(c.expires_at).number(c.sent_at).row()) return std::nullopt;
    return static_cast<int64_t>(s.column_number(0));
  });
}

// Checks a guess against the newest code of the address and records the result in one transaction.
// The order matters: expiry, then the limit for the code, then the limit for this client address,
// and only after these whether the guess was right. A correct code is therefore refused once a
// limit is reached. kRefused stands for a decision against the guess, kFailed for a database
// error.
CodeCheck PostgresStore::redeem_code(const std::string& email, const std::string& code_hash, uint64_t now,
                                     const std::string& device_hash, const std::string& address, GuessLimits limits,
                                     uint64_t redeem_again) {
  return with_link([&](Link& link) {
    // Refusal is the starting value, so each early return below refuses unless a branch has set
    // something else.
    CodeCheck result = CodeCheck::kRefused;
    // The code's row lock: a parallel guess waits for it and then sees what this one counted.
    const bool done = link.transaction([&] {
      Query code(link,
                 "SELECT id, CASE WHEN code_hash = $1 THEN 1 ELSE 0 END, expires_at, attempts, used_at, "
                 "used_by_device FROM email_codes WHERE id = (SELECT MAX(id) FROM email_codes WHERE email = $2) "
                 "FOR UPDATE");
      // Without a code for the address the transaction ends normally and the guess is refused;
      // only a query error turns into kFailed.
      if (!code.text(code_hash).text(email).row()) return !code.failed();
      const uint64_t id = code.column_number(0);
      const bool right = code.column_number(1) == 1;
      const auto used_at = code.column_optional_number(4);
      // A code is expired in the very second of expires_at, the same boundary that prune uses.
      // With in_all at 10, a guess is still weighed while attempts is 9, and once it has reached
      // 10 nothing is accepted for this code.
      if (code.column_number(2) <= now || code.column_number(3) >= limits.in_all) return true;
      Query misses(link, "SELECT misses FROM code_misses WHERE code_id = $1 AND address = $2");
      // An address that has not missed yet has no row, which counts as 0; the failed() check below
      // keeps an error from passing as that 0.
      const uint64_t here = misses.number(id).text(address).row() ? misses.column_number(0) : 0;
      if (misses.failed()) return false;
      // This returns before anything is counted, so an address that has used up its own guesses
      // adds nothing more to the code's total. With per_address at 3, one address can raise
      // attempts by 3 at most, which leaves the rest of in_all to others.
      if (here >= limits.per_address) return true;
      // A wrong guess raises both the code's total and the count of this address. The callback
      // returns true although the guess was wrong, because the transaction has to be kept for the
      // counts to last; `result` is still kRefused.
      if (!right) {
        Query count(link, "UPDATE email_codes SET attempts = attempts + 1 WHERE id = $1");
        Query miss(link,
                   "INSERT INTO code_misses(code_id, address, misses) VALUES($1, $2, 1) "
                   "ON CONFLICT(code_id, address) DO UPDATE SET misses = code_misses.misses + 1");
        return count.number(id).run() && miss.number(id).text(address).run();
      }
      // The first correct guess claims the code and notes the device. As the code's row is locked,
      // a second correct guess sent at the same time arrives here with used_at already set and
      // cannot claim it again.
      if (!used_at) {
        Query claim(link, "UPDATE email_codes SET used_at = $1, used_by_device = $2 WHERE id = $3");
        if (!claim.number(now).text(device_hash).number(id).run()) return false;
        result = CodeCheck::kAccepted;
      } else if (code.column_text(5) == device_hash && now - *used_at <= redeem_again) {
        result = CodeCheck::kResent;
      }
      return true;
    });
    // If the transaction did not complete, a result set inside it is worthless: kAccepted without
    // a stored claim would let the code be used twice.
    return done ? result : CodeCheck::kFailed;
  });
}

// The misses counted for the code go with it through ON DELETE CASCADE. An id that no longer
// exists still gives true. If an older code of the same address is still stored, it becomes the
// newest again for latest_code and redeem_code.
bool PostgresStore::delete_code(int64_t id) {
  return with_link([&](Link& link) {
    Query s(link, "DELETE FROM email_codes WHERE id = $1");
    return s.number(static_cast<uint64_t>(id)).run();
  });
}

// Counts a hit in a fixed window and says whether it is still within the limit. The single upsert
// both counts and returns the new total, so parallel hits on one key each see a different number.
// A hit over the limit is counted too, and a failed query is treated as over the limit.
bool PostgresStore::rate_hit(const std::string& key, uint64_t now, uint64_t window, uint64_t limit) {
  // Windows start at multiples of their length, so all hits in one window get the same start: with
  // a window of 60, times 130 and 170 both give 120, and 180 starts a new count. A window of 0
  // would divide by zero, so it uses the time itself as the start.
  const uint64_t start = window == 0 ? now : now - now % window;
  return with_link([&](Link& link) {
    Query s(link,
            "INSERT INTO rate_limits(key, window_start, count, window_end) VALUES($1, $2, 1, $3) ON CONFLICT(key) "
            "DO UPDATE SET count = CASE WHEN rate_limits.window_start = excluded.window_start "
            "THEN rate_limits.count + 1 ELSE 1 END, window_start = excluded.window_start, "
            "window_end = excluded.window_end RETURNING count");
    // The end is at least one past the start even for a window of 0, so prune, which deletes rows
    // whose end is not later than now, leaves the row alone during its own second.
    if (!s.text(key).number(start).number(start + std::max<uint64_t>(window, 1)).row()) return false;
    // The count includes the present hit: with a limit of 5 the fifth hit passes and the sixth
    // does not, and a limit of 0 lets nothing through.
    return s.column_number(0) <= limit;
  });
}

// False means unknown or unreadable, so a database error makes a device look new rather than
// known.
bool PostgresStore::is_known_device(const std::string& account_id, const std::string& device_hash) {
  return with_link([&](Link& link) {
    Query s(link, "SELECT 1 FROM known_devices WHERE account_id = $1 AND device_hash = $2");
    return s.text(account_id).text(device_hash).row();
  });
}

// Seeing a known device again updates its label and keeps first_seen, so that column holds the
// time of the first sign-in, not the last.
bool PostgresStore::add_known_device(const std::string& account_id, const std::string& device_hash,
                                     const std::string& label, uint64_t now) {
  return with_link([&](Link& link) {
    Query s(link,
            "INSERT INTO known_devices(account_id, device_hash, device_label, first_seen) VALUES($1, $2, $3, $4) "
            "ON CONFLICT(account_id, device_hash) DO UPDATE SET device_label = excluded.device_label");
    return s.text(account_id).text(device_hash).text(label).number(now).run();
  });
}

// Stores a new session and makes room for it, all under the account's lock, so that two sign-ins
// at once cannot each count the sessions without seeing the other and together pass the limit. If
// a step fails, the callback returns false and the sign-in is reported as not stored.
bool PostgresStore::insert_session(const Session& n, uint64_t client_limit) {
  return with_link([&](Link& link) {
    return link.transaction([&] {
      if (!lock_account(link, n.account_id)) return false;
      // One device keeps one session for each client type: signing in again removes the previous
      // one, whose token then matches nothing. Doing it before the eviction also keeps the
      // replaced session from taking up a place in the limit.
      Query replace(link, "DELETE FROM sessions WHERE account_id = $1 AND client_type = $2 AND device_hash = $3");
      if (!replace.text(n.account_id).text(n.client_type).text(n.device_hash).run()) return false;
      // seq is not named here, so the table's sequence fills it in. It later decides the order
      // between sessions whose last_seen_at and created_at are equal.
      Query insert(link,
                   "INSERT INTO sessions(session_id, account_id, token_hash, client_type, device_label, device_hash, "
                   "auth_method, created_at, last_seen_at, otp_verified_at) "
                   "VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)");
      insert.text(n.session_id).text(n.account_id).text(n.token_hash).text(n.client_type).text(n.device_label);
      insert.text(n.device_hash).text(n.auth_method).number(n.created_at).number(n.last_seen_at);
      if (!insert.number(n.otp_verified_at).run()) return false;
      // A limit of 0 means no limit. The return also protects the subtraction below, where an
      // unsigned 0 - 1 would become a huge offset.
      if (client_limit == 0) return true;
      // The least recently seen sessions above the limit go; the new one is the most recent.
      Query evict(link,
                  "DELETE FROM sessions WHERE session_id IN (SELECT session_id FROM sessions WHERE account_id = $1 "
                  "AND client_type = $2 AND session_id <> $3 ORDER BY last_seen_at DESC, created_at DESC, seq DESC "
                  "OFFSET $4)");
      // The new session is left out of the inner SELECT and takes one place itself, hence the
      // limit less one. With a limit of 3, OFFSET 2 skips the two most recently seen other
      // sessions and the rest are deleted. Sessions of other client types are not touched.
      return evict.text(n.account_id).text(n.client_type).text(n.session_id).number(client_limit - 1).run();
    });
  });
}

// token_hash is UNIQUE, so at most one session matches. Revoking deletes the row, so there is no
// state to check, but the age of the session is not looked at here: an idle one is found until
// prune removes it.
std::optional<Session> PostgresStore::session_by_token_hash(const std::string& token_hash) {
  return with_link([&](Link& link) -> std::optional<Session> {
    Query s(link, PAWVELLA_SESSION_COLUMNS "WHERE token_hash = $1");
    if (!s.text(token_hash).row()) return std::nullopt;
    return read_session(s, 0);
  });
}

// The condition on last_seen_at keeps the time from moving backwards when requests finish out of
// order, and spares a write when the same second is reported twice. True therefore means that the
// statement ran, not that a session was changed or even exists.
bool PostgresStore::touch_session(const std::string& session_id, uint64_t now) {
  return with_link([&](Link& link) {
    Query s(link, "UPDATE sessions SET last_seen_at = $1 WHERE session_id = $2 AND last_seen_at < $1");
    return s.number(now).text(session_id).run();
  });
}

// Uses the same order as the eviction in insert_session, so within one client type the last
// session listed is the first to go. An error gives an empty list, just like an account without
// sessions.
std::vector<Session> PostgresStore::account_sessions(const std::string& account_id) {
  return with_link([&](Link& link) {
    Query s(link, PAWVELLA_SESSION_COLUMNS "WHERE account_id = $1 ORDER BY last_seen_at DESC, created_at DESC, seq DESC");
    std::vector<Session> out;
    if (!s.text(account_id).run()) return out;
    for (size_t r = 0; r < s.rows(); ++r) out.push_back(read_session(s, r));
    return out;
  });
}

// Ends one session of the account and forgets its device. Both statements name the account, so a
// session id belonging to someone else matches nothing and the result is false. True means that a
// session was really removed.
bool PostgresStore::revoke_session(const std::string& account_id, const std::string& session_id) {
  return with_link([&](Link& link) {
    bool found = false;
    const bool done = link.transaction([&] {
      // This has to come before the session is deleted, because the device hash is read from the
      // session's own row; the other way round the subquery would be empty and the device would
      // stay known.
      Query forget(link,
                   "DELETE FROM known_devices WHERE account_id = $1 AND device_hash IN (SELECT device_hash FROM "
                   "sessions WHERE account_id = $1 AND session_id = $2)");
      if (!forget.text(account_id).text(session_id).run()) return false;
      Query drop(link, "DELETE FROM sessions WHERE account_id = $1 AND session_id = $2");
      if (!drop.text(account_id).text(session_id).run()) return false;
      // Whether a row was deleted is kept apart from the callback's result, as a missing session
      // is no reason to fail the transaction.
      found = drop.changes() > 0;
      return true;
    });
    return done && found;
  });
}

// Ends all sessions of the account but one. If keep_id names no session of the account, none is
// spared.
bool PostgresStore::revoke_other_sessions(const std::string& account_id, const std::string& keep_id) {
  return with_link([&](Link& link) {
    return link.transaction([&] {
      // The device of the kept session stays known even if another session to be ended runs on it.
      // With the kept session on device A and others on A and B, only B is forgotten. As in
      // revoke_session, this must run while the sessions still exist, since they supply the
      // hashes.
      Query forget(link,
                   "DELETE FROM known_devices WHERE account_id = $1 AND device_hash IN (SELECT device_hash FROM "
                   "sessions WHERE account_id = $1 AND session_id <> $2) AND device_hash NOT IN (SELECT device_hash "
                   "FROM sessions WHERE session_id = $2)");
      if (!forget.text(account_id).text(keep_id).run()) return false;
      Query drop(link, "DELETE FROM sessions WHERE account_id = $1 AND session_id <> $2");
      return drop.text(account_id).text(keep_id).run();
    });
  });
}

// Removes the session alone and leaves its device known, unlike revoke_session. No account is
// checked and an id that does not exist gives true, so the caller must already know that the
// session is the right one.
bool PostgresStore::delete_session(const std::string& session_id) {
  return with_link([&](Link& link) {
    Query s(link, "DELETE FROM sessions WHERE session_id = $1");
    return s.text(session_id).run();
  });
}

// Collects progress, the totals of one device and the preference backup into one record. Missing
// rows leave the defaults in place, so a new account yields an empty record, and nullopt means a
// failed query. The reads are separate statements; sync_transaction holds the account's lock
// around them so that they belong together.
std::optional<SyncRecord> PostgresStore::read_sync_record(Link& link, const std::string& account_id,
                                                          const std::string& device_hash) {
  SyncRecord record;
  Query p(link,
          "SELECT revision, lifetime_stars, spent_stars, keystrokes, shop_json, fishing_json, restaurant_json, "
          "rhythm_json, updated_at, version, counts_known, unlocked_count, fishing_discovered, fishing_workshop, "
          "restaurant_cleared, rhythm_cleared, credit_known, star_credit, key_credit, credited_at FROM progress "
          "WHERE account_id = $1");
  if (p.text(account_id).row()) {
    Progress& g = record.progress;
    g = Progress{p.column_number(0), p.column_number(1), p.column_number(2), p.column_number(3), p.column_text(4),
                 p.column_text(5),   p.column_text(6),   p.column_text(7),   p.column_number(8)};
    record.version = p.column_number(9);
    // counts_known and the five counts fill columns 10 to 15, which is why the credit starts at
    // 16. A column put in between would shift both this start and the numbers below.
    g.counts = counts_at(p, 10);
    g.credit = EarningCredit{p.column_number(16) == 1, p.column_number(17), p.column_number(18), p.column_number(19)};
  }
  if (p.failed()) return std::nullopt;
  Query d(link, "SELECT abs_lifetime, abs_spent, abs_keys FROM device_totals WHERE account_id = $1 AND device_hash = $2");
  if (d.text(account_id).text(device_hash).row()) {
    // The leading true marks the totals as known. For a device without a row the default stays,
    // and write_sync_record stores device totals only when that mark is set.
    record.device = DeviceTotals{true, d.column_number(0), d.column_number(1), d.column_number(2)};
  }
  if (d.failed()) return std::nullopt;
  auto prefs = read_pref_backup(link, account_id);
  if (!prefs) return std::nullopt;
  record.prefs = std::move(*prefs);
  return record;
}

// Writes the whole record back with one upsert for each table, replacing every column it names, so
// `r` has to come from a full read and not hold just the changed parts. It opens no transaction
// itself: the caller must run it in one, under the account's lock, or an error between the
// statements would leave the tables out of step.
bool PostgresStore::write_sync_record(Link& link, const std::string& account_id, const std::string& device_hash,
                                      const SyncRecord& r) {
  Query p(link,
          "INSERT INTO progress(account_id, revision, lifetime_stars, spent_stars, keystrokes, shop_json, "
          "fishing_json, restaurant_json, rhythm_json, updated_at, version, counts_known, unlocked_count, "
          "fishing_discovered, fishing_workshop, restaurant_cleared, rhythm_cleared, record_bytes, credit_known, "
          "star_credit, key_credit, credited_at) "
          "VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, $19, $20, $21, "
          "$22) ON CONFLICT(account_id) DO UPDATE SET "
          "revision = excluded.revision, lifetime_stars = excluded.lifetime_stars, "
          "spent_stars = excluded.spent_stars, keystrokes = excluded.keystrokes, shop_json = excluded.shop_json, "
          "fishing_json = excluded.fishing_json, restaurant_json = excluded.restaurant_json, "
          "rhythm_json = excluded.rhythm_json, updated_at = excluded.updated_at, version = excluded.version, "
          "counts_known = excluded.counts_known, unlocked_count = excluded.unlocked_count, "
          "fishing_discovered = excluded.fishing_discovered, fishing_workshop = excluded.fishing_workshop, "
          "restaurant_cleared = excluded.restaurant_cleared, rhythm_cleared = excluded.rhythm_cleared, "
          "record_bytes = excluded.record_bytes, credit_known = excluded.credit_known, "
          "star_credit = excluded.star_credit, key_credit = excluded.key_credit, credited_at = excluded.credited_at");
  const Progress& g = r.progress;
  // Counts that are not known are written as zeros together with counts_known 0, so a reader must
  // check that flag before taking a zero for a real count.
  const CloudCounts counts = g.counts.value_or(CloudCounts{});
  p.text(account_id).number(g.revision).number(g.lifetime_stars).number(g.spent_stars).number(g.keystrokes);
  p.text(g.shop_json).text(g.fishing_json).text(g.restaurant_json).text(g.rhythm_json).number(g.updated_at);
  // The version grows by one with each write, so 7 is stored as 8. `r` is const and keeps the old
  // number, which is why sync_transaction raises its own copy afterwards.
  p.number(r.version + 1).number(g.counts ? 1 : 0).number(counts.unlocked).number(counts.fishing_discovered);
  p.number(counts.fishing_workshop).number(counts.restaurant_cleared).number(counts.rhythm_cleared);
  // The size is worked out anew from the record at each write. Another statement that changed the
  // JSON columns without record_bytes would leave the stored size wrong.
  p.number(progress_bytes(g)).number(g.credit.known ? 1 : 0).number(g.credit.stars).number(g.credit.keys);
  if (!p.number(g.credit.at).run()) return false;
  if (r.device.known) {
    const DeviceTotals& t = r.device;
    // Names only the three absolute totals. The credit columns of this table are left as they are,
    // because the second migration moved the credit to the account's progress row.
    Query d(link,
            "INSERT INTO device_totals(account_id, device_hash, abs_lifetime, abs_spent, abs_keys) "
            "VALUES($1, $2, $3, $4, $5) ON CONFLICT(account_id, device_hash) DO UPDATE SET "
            "abs_lifetime = excluded.abs_lifetime, abs_spent = excluded.abs_spent, abs_keys = excluded.abs_keys");
    d.text(account_id).text(device_hash).number(t.abs_lifetime).number(t.abs_spent);
    if (!d.number(t.abs_keys).run()) return false;
  }
  Query b(link,
          "INSERT INTO pref_backup(account_id, cosmetics_json, cosmetics_updated_at, settings_json, "
          "settings_updated_at, backup_bytes) VALUES($1, $2, $3, $4, $5, $6) ON CONFLICT(account_id) DO UPDATE SET "
          "cosmetics_json = excluded.cosmetics_json, cosmetics_updated_at = excluded.cosmetics_updated_at, "
          "settings_json = excluded.settings_json, settings_updated_at = excluded.settings_updated_at, "
          "backup_bytes = excluded.backup_bytes");
  // A part without a backup is bound as NULL, so it reads back as missing and not as an empty
  // text.
  b.text(account_id).optional_text(r.prefs.cosmetics_json).number(r.prefs.cosmetics_updated_at);
  return b.optional_text(r.prefs.settings_json).number(r.prefs.settings_updated_at).number(backup_bytes(r.prefs)).run();
}

// Runs a push as one step: lock, look for a reply to the same nonce, read the record, let `decide`
// choose, and store the choice. `decide` is called while the transaction is open, so it should be
// quick and must not take the same account's lock through another connection, which would wait for
// this one. Nullopt means that nothing was decided for good and the push can be sent again.
std::optional<SyncOutcome> PostgresStore::sync_transaction(const std::string& account_id,
                                                           const std::string& device_hash, const std::string& nonce,
                                                           uint64_t now,
                                                           const std::function<SyncWrite(const SyncRecord&)>& decide) {
  return with_link([&](Link& link) -> std::optional<SyncOutcome> {
    std::optional<SyncOutcome> outcome;
    // The account's lock is held from reading the record to storing the decision: a push or a charge of
    // the same account waits, and then decides on what this one stored.
    const bool done = link.transaction([&] {
      if (!lock_account(link, account_id)) return false;
      Query kept(link, "SELECT kept FROM push_replies WHERE account_id = $1 AND nonce = $2");
      // run() is used instead of row() because finding no reply is the normal case; rows() tells
      // the two apart further down, and false here is a real error.
      if (!kept.text(account_id).text(nonce).run()) return false;
      auto stored = read_sync_record(link, account_id, device_hash);
      if (!stored) return false;
      // The push was handled before and its answer was lost or sent twice. `decide` is not called
      // again, so nothing is credited a second time. The client gets the kept answer with the
      // record as it is now, which may be newer than right after the first push; the true marks
      // the repeat.
      if (kept.rows() > 0) {
        outcome = SyncOutcome{std::move(*stored), kept.column_text(0), true};
        return true;
      }
      SyncWrite write = decide(*stored);
      // `decide` may return no record, in which case nothing is written and the version stays the
      // same.
      if (write.record && !write_sync_record(link, account_id, device_hash, *write.record)) return false;
      if (write.remember_nonce) {
        // Stored in the same transaction as the record, so a remembered nonce and its effect exist
        // together or not at all. The primary key cannot clash here, since the lookup above found
        // no reply and the lock has kept other pushes of the account out since then. Without
        // remember_nonce, a repeat is decided afresh.
        Query remember(link, "INSERT INTO push_replies(account_id, nonce, kept, created_at) VALUES($1, $2, $3, $4)");
        if (!remember.text(account_id).text(nonce).text(write.kept).number(now).run()) return false;
      }
      SyncRecord result = write.record ? std::move(*write.record) : std::move(*stored);
      // Brings the returned copy in line with the version write_sync_record stored, so the caller
      // sees 8 and not the 7 that was read.
      if (write.record) ++result.version;
      outcome = SyncOutcome{std::move(result), std::move(write.kept), false};
      return true;
    });
    // `outcome` is set before the transaction is committed, so it must be dropped when the commit
    // fails; otherwise the client would be told of a change that was not stored.
    return done ? outcome : std::nullopt;
  });
}

// A plain read without the account's lock. A change based on the result has to go through
// sync_transaction, as a push may store something newer in the meantime.
std::optional<SyncRecord> PostgresStore::sync_record(const std::string& account_id) {
  return with_link([&](Link& link) { return read_sync_record(link, account_id, std::string()); });
}

// Each column list goes with its own reader from summary_rows.h, and the two must agree on the
// order. Missing rows leave the defaults in `out`, so an account that has never synced gets an
// empty summary, while an error gives nullopt.
std::optional<SyncSummary> PostgresStore::sync_summary(const std::string& account_id) {
  return with_link([&](Link& link) -> std::optional<SyncSummary> {
    SyncSummary out;
    Query p(link, std::string("SELECT ") + kSummaryProgressColumns + " FROM progress WHERE account_id = $1");
    if (p.text(account_id).row()) read_progress_summary(p, out);
    if (p.failed()) return std::nullopt;
    Query b(link, std::string("SELECT ") + kSummaryBackupColumns + " FROM pref_backup WHERE account_id = $1");
    if (b.text(account_id).row()) read_backup_summary(b, out);
    if (b.failed()) return std::nullopt;
    return out;
  });
}

// An account without a backup gets a default PrefBackup, so callers have to look at its fields to
// see whether anything is stored; nullopt means that the read failed.
std::optional<PrefBackup> PostgresStore::pref_backup(const std::string& account_id) {
  return with_link([&](Link& link) { return read_pref_backup(link, account_id); });
}

// Lists the backups without loading their packages, which may be large; skin fetches the bytes of
// a single one. An error gives an empty list, which the caller cannot tell from an account without
// backups.
std::vector<SkinBackup> PostgresStore::skin_manifest(const std::string& account_id) {
  return with_link([&](Link& link) {
    Query s(link,
            "SELECT skin_id, source, package_sha256, skin_version, updated_at FROM skin_backups WHERE account_id = $1 "
            "ORDER BY skin_id");
    std::vector<SkinBackup> out;
    if (!s.text(account_id).run()) return out;
    for (size_t r = 0; r < s.rows(); ++r) {
      // The empty string stands in the place of the package, which the SELECT leaves out on
      // purpose. The hash and version are enough for comparing a copy.
      out.push_back(SkinBackup{s.column_text(r, 0), s.column_text(r, 1), std::string(), s.column_text(r, 2),
                               static_cast<uint32_t>(s.column_number(r, 3)), s.column_number(r, 4)});
    }
    return out;
  });
}

// Tells which skins were deleted and when. An entry goes away when put_skin stores the skin again
// or when prune finds it too old, so a missing entry does not prove that the skin was never
// deleted.
std::vector<SkinTombstone> PostgresStore::skin_tombstones(const std::string& account_id) {
  return with_link([&](Link& link) {
    Query s(link, "SELECT skin_id, deleted_at FROM skin_tombstones WHERE account_id = $1 ORDER BY skin_id");
    std::vector<SkinTombstone> out;
    if (!s.text(account_id).run()) return out;
    for (size_t r = 0; r < s.rows(); ++r) out.push_back(SkinTombstone{s.column_text(r, 0), s.column_number(r, 1)});
    return out;
  });
}

// Loads one backup with its package. Both ids must match, so a skin id alone does not reach
// another account's backup.
std::optional<SkinBackup> PostgresStore::skin(const std::string& account_id, const std::string& skin_id) {
  return with_link([&](Link& link) -> std::optional<SkinBackup> {
    Query s(link,
            "SELECT skin_id, source, package, package_sha256, skin_version, updated_at FROM skin_backups "
            "WHERE account_id = $1 AND skin_id = $2");
    if (!s.text(account_id).text(skin_id).row()) return std::nullopt;
    return SkinBackup{s.column_text(0),
                      s.column_text(1),
                      s.column_blob(0, 2),
                      s.column_text(3),
                      static_cast<uint32_t>(s.column_number(4)),
                      s.column_number(5)};
  });
}

// Adds or replaces a backup if the account stays within its quota, and clears the skin's tombstone
// in the same transaction. The three results separate a refusal the user can act on from a
// database error.
Store::PutSkinResult PostgresStore::put_skin(const std::string& account_id, const SkinBackup& skin,
                                             const SkinQuota& quota) {
  return with_link([&](Link& link) {
    bool over = false;
    const bool done = link.transaction([&] {
      // Under the account's lock, so parallel uploads cannot pass the quota together.
      if (!lock_account(link, account_id)) return false;
      // Totals of the account's other backups; the one replaced does not count.
      Query usage(link,
                  "SELECT COUNT(*), COALESCE(SUM(LENGTH(package)), 0) FROM skin_backups WHERE account_id = $1 "
                  "AND skin_id <> $2");
      // COUNT without GROUP BY gives one row even for an account with no backups, and COALESCE
      // turns its empty sum into 0. No row can therefore only mean that the query failed.
      if (!usage.text(account_id).text(skin.skin_id).row()) return false;
      // Both limits may be reached but not passed. With max_skins at 20, an upload beside 19
      // others makes 20 and is accepted; beside 20 others it makes 21 and is refused.
      if (usage.column_number(0) + 1 > quota.max_skins ||
          usage.column_number(1) + skin.package.size() > quota.max_bytes) {
        // The refusal comes before the first write of the backup. The flag is needed because
        // returning false alone would look like an error.
        over = true;
        return false;
      }
      Query put(link,
                "INSERT INTO skin_backups(account_id, skin_id, source, package, package_sha256, skin_version, "
                "updated_at) VALUES($1, $2, $3, $4, $5, $6, $7) ON CONFLICT(account_id, skin_id) DO UPDATE SET "
                "source = excluded.source, package = excluded.package, package_sha256 = excluded.package_sha256, "
                "skin_version = excluded.skin_version, updated_at = excluded.updated_at");
      put.text(account_id).text(skin.skin_id).text(skin.source).blob(skin.package).text(skin.package_sha256);
      if (!put.number(skin.skin_version).number(skin.updated_at).run()) return false;
      // Without this the skin would be stored and still be listed as deleted, and a client reading
      // both lists would get contradicting answers.
      Query untomb(link, "DELETE FROM skin_tombstones WHERE account_id = $1 AND skin_id = $2");
      return untomb.text(account_id).text(skin.skin_id).run();
    });
    // Has to be asked first, as `done` is false for a refused upload as well.
    if (over) return PutSkinResult::kOverQuota;
    return done ? PutSkinResult::kStored : PutSkinResult::kFailed;
  });
}

// Removes a backup and leaves a tombstone in its place, in one transaction, so the deletion cannot
// be stored without its mark. Deleting something that is not there counts as success, which makes
// a repeated request harmless.
bool PostgresStore::delete_skin(const std::string& account_id, const std::string& skin_id, uint64_t now) {
  return with_link([&](Link& link) {
    return link.transaction([&] {
      Query drop(link, "DELETE FROM skin_backups WHERE account_id = $1 AND skin_id = $2");
      if (!drop.text(account_id).text(skin_id).run()) return false;
      // Only a backup that existed is reported as deleted: made-up ids must not grow the manifest.
      if (drop.changes() == 0) return true;
      // If a tombstone exists already, the later time wins: with 200 stored, a deletion reported
      // at 150 leaves 200. The time stays the newest one known even when requests arrive out of
      // order.
      Query tomb(link,
                 "INSERT INTO skin_tombstones(account_id, skin_id, deleted_at) VALUES($1, $2, $3) "
                 "ON CONFLICT(account_id, skin_id) DO UPDATE SET "
                 "deleted_at = GREATEST(skin_tombstones.deleted_at, excluded.deleted_at)");
      return tomb.text(account_id).text(skin_id).number(now).run();
    });
  });
}

// Deletes what has passed its time limit, table by table, and reports how many rows went. There is
// no transaction around the whole: if a step fails, nullopt is returned and the counts are lost,
// but the batches already deleted stay deleted and the next run carries on from there.
std::optional<PruneCounts> PostgresStore::prune(const PruneRules& rules) {
  // Several steps may add to one field: expired codes and codes used long ago share `codes`, and
  // both board steps share `board_rows`. The misses removed along with a code by the cascade are
  // not counted.
  PruneCounts counts;
  // Each statement deletes at most one batch, so no pass holds rows of the live tables for long.
  const std::tuple<const char*, const char*, uint64_t, uint64_t*> steps[] = {
      {"email_codes", "expires_at <= $1", rules.now, &counts.codes},
      {"email_codes", "used_at IS NOT NULL AND used_at <= $1", rules.replies_before, &counts.codes},
      {"rate_limits", "window_end <= $1", rules.now, &counts.rate_limits},
      {"push_replies", "created_at < $1", rules.replies_before, &counts.replies},
      {"skin_tombstones", "deleted_at < $1", rules.tombstones_before, &counts.tombstones},
      {"sessions", "last_seen_at < $1", rules.sessions_before, &counts.sessions},
      {"request_replies", "created_at < $1", rules.requests_before, &counts.requests},
  };
  // At least 1, because with 0 each pass would delete nothing and the test for a short batch, 0 <
  // 0, would never end the loop.
  const uint64_t batch = std::max<uint64_t>(1, rules.batch);
  // Deletes the rows of `table` matching `where` (its value bound as $1) a batch at a time.
  const auto drain = [&](const std::string& table, const char* where, const auto& value, uint64_t* count) {
    // PostgreSQL has no LIMIT for DELETE, so an inner SELECT picks up to a batch of row addresses
    // (ctid) and the DELETE goes straight to them. The table names and conditions joined into the
    // text are literals of this function; what comes from the rules is bound.
    const std::string sql = "DELETE FROM " + table + " WHERE ctid = ANY(ARRAY(SELECT ctid FROM " + table + " WHERE " +
                            where + " LIMIT $2))";
    for (;;) {
      // Each batch is a separate call of with_link, so no transaction spans the passes and row
      // locks last for one batch only.
      const auto removed = with_link([&](Link& link) -> std::optional<uint64_t> {
        Query s(link, sql);
        // The same lambda serves both step lists: time limits are bound as numbers, week and board
        // keys as text. The branch is settled at compile time from the type of `value`.
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>) {
          s.text(value);
        } else {
          s.number(value);
        }
        if (!s.number(batch).run()) return std::nullopt;
        return s.changes();
      });
      if (!removed) return false;
      *count += *removed;
      // A batch that is not full means no more rows matched. With a batch of 500 and 1200 old rows
      // the passes remove 500, 500 and 200 and then stop; with exactly 1000 a third pass removes 0
      // and ends it.
      if (*removed < batch) return true;
    }
  };
  // `count` points into `counts`, so each step adds to its field while draining. The first failure
  // ends the whole run.
  for (const auto& [table, where, before, count] : steps) {
    if (!drain(table, where, before, count)) return std::nullopt;
  }
  // Board rows: past weeks, then boards that do not exist (named in a comma-separated list).
  std::string boards;
  // Joins the keys as "a,b" so that the list fits in one bound parameter, which string_to_array
  // splits again. A key containing a comma would come apart there, and its rows would be taken for
  // those of a board that does not exist.
  for (const std::string& key : rules.boards) boards += (boards.empty() ? "" : ",") + key;
  const std::pair<const char*, std::string> board_steps[] = {
      {"period_key <> 'all' AND period_key < $1", rules.weeks_before},
      {"NOT (board_key = ANY(string_to_array($1, ',')))", boards},
  };
  // Week keys are compared as text, so they must be written in a form that sorts by time. Rows of
  // the period 'all' are exempt from the first step but not from the second. The trigger on
  // lb_entries lowers board_counts with each row removed, so the player counts follow without a
  // statement here.
  for (const auto& [where, value] : board_steps) {
    // An empty value skips its step. This matters most for the boards: with an empty list every
    // row would count as belonging to a board that does not exist, and the whole table would be
    // deleted.
    if (!value.empty() && !drain("lb_entries", where, value, &counts.board_rows)) return std::nullopt;
  }
  return counts;
}

}  // namespace pawvella::server
