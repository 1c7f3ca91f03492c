// SQLite store: market works, libraries, pins, acquisitions and leaderboards.
#include <algorithm>
#include <charconv>

#include "store/like_pattern.h"
#include "store/market_rules.h"
#include "store/sqlite_statement.h"
#include "store/sqlite_store.h"

#include <nlohmann/json.hpp>

namespace pawvella::server {

namespace {

// SQLite's length() counts characters in text; the cast to BLOB makes it count bytes.
constexpr const char* kCoverBytes = "length(CAST(w.cover_url AS BLOB))";

// A read transaction on a reader connection: the statements inside see one moment of the database.
class ReadTransaction {
 public:
  // A plain BEGIN takes no snapshot yet: the first SELECT fixes the moment that later ones share.
  // Callers must check ok(), since without the transaction each statement could see a different
  // state.
  explicit ReadTransaction(sqlite3* db) : db_(db), ok_(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK) {}
  // Commits only a transaction this object opened. Callers declare it after the reader lease and
  // before their statements, so the statements are gone by the time it ends, and the connection
  // goes back with no transaction open.
  ~ReadTransaction() {
    if (ok_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  }
  // A copy would send a second COMMIT for the same transaction.
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;
  [[nodiscard]] bool ok() const { return ok_; }

 private:
  sqlite3* db_;
  bool ok_;
};

}  // namespace


// Looks up the answer kept for an earlier request with the same key. It takes no lock itself:
// acquire and submit_scores call it on the write connection with mutex_ held, inside their
// transaction.
std::optional<std::string> SqliteStore::resent_answer(const std::string& account_id, const std::string& key,
                                                      uint64_t now) {
  // The age test is part of the query, so a row past the cutoff stops answering even while it
  // still waits to be pruned.
  Statement s(db_, "SELECT kept FROM request_replies WHERE account_id = ? AND request_key = ? AND created_at >= ?");
  s.text(1, account_id).text(2, key).number(3, resent_since(now));
  if (!s.row()) return std::nullopt;
  return s.column_text(0);
}

// Called inside the transaction that does the work, so the answer and its effects are stored
// together or not at all. The upsert matters when a key comes back after its answer expired: the
// old row may still be there and is overwritten with a fresh time.
bool SqliteStore::keep_answer(const std::string& account_id, const std::string& key, const std::string& kept,
                              uint64_t now) {
  Statement s(db_,
              "INSERT INTO request_replies(account_id, request_key, kept, created_at) VALUES(?, ?, ?, ?) "
              "ON CONFLICT(account_id, request_key) DO UPDATE SET kept = excluded.kept, created_at = excluded.created_at");
  return s.text(1, account_id).text(2, key).text(3, kept).number(4, now).run();
}

PublishResult SqliteStore::publish_work(const Work& w, uint64_t now) {
  // The write connection is shared by the writing methods, and mutex_ lets one of them use it at a
  // time; the page reads lease their own connections instead.
  std::lock_guard lock(mutex_);
  PublishResult result = PublishResult::kFailed;
  const bool done = in_transaction(db_, [&] {
    Statement old(db_, "SELECT kind, skin_version, created_at FROM works WHERE id = ?");
    old.text(1, w.id);
    uint64_t created = now;
    if (old.row()) {
      // The comma sets the captured result, then returns false to give up the transaction. A
      // work's kind cannot change once stored: library rows hold a copy of it, and pins are
      // counted by that copy.
      if (old.column_text(0) != w.kind) return result = PublishResult::kKindChanged, false;
      // The version must strictly rise: with 3 stored, 3 and 2 are refused and 4 goes on. Sending
      // the same version again is therefore not a silent success.
      if (w.skin_version <= old.column_number(1)) return result = PublishResult::kNotRising, false;
      created = old.column_number(2);
    } else if (old.failed()) {
      return false;
    }
    // The update list leaves out kind, created_at and sales_count, so a new version keeps its
    // place by date and its sales. It does set published to 1, so a work taken down earlier is
    // listed again by its next version.
    Statement put(db_,
                  "INSERT INTO works(id, slug, kind, name, description, species, author_id, price_stars, allow_remix, "
                  "skin_version, cover_url, is_featured, created_at, published, envelope) "
                  "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?) ON CONFLICT(id) DO UPDATE SET "
                  "slug = excluded.slug, name = excluded.name, description = excluded.description, "
                  "species = excluded.species, author_id = excluded.author_id, price_stars = excluded.price_stars, "
                  "allow_remix = excluded.allow_remix, skin_version = excluded.skin_version, "
                  "cover_url = excluded.cover_url, is_featured = excluded.is_featured, published = 1, "
                  "envelope = excluded.envelope");
    put.text(1, w.id).text(2, w.slug).text(3, w.kind).text(4, w.name).text(5, w.description).text(6, w.species);
    put.optional_text(7, w.author_id).number(8, w.price_stars).number(9, w.allow_remix ? 1 : 0);
    put.number(10, w.skin_version).text(11, w.cover_url).number(12, w.is_featured ? 1 : 0).number(13, created);
    if (!put.text(14, w.envelope).run()) return false;
    // An author holds their own work without buying it. DO NOTHING leaves an existing row as it
    // is, so publishing a new version does not reset the author's pin or the time of acquisition.
    if (w.author_id) {
      Statement own(db_,
                    "INSERT INTO library(account_id, work_id, kind, source, price_paid, pinned, acquired_at) "
                    "VALUES(?, ?, ?, 'authored', 0, 0, ?) ON CONFLICT(account_id, work_id) DO NOTHING");
      if (!own.text(1, *w.author_id).text(2, w.id).text(3, w.kind).number(4, now).run()) return false;
    }
    result = PublishResult::kStored;
    return true;
  });
  return done ? PublishResult::kStored : result;
}

bool SqliteStore::set_work_published(const std::string& id, bool published) {
  std::lock_guard lock(mutex_);
  Statement s(db_, "UPDATE works SET published = ? WHERE id = ?");
  // SQLite counts matched rows as changed even when the value stays the same, so repeating a call
  // still returns true and only an unknown id gives false. The count belongs to the connection's
  // latest write, hence the lock around both.
  return s.number(1, published ? 1 : 0).text(2, id).run() && sqlite3_changes(db_) > 0;
}

// Finds a work whether or not it is published; callers that must not show a withdrawn one have to
// check for themselves.
std::optional<Work> SqliteStore::work(const std::string& id) {
  const SqliteReaders::Lease reader(readers_);
  Statement s(reader.db(), (std::string(kWorkColumns) + ", w.envelope " + kWorkFrom + "WHERE w.id = ?").c_str());
  s.text(1, id);
  if (!s.row()) return std::nullopt;
  Work w = read_work(s);
  // The envelope comes after the shared columns 0 to 17. Adding a column to kWorkColumns moves
  // this index, and library_page counts on from 18 for its own columns as well.
  w.envelope = s.column_text(18);
  return w;
}

// Looks at the library alone. Authors pass too, because publish_work gives them a row.
bool SqliteStore::owns_work(const std::string& account_id, const std::string& work_id) {
  const SqliteReaders::Lease reader(readers_);
  Statement s(reader.db(), "SELECT 1 FROM library WHERE account_id = ? AND work_id = ?");
  return s.text(1, account_id).text(2, work_id).row();
}

std::optional<LibraryPage> SqliteStore::library_page(const std::string& account_id, const LibraryQuery& q) {
  const SqliteReaders::Lease reader(readers_);
  sqlite3* const db = reader.db();
  // One read transaction: the entries, the counts and the revision of one moment.
  const ReadTransaction moment(db);
  if (!moment.ok()) return std::nullopt;
  LibraryPage page;
  // The size and revision are kept beside the library; its pins are few.
  Statement state(db, "SELECT revision, entries FROM library_state WHERE account_id = ?");
  // An account with no state row keeps the page's defaults and is not an error. The total is that
  // of the whole library, not of the entries after the cursor.
  if (state.text(1, account_id).row()) {
    page.revision = state.column_number(0);
    page.total = state.column_number(1);
  }
  if (state.failed()) return std::nullopt;
  // Groups by the comparison, not by the kind, so at most two rows come back: 1 for keyboards and
  // 0 for everything else, which counts as skins. Two pinned keyboards and five other pins give
  // (1, 2) and (0, 5).
  Statement pins(db,
                 "SELECT kind = 'keyboard', COUNT(*) FROM library WHERE account_id = ? AND pinned = 1 "
                 "GROUP BY kind = 'keyboard'");
  pins.text(1, account_id);
  while (pins.row()) (pins.column_number(0) != 0 ? page.keyboards_pinned : page.skins_pinned) = pins.column_number(1);
  if (pins.failed()) return std::nullopt;
  // There is no test of published here, so a work stays in its owners' libraries after it is
  // withdrawn. The LEFT JOIN keeps works that have no author.
  std::string sql = listed_work_columns(kCoverBytes) + ", l.pinned, l.source, l.acquired_at FROM library l "
                    "JOIN works w ON w.id = l.work_id LEFT JOIN accounts a ON a.id = w.author_id WHERE l.account_id = ?1 ";
  // All three sort keys run downward, so one row comparison selects what follows the cursor. After
  // (1, 100, "m") come (1, 100, "k"), (1, 90, "z") and (0, 500, "a"). The keys must stay in the
  // same order as ORDER BY, or pages would skip or repeat entries.
  if (q.after) sql += "AND (l.pinned, l.acquired_at, l.work_id) < (?2, ?3, ?4) ";
  sql += "ORDER BY l.pinned DESC, l.acquired_at DESC, l.work_id DESC ";
  // A limit of 0 lists everything. The placeholders carry numbers, so the limit is still bound at
  // 5 when the cursor's 2 to 4 are absent.
  if (q.limit > 0) sql += "LIMIT ?5";
  Statement s(db, sql.c_str());
  s.text(1, account_id);
  if (q.after) s.number(2, q.after->pinned ? 1 : 0).number(3, q.after->acquired_at).text(4, q.after->work_id);
  if (q.limit > 0) s.number(5, q.limit + 1);
  while (s.row()) {
    page.entries.push_back(LibraryEntry{read_work(s), s.column_number(18) != 0, s.column_text(19), s.column_number(20)});
  }
  if (s.failed()) return std::nullopt;
  // The query asked for one entry too many; its arrival proves there is another page, and it is
  // dropped. With a limit of 20, 21 rows mean 20 shown and has_more set, while exactly 20 mean the
  // end.
  if (q.limit > 0 && page.entries.size() > q.limit) {
    page.entries.pop_back();
    page.has_more = true;
  }
  return page;
}

// Maps each held id to whether it is pinned. Ids the account does not hold are absent from the
// map, while nullopt means the read failed.
std::optional<std::map<std::string, bool>> SqliteStore::held_works(const std::string& account_id,
                                                                   const std::vector<std::string>& work_ids) {
  std::map<std::string, bool> held;
  if (work_ids.empty()) return held;
  const SqliteReaders::Lease reader(readers_);
  Statement s(reader.db(),
              "SELECT work_id, pinned FROM library WHERE account_id = ? AND work_id IN (SELECT value FROM json_each(?))");
  // The ids travel as one JSON array that json_each unpacks, so the statement text and its number
  // of parameters stay the same for a list of any length.
  s.text(1, account_id).text(2, nlohmann::json(work_ids).dump());
  while (s.row()) held[s.column_text(0)] = s.column_number(1) != 0;
  if (s.failed()) return std::nullopt;
  return held;
}

PinResult SqliteStore::set_pin(const std::string& account_id, const std::string& work_id, bool pinned,
                               uint64_t skin_limit, uint64_t keyboard_limit) {
  std::lock_guard lock(mutex_);
  PinResult result = PinResult::kFailed;
  const bool done = in_transaction(db_, [&] {
    Statement row(db_, "SELECT kind, pinned FROM library WHERE account_id = ? AND work_id = ?");
    if (!row.text(1, account_id).text(2, work_id).row()) {
      // A missing row and a failed read both end up here; only the first means the account does
      // not hold the work.
      if (!row.failed()) result = PinResult::kNotOwned;
      return false;
    }
    const std::string kind = row.column_text(0);
    // Only a change from unpinned to pinned needs a free slot. Unpinning, or pinning what is
    // already pinned, works even when the account is at or over its limit.
    if (pinned && row.column_number(1) == 0) {
      Statement count(db_, "SELECT COUNT(*) FROM library WHERE account_id = ? AND kind = ? AND pinned = 1");
      if (!count.text(1, account_id).text(2, kind).row()) return false;
      // With a limit of 3, two pins leave room for a third, and three give kFull. The count and
      // the update share a transaction, so no other pin can slip in between.
      if (count.column_number(0) >= (kind == "keyboard" ? keyboard_limit : skin_limit)) return result = PinResult::kFull, false;
    }
    // The last condition skips the write when the pin already has the wanted value; that still
    // counts as done.
    Statement set(db_, "UPDATE library SET pinned = ? WHERE account_id = ? AND work_id = ? AND pinned <> ?");
    if (!set.number(1, pinned ? 1 : 0).text(2, account_id).text(3, work_id).number(4, pinned ? 1 : 0).run()) return false;
    result = PinResult::kDone;
    return true;
  });
  // The result is set before the commit, so a commit that fails must turn kDone back into kFailed.
  // The refusals also return false but keep their own result.
  if (!done && result == PinResult::kDone) result = PinResult::kFailed;
  return result;
}

std::optional<FeedPage> SqliteStore::feed(const FeedQuery& q) {
  const SqliteReaders::Lease reader(readers_);
  sqlite3* const db = reader.db();
  const bool search = !q.q.empty();
  // Built once and used by both the search count and the slices, so the total and the works follow
  // the same filter. Parameter 1 is the kind and 2 the pattern throughout.
  std::string where = "WHERE w.kind = ?1 AND w.published = 1 ";
  if (q.sort == "free") where += "AND w.price_stars = 0 ";
  if (search) {
    where += "AND (w.name LIKE ?2 ESCAPE '\\' OR w.description LIKE ?2 ESCAPE '\\' OR "
             "COALESCE(a.display_name, '') LIKE ?2 ESCAPE '\\') ";
  }
  // The author's name is needed to pick works only when the search may match it.
  const std::string from = search ? kWorkFrom : "FROM works w ";
  const std::string pattern = like_contains(q.q);
  const ReadTransaction moment(db);
  if (!moment.ok()) return std::nullopt;
  FeedPage page;
  {
    // Without a search the size is kept beside the works.
    Statement count(db, search ? (std::string("SELECT COUNT(*) ") + from + where).c_str()
                               : q.sort == "free" ? "SELECT COALESCE(SUM(works), 0) FROM feed_counts WHERE kind = ?1 AND free = 1"
                                                  : "SELECT COALESCE(SUM(works), 0) FROM feed_counts WHERE kind = ?1");
    // Each form of the count yields exactly one row even when nothing matches, COALESCE turning
    // the empty sum into 0. No row therefore means a failed read, not an empty feed.
    count.text(1, q.kind);
    if (search) count.text(2, pattern);
    if (!count.row()) return std::nullopt;
    page.total = count.column_number(0);
  }
  // One slice: the ids of a range of the sort's index, then their works with their authors.
  const auto slice = [&](const FeedPart* part, uint64_t limit, uint64_t offset) {
    // Numbers 1 to 4 belong to the kind, pattern, limit and offset, so a part's own placeholders
    // begin at 5. The binding below starts at 5 too and puts the cursor's id after the numbers;
    // the two must stay in step.
    int next = 5;
    const std::string extra =
        part ? "AND " + numbered(part->condition, next, [](int n) { return "?" + std::to_string(n); }) + " " : "";
    // The inner query picks and limits bare ids, so the wide columns and the author are read only
    // for works on the page. The order is given again outside because a join does not promise to
    // keep that of its subquery.
    Statement s(db, (listed_work_columns(kCoverBytes) + "FROM (SELECT w.id " + from + where + extra +
                     feed_order(q.sort) + "LIMIT ?3 OFFSET ?4) p JOIN works w ON w.id = p.id " +
                     "LEFT JOIN accounts a ON a.id = w.author_id " + feed_order(q.sort))
                        .c_str());
    s.text(1, q.kind);
    if (search) s.text(2, pattern);
    s.number(3, limit).number(4, offset);
    if (part) {
      int at = 5;
      for (uint64_t n : part->numbers) s.number(at++, n);
      if (part->with_id) s.text(at, q.after->id);
    }
    while (s.row()) page.works.push_back(read_work(s));
    return !s.failed();
  };
  // One more than asked, to know whether a next page holds works.
  const uint64_t wanted = q.limit + 1;
  if (!q.after) {
    // Pages count from 1: page 3 with a limit of 20 skips 40 works.
    if (!slice(nullptr, wanted, (q.page - 1) * q.limit)) return std::nullopt;
  } else {
    // The parts are read in turn, each asked only for what is still lacking. With a limit of 20,
    // 21 are wanted; if the first part yields 8, the second is asked for 13. This relies on the
    // parts following one another in feed order without overlap.
    for (const FeedPart& part : feed_parts(q.sort, *q.after)) {
      if (page.works.size() >= wanted) break;
      if (!slice(&part, wanted - page.works.size(), 0)) return std::nullopt;
    }
  }
  if (page.works.size() > q.limit) {
    page.works.pop_back();
    page.has_more = true;
  }
  return page;
}

AcquireOutcome SqliteStore::acquire(const std::string& account_id, const std::string& work_id,
                                    const std::string& request_key, uint64_t now, uint64_t keyboard_limit) {
  std::lock_guard lock(mutex_);
  AcquireOutcome out;
  const bool done = in_transaction(db_, [&] {
    // Checked before anything is charged, so a request sent twice gets its first outcome back and
    // is not paid for twice. An answer that cannot be read, or is not of a kind that is kept, lets
    // the request run afresh.
    if (auto kept = resent_answer(account_id, request_key, now)) {
      if (auto replay = read_outcome(*kept); replay && keeps_outcome(*replay)) return out = *replay, true;
    }
    Statement w(db_, "SELECT kind, price_stars, author_id FROM works WHERE id = ? AND published = 1");
    if (!w.text(1, work_id).row()) {
      if (w.failed()) return false;
      // Returning true although nothing was written keeps this status; false would have it
      // replaced with kFailed at the end.
      return out.status = AcquireOutcome::kUnknown, true;
    }
    const std::string kind = w.column_text(0);
    out.price = w.column_number(1);
    // A work with no author gives an empty optional, which never equals an account id.
    const bool author = w.column_optional_text(2) == account_id;
    // With two arguments MAX is the larger of the two, so 50 earned and 80 spent read as 0 rather
    // than -30. An account without a progress row keeps the default balance, which is enough for a
    // free work.
    Statement bal(db_, "SELECT MAX(lifetime_stars - spent_stars, 0) FROM progress WHERE account_id = ?");
    if (bal.text(1, account_id).row()) {
      out.balance = bal.column_number(0);
    } else if (bal.failed()) {
      return false;
    }
    Statement owned(db_, "SELECT 1 FROM library WHERE account_id = ? AND work_id = ?");
    const bool has = owned.text(1, account_id).text(2, work_id).row();
    if (owned.failed()) return false;
    // Neither an owner nor the author is charged. This comes before the balance check, so someone
    // who holds the work is told so even when they could not afford it.
    if (has || author) {
      out.status = AcquireOutcome::kAlreadyOwned;
    } else if (out.balance < out.price) {
      out.status = AcquireOutcome::kShort;
    } else {
      if (out.price > 0) {
        // The charge joins the spent total and moves the record's version, so a push deciding meanwhile
        // decides again on the new balance.
        Statement charge(db_,
                         "UPDATE progress SET spent_stars = spent_stars + ?, version = version + 1 "
                         "WHERE account_id = ? AND lifetime_stars - spent_stars >= ?");
        // The update repeats the balance test and must change exactly one row; otherwise the whole
        // acquisition is abandoned and no work is handed over unpaid.
        if (!charge.number(1, out.price).text(2, account_id).number(3, out.price).run() || sqlite3_changes(db_) != 1) {
          return false;
        }
        out.balance -= out.price;
      }
      bool pin = false;
      // A new keyboard is pinned by itself while there is room: with a limit of 2, one pinned
      // keyboard leaves a slot and two do not. Other kinds start unpinned.
      if (kind == "keyboard") {
        Statement count(db_, "SELECT COUNT(*) FROM library WHERE account_id = ? AND kind = 'keyboard' AND pinned = 1");
        if (!count.text(1, account_id).row()) return false;
        pin = count.column_number(0) < keyboard_limit;
      }
      Statement add(db_,
                    "INSERT INTO library(account_id, work_id, kind, source, price_paid, pinned, acquired_at) "
                    "VALUES(?, ?, ?, 'acquired', ?, ?, ?)");
      add.text(1, account_id).text(2, work_id).text(3, kind).number(4, out.price).number(5, pin ? 1 : 0);
      if (!add.number(6, now).run()) return false;
      Statement sale(db_, "UPDATE works SET sales_count = sales_count + 1 WHERE id = ?");
      // Free acquisitions are not counted as sales, so they do not lift a work in the orders that
      // weigh sales_count.
      if (out.price > 0 && !sale.text(1, work_id).run()) return false;
      out.status = AcquireOutcome::kAcquired;
      out.auto_pinned = pin;
    }
    // The answer is part of the same transaction. If it cannot be stored, the charge and the
    // library row go as well, since a retry would otherwise find no kept outcome.
    return !keeps_outcome(out) || keep_answer(account_id, request_key, keep_outcome(out), now);
  });
  if (!done) out.status = AcquireOutcome::kFailed;
  return out;
}

std::optional<uint64_t> SqliteStore::submit_scores(const std::string& account_id, const std::string& request_key,
                                                   uint64_t now, const std::vector<ScoreWrite>& writes) {
  std::lock_guard lock(mutex_);
  std::optional<uint64_t> accepted;
  const bool done = in_transaction(db_, [&] {
    if (auto kept = resent_answer(account_id, request_key, now)) {
      // A replay returns the first count without touching the boards. This matters most for added
      // weekly values, which a second run would count twice.
      if (auto n = read_count(*kept)) return accepted = *n, true;
    }
    // A new row carries the player's choice to hide; rows already there keep theirs (a change sets them all).
    constexpr const char* kBest =
        "INSERT INTO lb_entries(board_key, period_key, account_id, score, tiebreak, meta, pet_species, title_label, "
        "achieved_at, hidden) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
        "COALESCE((SELECT opt_out FROM lb_privacy WHERE account_id = ?3), 0)) "
        "ON CONFLICT(board_key, period_key, account_id) DO UPDATE SET "
        "score = excluded.score, tiebreak = excluded.tiebreak, meta = excluded.meta, "
        "pet_species = excluded.pet_species, title_label = excluded.title_label, achieved_at = excluded.achieved_at "
        "WHERE excluded.score > lb_entries.score OR "
        "(excluded.score = lb_entries.score AND excluded.tiebreak > lb_entries.tiebreak)";
    // Adds to the stored score instead of competing with it: 40 and then 15 make 55, and the sum
    // stops at the cap. The stored tiebreak stays as first inserted, while the details and the
    // time come from the latest write.
    constexpr const char* kAdd =
        "INSERT INTO lb_entries(board_key, period_key, account_id, score, tiebreak, meta, pet_species, title_label, "
        "achieved_at, hidden) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
        "COALESCE((SELECT opt_out FROM lb_privacy WHERE account_id = ?3), 0)) "
        "ON CONFLICT(board_key, period_key, account_id) DO UPDATE SET "
        "score = MIN(lb_entries.score + excluded.score, 9007199254740991), meta = excluded.meta, "
        "pet_species = excluded.pet_species, title_label = excluded.title_label, achieved_at = excluded.achieved_at";
    const auto write = [&](const char* sql, const ScoreWrite& w, const std::string& period, uint64_t value,
                           uint64_t tiebreak) {
      Statement s(db_, sql);
      s.text(1, w.board_key).text(2, period).text(3, account_id).number(4, value).number(5, tiebreak);
      return s.text(6, w.meta).text(7, w.pet_species).text(8, w.title_label).number(9, now).run();
    };
    for (const ScoreWrite& w : in_board_order(writes)) {
      // The all-time row changes only for a better result. Against a stored 100 with tiebreak 5,
      // 100 with 7 replaces it, while 100 with 5, or 90, leaves the row and its earlier time
      // alone. Leaving it is not a failure.
      if (!write(kBest, w, "all", w.score, w.tiebreak)) return false;
      if (!w.weekly) continue;
      const bool add = w.weekly_rule == ScoreWrite::kAdd;
      // Adding 0 would leave the score alone but still renew the details and the time, or create a
      // row with no points, so it is skipped. The best-score rule does write a 0.
      if (add && w.weekly_value == 0) continue;
      if (!write(add ? kAdd : kBest, w, w.week_key, w.weekly_value, w.weekly_tiebreak)) return false;
    }
    // Counts the writes handled, including those that did not beat a stored score.
    accepted = writes.size();
    return keep_answer(account_id, request_key, std::to_string(writes.size()), now);
  });
  return done ? accepted : std::nullopt;
}

std::optional<BoardView> SqliteStore::board(const std::string& board_key, const std::string& period_key,
                                            uint64_t limit, const std::string& viewer_id) {
  const SqliteReaders::Lease reader(readers_);
  sqlite3* const db = reader.db();
  const ReadTransaction moment(db);
  if (!moment.ok()) return std::nullopt;
  // A board's shown rows, their count and a rank all come from the ranked index's range of the players
  // not hidden.
  constexpr const char* kShown = "FROM lb_entries e WHERE e.board_key = ?1 AND e.period_key = ?2 AND e.hidden = 0 ";
  BoardView view;
  {
    // The size of a board is kept beside its rows.
    Statement count(db, "SELECT players FROM board_counts WHERE board_key = ? AND period_key = ?");
    // A board without a count row keeps the default total and is not an error.
    if (count.text(1, board_key).text(2, period_key).row()) view.total = count.column_number(0);
    if (count.failed()) return std::nullopt;
  }
  constexpr const char* kRow =
      "SELECT e.account_id, a.display_name, a.short_uid, a.avatar_color, e.pet_species, substr(e.title_label, 1, 256), "
      "e.meta, e.score ";
  // Reads columns 0 to 7 of kRow, for the top list and the viewer alike; the viewer's extra
  // columns therefore start at 8.
  const auto read_row = [](const Statement& s) {
    return BoardRow{s.column_text(0), s.column_text(1), s.column_text(2), s.column_text(3),
                    s.column_text(4), s.column_text(5), s.column_text(6), s.column_number(7)};
  };
  // The limit applies inside, on the index order, before accounts are joined; the outer sort
  // restores that order after the join. Equal scores go by higher tiebreak, then the earlier time,
  // then the lower account id, so no two rows tie.
  Statement top(db, (std::string(kRow) +
                     "FROM (SELECT * FROM lb_entries WHERE board_key = ?1 AND period_key = ?2 AND hidden = 0 "
                     "ORDER BY score DESC, tiebreak DESC, achieved_at, account_id LIMIT ?3) e "
                     "JOIN accounts a ON a.id = e.account_id "
                     "ORDER BY e.score DESC, e.tiebreak DESC, e.achieved_at, e.account_id")
                        .c_str());
  top.text(1, board_key).text(2, period_key).number(3, limit);
  while (top.row()) view.top.push_back(read_row(top));
  if (top.failed()) return std::nullopt;
  if (viewer_id.empty()) return view;
  Statement mine(db, (std::string(kRow) + ", e.tiebreak, e.achieved_at, e.hidden FROM lb_entries e JOIN accounts a ON "
                                          "a.id = e.account_id WHERE e.board_key = ? AND e.period_key = ? AND "
                                          "e.account_id = ?")
                         .c_str());
  Statement privacy(db, "SELECT opt_out FROM lb_privacy WHERE account_id = ?");
  // No privacy row means the player has not chosen to hide.
  view.me_opt_out = privacy.text(1, viewer_id).row() && privacy.column_number(0) != 0;
  if (privacy.failed()) return std::nullopt;
  if (!mine.text(1, board_key).text(2, period_key).text(3, viewer_id).row()) {
    // A viewer with no score here still gets the board, without a row of their own.
    return mine.failed() ? std::nullopt : std::optional(view);
  }
  view.me = read_row(mine);
  // A hidden viewer sees their own row but gets no rank, because ranks count shown players only.
  if (view.me_opt_out || mine.column_number(10) != 0) return view;
  // Players ahead: higher scores, a range of the index; then the equal scores that rank first.
  Statement ahead(db, (std::string("SELECT (SELECT COUNT(*) ") + kShown + "AND e.score > ?3) + (SELECT COUNT(*) " +
                       kShown +
                       "AND e.score = ?3 AND (e.tiebreak > ?4 OR (e.tiebreak = ?4 AND (e.achieved_at < ?5 OR "
                       "(e.achieved_at = ?5 AND e.account_id < ?6)))))")
                          .c_str());
  // The comparison must mirror the top list's order, or a rank would disagree with the position
  // shown. For a viewer at 500 with tiebreak 3, three players above 500 and one at 500 with
  // tiebreak 4 make four ahead, so rank 5.
  ahead.text(1, board_key).text(2, period_key).number(3, view.me->score).number(4, mine.column_number(8));
  if (!ahead.number(5, mine.column_number(9)).text(6, viewer_id).row()) return std::nullopt;
  view.me_rank = ahead.column_number(0) + 1;
  return view;
}

// Stores the choice and applies it to the player's rows on every board and period in one
// transaction. submit_scores copies the stored choice into new rows, so old and new rows agree.
bool SqliteStore::set_board_opt_out(const std::string& account_id, bool opt_out) {
  std::lock_guard lock(mutex_);
  return in_transaction(db_, [&] {
    Statement s(db_,
                "INSERT INTO lb_privacy(account_id, opt_out) VALUES(?, ?) "
                "ON CONFLICT(account_id) DO UPDATE SET opt_out = excluded.opt_out");
    if (!s.text(1, account_id).number(2, opt_out ? 1 : 0).run()) return false;
    // The rows carry the choice, so the boards' index leaves hidden players out.
    Statement rows(db_, "UPDATE lb_entries SET hidden = ? WHERE account_id = ? AND hidden <> ?");
    // Rows that already have the value are left alone, and a player with no rows is still a
    // success.
    return rows.number(1, opt_out ? 1 : 0).text(2, account_id).number(3, opt_out ? 1 : 0).run();
  });
}

}  // namespace pawvella::server
