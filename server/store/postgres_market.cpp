// PostgreSQL store: market works, libraries, pins, acquisitions and leaderboards.
#include "store/like_pattern.h"
#include "store/market_rules.h"
#include "store/postgres_store.h"

namespace pawvella::server {

using pg::Link;
using pg::Query;
using pg::Row;

namespace {

// The kept answer of a request sent again within kResentSeconds; none when it is new.
std::optional<std::string> resent_answer(Link& link, const std::string& account_id, const std::string& key,
                                         uint64_t now) {
  // A failed read also gives none. The callers run inside a transaction, where PostgreSQL refuses
  // further statements after an error, so the failure still shows at the next one.
  Query s(link, "SELECT kept FROM request_replies WHERE account_id = $1 AND request_key = $2 AND created_at >= $3");
  if (!s.text(account_id).text(key).number(resent_since(now)).row()) return std::nullopt;
  return s.column_text(0);
}

// Handed to listed_work_columns by the library and feed lists. octet_length counts bytes, where
// length would count characters.
constexpr const char* kCoverBytes = "octet_length(w.cover_url)";

// Runs a body in one read-only snapshot, so every statement of it sees the same moment.
template <typename Body>
bool in_snapshot(Link& link, Body&& body) {
  // At PostgreSQL's usual isolation level each statement has its own snapshot, so a total and the
  // rows read after it could disagree.
  if (!link.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")) return false;
  const bool done = body();
  // Nothing was written, so the outcome of COMMIT is not looked at and the body's answer stands.
  link.exec(done ? "COMMIT" : "ROLLBACK");
  return done;
}

bool keep_answer(Link& link, const std::string& account_id, const std::string& key, const std::string& kept,
                 uint64_t now) {
  // A key whose row is older than resent_answer accepts may come again; its row is then
  // overwritten instead of failing on the conflict. Running in the caller's transaction, the
  // answer is stored together with the changes it describes, or not at all.
  Query s(link,
          "INSERT INTO request_replies(account_id, request_key, kept, created_at) VALUES($1, $2, $3, $4) "
          "ON CONFLICT(account_id, request_key) DO UPDATE SET kept = excluded.kept, created_at = excluded.created_at");
  return s.text(account_id).text(key).text(kept).number(now).run();
}

}  // namespace

// Checks the stored row, writes the work and gives its author a library entry, all in one
// transaction. The body sets a precise refusal before it returns false; other failures leave
// kFailed.
PublishResult PostgresStore::publish_work(const Work& w, uint64_t now) {
  return with_link([&](Link& link) {
    PublishResult result = PublishResult::kFailed;
    const bool done = link.transaction([&] {
      // FOR UPDATE keeps an existing row locked until the transaction ends, so another publish of
      // the same id waits here and then compares with the version just stored.
      Query old(link, "SELECT kind, skin_version, created_at FROM works WHERE id = $1 FOR UPDATE");
      uint64_t created = now;
      if (old.text(w.id).row()) {
        // The comma sets the reason and then returns false, which rolls the transaction back.
        if (old.column_text(0) != w.kind) return result = PublishResult::kKindChanged, false;
        // The version must rise strictly: with 4 stored, 4 is refused and 5 passes.
        if (w.skin_version <= old.column_number(1)) return result = PublishResult::kNotRising, false;
        created = old.column_number(2);
      } else if (old.failed()) {
        // No row means a new work, but a failed read must not be taken for one.
        return false;
      }
      // On a conflict the kind, created_at and sales_count are left as stored, while published
      // goes back to 1, so publishing again also shows a work that set_work_published had hidden.
      Query put(link,
                "INSERT INTO works(id, slug, kind, name, description, species, author_id, price_stars, allow_remix, "
                "skin_version, cover_url, is_featured, created_at, published, envelope) "
                "VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, 1, $14) ON CONFLICT(id) DO UPDATE SET "
                "slug = excluded.slug, name = excluded.name, description = excluded.description, "
                "species = excluded.species, author_id = excluded.author_id, price_stars = excluded.price_stars, "
                "allow_remix = excluded.allow_remix, skin_version = excluded.skin_version, "
                "cover_url = excluded.cover_url, is_featured = excluded.is_featured, published = 1, "
                "envelope = excluded.envelope");
      // The order of these calls is the numbering: created is $13, the published flag is a literal
      // 1, and the envelope is therefore $14.
      put.text(w.id).text(w.slug).text(w.kind).text(w.name).text(w.description).text(w.species);
      put.optional_text(w.author_id).number(w.price_stars).number(w.allow_remix ? 1 : 0).number(w.skin_version);
      put.text(w.cover_url).number(w.is_featured ? 1 : 0).number(created).text(w.envelope);
      if (!put.run()) return false;
      if (w.author_id) {
        // An entry the author already holds is left alone, so publishing a new version does not
        // reset its pin, source or time.
        Query own(link,
                  "INSERT INTO library(account_id, work_id, kind, source, price_paid, pinned, acquired_at) "
                  "VALUES($1, $2, $3, 'authored', 0, 0, $4) ON CONFLICT(account_id, work_id) DO NOTHING");
        if (!own.text(*w.author_id).text(w.id).text(w.kind).number(now).run()) return false;
      }
      return true;
    });
    return done ? PublishResult::kStored : result;
  });
}

bool PostgresStore::set_work_published(const std::string& id, bool published) {
  return with_link([&](Link& link) {
    Query s(link, "UPDATE works SET published = $1 WHERE id = $2");
    // PostgreSQL counts a matched row even when the value stays the same, so true means the work
    // exists. An unknown id and a failed statement both give false.
    return s.number(published ? 1 : 0).text(id).run() && s.changes() > 0;
  });
}

std::optional<Work> PostgresStore::work(const std::string& id) {
  return with_link([&](Link& link) -> std::optional<Work> {
    Query s(link, std::string(kWorkColumns) + ", w.envelope " + kWorkFrom + "WHERE w.id = $1");
    // There is no test of published here, so a hidden work is found too. None stands for an
    // unknown id as well as for a failure.
    if (!s.text(id).row()) return std::nullopt;
    Work w = read_work(Row(s, 0));
    // The work's own columns take 0 to 17, so the first one appended is 18. Adding a column to
    // kWorkColumns moves this index and those in library_page.
    w.envelope = s.column_text(18);
    return w;
  });
}

bool PostgresStore::owns_work(const std::string& account_id, const std::string& work_id) {
  return with_link([&](Link& link) {
    // A failed query reads as not owned.
    Query s(link, "SELECT 1 FROM library WHERE account_id = $1 AND work_id = $2");
    return s.text(account_id).text(work_id).row();
  });
}

std::optional<LibraryPage> PostgresStore::library_page(const std::string& account_id, const LibraryQuery& q) {
  return with_link([&](Link& link) -> std::optional<LibraryPage> {
    LibraryPage page;
    const bool done = in_snapshot(link, [&] {
      // The size and revision are kept beside the library; its pins are few.
      Query state(link, "SELECT revision, entries FROM library_state WHERE account_id = $1");
      // An account without a state row is no error: the page keeps its initial revision and total,
      // and the failure test below tells the two apart.
      if (state.text(account_id).row()) {
        page.revision = state.column_number(0);
        page.total = state.column_number(1);
      }
      if (state.failed()) return false;
      // The cast to int matters: a boolean would arrive as t or f, which column_number reads as 0,
      // and keyboards would be counted as skins.
      Query pins(link,
                 "SELECT (kind = 'keyboard')::int, COUNT(*) FROM library WHERE account_id = $1 AND pinned = 1 "
                 "GROUP BY (kind = 'keyboard')::int");
      if (!pins.text(account_id).run()) return false;
      for (size_t r = 0; r < pins.rows(); ++r) {
        (pins.column_number(r, 0) != 0 ? page.keyboards_pinned : page.skins_pinned) = pins.column_number(r, 1);
      }
      // The three columns added after the work's own are read below as 18, 19 and 20. The LEFT
      // JOIN keeps works that have no author.
      std::string sql = listed_work_columns(kCoverBytes) + ", l.pinned, l.source, l.acquired_at FROM library l "
                        "JOIN works w ON w.id = l.work_id LEFT JOIN accounts a ON a.id = w.author_id "
                        "WHERE l.account_id = $1 ";
      // The row comparison follows the descending order below: after (1, 500, b) come (1, 500, a),
      // then pinned entries older than 500, then the unpinned ones.
      if (q.after) sql += "AND (l.pinned, l.acquired_at, l.work_id) < ($2, $3, $4) ";
      // The work id makes the order total, so entries of the same second or pin state are neither
      // skipped nor repeated between pages.
      sql += "ORDER BY l.pinned DESC, l.acquired_at DESC, l.work_id DESC ";
      // The cursor takes $2 to $4, which moves the limit to $5. A limit of 0 adds no LIMIT and
      // gives all remaining entries.
      if (q.limit > 0) sql += q.after ? "LIMIT $5" : "LIMIT $2";
      Query s(link, sql);
      s.text(account_id);
      if (q.after) s.number(q.after->pinned ? 1 : 0).number(q.after->acquired_at).text(q.after->work_id);
      // One entry more than asked shows whether another page follows: with a limit of 20, a 21st
      // row sets has_more and is dropped below.
      if (q.limit > 0) s.number(q.limit + 1);
      if (!s.run()) return false;
      for (size_t r = 0; r < s.rows(); ++r) {
        page.entries.push_back(LibraryEntry{read_work(Row(s, r)), s.column_number(r, 18) != 0, s.column_text(r, 19),
                                            s.column_number(r, 20)});
      }
      return true;
    });
    if (!done) return std::nullopt;
    if (q.limit > 0 && page.entries.size() > q.limit) {
      page.entries.pop_back();
      page.has_more = true;
    }
    return page;
  });
}

std::optional<std::map<std::string, bool>> PostgresStore::held_works(const std::string& account_id,
                                                                     const std::vector<std::string>& work_ids) {
  std::map<std::string, bool> held;
  // An empty map means that nothing is held; none is kept for a failed query.
  if (work_ids.empty()) return held;
  // Work ids hold no commas.
  std::string list;
  // The ids travel as one parameter, so the SQL text is the same for any number of them and one
  // prepared statement serves all.
  for (const std::string& id : work_ids) list += (list.empty() ? "" : ",") + id;
  return with_link([&](Link& link) -> std::optional<std::map<std::string, bool>> {
    Query s(link, "SELECT work_id, pinned FROM library WHERE account_id = $1 AND work_id = ANY(string_to_array($2, ','))");
    if (!s.text(account_id).text(list).run()) return std::nullopt;
    // Ids missing from the map are not held; for the others the value tells whether the entry is
    // pinned.
    for (size_t r = 0; r < s.rows(); ++r) held[s.column_text(r, 0)] = s.column_number(r, 1) != 0;
    return held;
  });
}

PinResult PostgresStore::set_pin(const std::string& account_id, const std::string& work_id, bool pinned,
                                 uint64_t skin_limit, uint64_t keyboard_limit) {
  return with_link([&](Link& link) {
    PinResult result = PinResult::kFailed;
    link.transaction([&] {
      // Pins of one account are counted and changed one at a time.
      if (!lock_account(link, account_id)) return false;
      Query row(link, "SELECT kind, pinned FROM library WHERE account_id = $1 AND work_id = $2");
      if (!row.text(account_id).text(work_id).row()) {
        // A failed lookup keeps kFailed, so it is not reported as a work the account does not own.
        if (!row.failed()) result = PinResult::kNotOwned;
        return false;
      }
      const std::string kind = row.column_text(0);
      // The limit is tested just when an unpinned entry becomes pinned. With a limit of 3 and
      // three pinned, pinning one of them again succeeds, a fourth gives kFull, and unpinning is
      // always let through.
      if (pinned && row.column_number(1) == 0) {
        Query count(link, "SELECT COUNT(*) FROM library WHERE account_id = $1 AND kind = $2 AND pinned = 1");
        if (!count.text(account_id).text(kind).row()) return false;
        // Skins and keyboards fill separate limits, and a limit of 0 refuses every new pin of that
        // kind.
        if (count.column_number(0) >= (kind == "keyboard" ? keyboard_limit : skin_limit)) {
          return result = PinResult::kFull, false;
        }
      }
      // An entry already in the wanted state is not written again, so zero changed rows still
      // count as success.
      Query set(link, "UPDATE library SET pinned = $1 WHERE account_id = $2 AND work_id = $3 AND pinned <> $1");
      if (!set.number(pinned ? 1 : 0).text(account_id).text(work_id).run()) return false;
      result = PinResult::kDone;
      return true;
    });
    return result;
  });
}

// Builds one WHERE clause for both the count and the works, then reads a page either by number or
// from a cursor. The two ways share the slice helper, and everything is read in one snapshot.
std::optional<FeedPage> PostgresStore::feed(const FeedQuery& q) {
  // Parameters are numbered in the order they are given: the pattern only when there is a search.
  const bool search = !q.q.empty();
  std::string where = "WHERE w.kind = $1 AND w.published = 1 ";
  if (q.sort == "free") where += "AND w.price_stars = 0 ";
  if (search) {
    // ILIKE, as SQLite's LIKE, ignores the case of ASCII letters.
    where += "AND (w.name ILIKE $2 ESCAPE '\\' OR w.description ILIKE $2 ESCAPE '\\' OR "
             "COALESCE(a.display_name, '') ILIKE $2 ESCAPE '\\') ";
  }
  // The author's name is needed to pick works only when the search may match it.
  const std::string from = search ? kWorkFrom : "FROM works w ";
  const std::string pattern = like_contains(q.q);
  return with_link([&](Link& link) -> std::optional<FeedPage> {
    FeedPage page;
    // One slice: the ids of a range of the sort's index, then their works with their authors.
    const auto slice = [&](const FeedPart* part, uint64_t limit, uint64_t offset) {
      int next = search ? 3 : 2;
      const auto dollar = [](int n) { return "$" + std::to_string(n); };
      // The part's condition takes its numbers first, and the limit and offset take the next two,
      // so this must be built before limits. Without a part they are $2 and $3, or $3 and $4 when
      // a search holds $2.
      const std::string extra = part ? "AND " + numbered(part->condition, next, dollar) + " " : "";
      const std::string limits = "LIMIT " + dollar(next) + " OFFSET " + dollar(next + 1);
      // The inner query picks the ids and applies the limit before the full columns are fetched.
      // The order is given again outside because a join does not promise to keep that of its
      // subquery.
      Query s(link, listed_work_columns(kCoverBytes) + "FROM (SELECT w.id " + from + where + extra + feed_order(q.sort) +
                        limits + ") p JOIN works w ON w.id = p.id LEFT JOIN accounts a ON a.id = w.author_id " +
                        feed_order(q.sort));
      s.text(q.kind);
      if (search) s.text(pattern);
      if (part) {
        // Values are given in the order of their numbers: the part's numbers, its id if it has
        // one, then limit and offset. A part is passed just when q.after is set, so reading its id
        // here holds.
        for (uint64_t n : part->numbers) s.number(n);
        if (part->with_id) s.text(q.after->id);
      }
      if (!s.number(limit).number(offset).run()) return false;
      for (size_t r = 0; r < s.rows(); ++r) page.works.push_back(read_work(Row(s, r)));
      return true;
    };
    const bool done = in_snapshot(link, [&] {
      // Without a search the size is kept beside the works.
      Query count(link, search ? std::string("SELECT COUNT(*) ") + from + where
                        : q.sort == "free" ? "SELECT COALESCE(SUM(works), 0) FROM feed_counts WHERE kind = $1 AND free = 1"
                                           : "SELECT COALESCE(SUM(works), 0) FROM feed_counts WHERE kind = $1");
      count.text(q.kind);
      if (search) count.text(pattern);
      // These aggregates give one row even when nothing matches, and COALESCE turns an empty sum
      // into 0, so no row here means a failure.
      if (!count.row()) return false;
      page.total = count.column_number(0);
      // One more than asked, to know whether a next page holds works.
      const uint64_t wanted = q.limit + 1;
      // Pages count from 1: page 3 with a limit of 20 skips 40 works, and the slice still asks for
      // 21.
      if (!q.after) return slice(nullptr, wanted, (q.page - 1) * q.limit);
      for (const FeedPart& part : feed_parts(q.sort, *q.after)) {
        if (page.works.size() >= wanted) break;
        // The parts are read in turn until the page is full. If 21 are wanted and the first part
        // gives 5, the second is asked for 16. The condition already starts past the cursor, so
        // the offset is 0.
        if (!slice(&part, wanted - page.works.size(), 0)) return false;
      }
      return true;
    });
    if (!done) return std::nullopt;
    if (page.works.size() > q.limit) {
      page.works.pop_back();
      page.has_more = true;
    }
    return page;
  });
}

// Decides and pays under the account's lock, in one transaction. Refusals such as kUnknown or
// kShort return true from the body, since they are answers and not failures; false rolls
// everything back and becomes kFailed.
AcquireOutcome PostgresStore::acquire(const std::string& account_id, const std::string& work_id,
                                      const std::string& request_key, uint64_t now, uint64_t keyboard_limit) {
  return with_link([&](Link& link) {
    AcquireOutcome out;
    const bool done = link.transaction([&] {
      // With the account's lock a push of the same account waits for the charge and then decides on it.
      if (!lock_account(link, account_id)) return false;
      if (auto kept = resent_answer(link, account_id, request_key, now)) {
        // A kept answer is replayed when it can be read and is of a kind that is kept; otherwise
        // the request is decided anew.
        if (auto replay = read_outcome(*kept); replay && keeps_outcome(*replay)) return out = *replay, true;
      }
      Query w(link, "SELECT kind, price_stars, author_id FROM works WHERE id = $1 AND published = 1");
      if (!w.text(work_id).row()) {
        if (w.failed()) return false;
        return out.status = AcquireOutcome::kUnknown, true;
      }
      const std::string kind = w.column_text(0);
      out.price = w.column_number(1);
      // A work without an author compares as unequal to any account id.
      const bool author = w.column_optional_text(2) == account_id;
      // GREATEST matters because column_number returns unsigned values: a difference of -5 would
      // read as 18446744073709551611 stars.
      Query bal(link, "SELECT GREATEST(lifetime_stars - spent_stars, 0) FROM progress WHERE account_id = $1");
      if (bal.text(account_id).row()) {
        out.balance = bal.column_number(0);
      } else if (bal.failed()) {
        return false;
      }
      Query owned(link, "SELECT 1 FROM library WHERE account_id = $1 AND work_id = $2");
      const bool has = owned.text(account_id).text(work_id).row();
      if (owned.failed()) return false;
      // Ownership is tested before the balance, so an owner with too few stars is not told kShort.
      // The author counts as an owner even without a library entry and is not charged.
      if (has || author) {
        out.status = AcquireOutcome::kAlreadyOwned;
      } else if (out.balance < out.price) {
        out.status = AcquireOutcome::kShort;
      } else {
        if (out.price > 0) {
          // The charge joins the spent total and moves the record's version, as a push does.
          Query charge(link,
                       "UPDATE progress SET spent_stars = spent_stars + $1, version = version + 1 "
                       "WHERE account_id = $2 AND lifetime_stars - spent_stars >= $1");
          // The WHERE clause tests the balance again as it charges: with 100 earned, 70 spent and
          // a price of 30 it passes and 100 are spent. If no row changes, the whole acquisition is
          // rolled back.
          if (!charge.number(out.price).text(account_id).run() || charge.changes() != 1) return false;
          out.balance -= out.price;
        }
        bool pin = false;
        if (kind == "keyboard") {
          Query count(link,
                      "SELECT COUNT(*) FROM library WHERE account_id = $1 AND kind = 'keyboard' AND pinned = 1");
          if (!count.text(account_id).row()) return false;
          // A new keyboard is pinned while there is room. A full set does not stop the
          // acquisition; the keyboard just stays unpinned.
          pin = count.column_number(0) < keyboard_limit;
        }
        // There is no conflict clause: an entry that exists after all fails the insert, and the
        // charge above is undone with it.
        Query add(link,
                  "INSERT INTO library(account_id, work_id, kind, source, price_paid, pinned, acquired_at) "
                  "VALUES($1, $2, $3, 'acquired', $4, $5, $6)");
        add.text(account_id).text(work_id).text(kind).number(out.price).number(pin ? 1 : 0).number(now);
        if (!add.run()) return false;
        // Works acquired for nothing do not raise sales_count.
        if (out.price > 0) {
          Query sale(link, "UPDATE works SET sales_count = sales_count + 1 WHERE id = $1");
          if (!sale.text(work_id).run()) return false;
        }
        out.status = AcquireOutcome::kAcquired;
        out.auto_pinned = pin;
      }
      // The answer is kept before the commit. If keeping it fails, the charge and the new entry go
      // too, so a resent request cannot find them without their answer.
      return !keeps_outcome(out) || keep_answer(link, account_id, request_key, keep_outcome(out), now);
    });
    // The body may have set kAcquired before COMMIT failed, so the status is overwritten here.
    if (!done) out.status = AcquireOutcome::kFailed;
    return out;
  });
}

// Writes the scores and the kept answer in one transaction. The kept answer matters most for the
// adding rule, where running a resent request again would count its points twice.
std::optional<uint64_t> PostgresStore::submit_scores(const std::string& account_id, const std::string& request_key,
                                                     uint64_t now, const std::vector<ScoreWrite>& writes) {
  return with_link([&](Link& link) -> std::optional<uint64_t> {
    std::optional<uint64_t> accepted;
    const bool done = link.transaction([&] {
      // A resent submit waits for the first one and then finds its kept answer.
      if (!lock_account(link, account_id)) return false;
      if (auto kept = resent_answer(link, account_id, request_key, now)) {
        if (auto n = read_count(*kept)) return accepted = *n, true;
      }
      // A stored row is replaced just by a higher score, or by a higher tiebreak at the same
      // score. A full tie changes nothing, so the earlier achieved_at keeps its rank. A new row
      // takes its hidden flag from the player's choice; an update leaves the flag alone.
      constexpr const char* kBest =
          "INSERT INTO lb_entries(board_key, period_key, account_id, score, tiebreak, meta, pet_species, "
          "title_label, achieved_at, hidden) VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9, "
          "COALESCE((SELECT opt_out FROM lb_privacy WHERE account_id = $3), 0)) "
          "ON CONFLICT(board_key, period_key, account_id) DO UPDATE SET "
          "score = excluded.score, tiebreak = excluded.tiebreak, meta = excluded.meta, "
          "pet_species = excluded.pet_species, title_label = excluded.title_label, achieved_at = excluded.achieved_at "
          "WHERE excluded.score > lb_entries.score OR "
          "(excluded.score = lb_entries.score AND excluded.tiebreak > lb_entries.tiebreak)";
      // Adds to the stored score, 100 and 25 giving 125, and stops at the cap. The tiebreak stays
      // that of the first insert.
      constexpr const char* kAdd =
          "INSERT INTO lb_entries(board_key, period_key, account_id, score, tiebreak, meta, pet_species, "
          "title_label, achieved_at, hidden) VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9, "
          "COALESCE((SELECT opt_out FROM lb_privacy WHERE account_id = $3), 0)) "
          "ON CONFLICT(board_key, period_key, account_id) DO UPDATE SET "
          "score = LEAST(lb_entries.score + excluded.score, 9007199254740991), meta = excluded.meta, "
          "pet_species = excluded.pet_species, title_label = excluded.title_label, achieved_at = excluded.achieved_at";
      const auto write = [&](const char* sql, const ScoreWrite& w, const std::string& period, uint64_t value,
                             uint64_t tiebreak) {
        Query s(link, sql);
        // The calls follow the order of $1 to $9, which both statements share, so either can be
        // passed in.
        s.text(w.board_key).text(period).text(account_id).number(value).number(tiebreak);
        return s.text(w.meta).text(w.pet_species).text(w.title_label).number(now).run();
      };
      for (const ScoreWrite& w : in_board_order(writes)) {
        // The all-time row keeps the best score whatever the weekly rule is.
        if (!write(kBest, w, "all", w.score, w.tiebreak)) return false;
        if (!w.weekly) continue;
        const bool add = w.weekly_rule == ScoreWrite::kAdd;
        // Adding nothing would still create a row or move achieved_at, so a zero is skipped. Under
        // the best rule a zero is written.
        if (add && w.weekly_value == 0) continue;
        if (!write(add ? kAdd : kBest, w, w.week_key, w.weekly_value, w.weekly_tiebreak)) return false;
      }
      // This counts the writes received, including those that did not beat a stored score.
      accepted = writes.size();
      return keep_answer(link, account_id, request_key, std::to_string(writes.size()), now);
    });
    // The count was set before COMMIT, so it is given out just when the transaction succeeded.
    return done ? accepted : std::nullopt;
  });
}

std::optional<BoardView> PostgresStore::board(const std::string& board_key, const std::string& period_key,
                                              uint64_t limit, const std::string& viewer_id) {
  // A board's shown rows, their count and a rank all come from the ranked index's range of the players
  // not hidden.
  constexpr const char* kShown = "FROM lb_entries e WHERE e.board_key = $1 AND e.period_key = $2 AND e.hidden = 0 ";
  // read_row takes these columns as 0 to 7 by position, so the viewer's extra columns start at 8.
  // The title is cut to 256 characters.
  constexpr const char* kRow =
      "SELECT e.account_id, a.display_name, a.short_uid, a.avatar_color, e.pet_species, substr(e.title_label, 1, 256), "
      "e.meta, e.score ";
  const auto read_row = [](const Query& s, size_t r) {
    return BoardRow{s.column_text(r, 0), s.column_text(r, 1), s.column_text(r, 2), s.column_text(r, 3),
                    s.column_text(r, 4), s.column_text(r, 5), s.column_text(r, 6), s.column_number(r, 7)};
  };
  return with_link([&](Link& link) -> std::optional<BoardView> {
    BoardView view;
    const bool done = in_snapshot(link, [&] {
      // The size of a board is kept beside its rows.
      Query count(link, "SELECT players FROM board_counts WHERE board_key = $1 AND period_key = $2");
      // A board without a count row keeps the view's initial total; the next line tells this from
      // a failed read.
      if (count.text(board_key).text(period_key).row()) view.total = count.column_number(0);
      if (count.failed()) return false;
      // The limit is applied before accounts are joined, and the order is repeated outside because
      // the join may change it.
      Query top(link, std::string(kRow) +
                          "FROM (SELECT * FROM lb_entries WHERE board_key = $1 AND period_key = $2 AND hidden = 0 "
                          "ORDER BY score DESC, tiebreak DESC, achieved_at, account_id LIMIT $3) e "
                          "JOIN accounts a ON a.id = e.account_id "
                          "ORDER BY e.score DESC, e.tiebreak DESC, e.achieved_at, e.account_id");
      if (!top.text(board_key).text(period_key).number(limit).run()) return false;
      for (size_t r = 0; r < top.rows(); ++r) view.top.push_back(read_row(top, r));
      if (viewer_id.empty()) return true;
      Query privacy(link, "SELECT opt_out FROM lb_privacy WHERE account_id = $1");
      // A player without a privacy row has not opted out.
      view.me_opt_out = privacy.text(viewer_id).row() && privacy.column_number(0) != 0;
      if (privacy.failed()) return false;
      Query mine(link, std::string(kRow) +
                           ", e.tiebreak, e.achieved_at, e.hidden FROM lb_entries e JOIN accounts a ON a.id = e.account_id "
                           "WHERE e.board_key = $1 AND e.period_key = $2 AND e.account_id = $3");
      // A viewer without an entry on this board is no error: the view is complete without a row of
      // their own.
      if (!mine.text(board_key).text(period_key).text(viewer_id).row()) return !mine.failed();
      // The viewer's row is read without the hidden test, so a hidden player still sees their own
      // score, but the next line leaves out the rank.
      view.me = read_row(mine, 0);
      if (view.me_opt_out || mine.column_number(10) != 0) return true;
      // Players ahead: higher scores, a range of the index; then the equal scores that rank first.
      Query ahead(link, std::string("SELECT (SELECT COUNT(*) ") + kShown + "AND e.score > $3) + (SELECT COUNT(*) " +
                            kShown +
                            "AND e.score = $3 AND (e.tiebreak > $4 OR (e.tiebreak = $4 AND (e.achieved_at < $5 OR "
                            "(e.achieved_at = $5 AND e.account_id < $6)))))");
      // The comparison must mirror the order of the top list: higher tiebreak, then earlier
      // achieved_at, then smaller account id. If one changes without the other, the rank and the
      // list disagree.
      ahead.text(board_key).text(period_key).number(view.me->score).number(mine.column_number(8));
      if (!ahead.number(mine.column_number(9)).text(viewer_id).row()) return false;
      // With four higher scores and two equal ones ahead the rank is 7; with nobody ahead it is 1.
      view.me_rank = ahead.column_number(0) + 1;
      return true;
    });
    if (!done) return std::nullopt;
    return view;
  });
}

bool PostgresStore::set_board_opt_out(const std::string& account_id, bool opt_out) {
  return with_link([&](Link& link) {
    return link.transaction([&] {
      // The choice is stored even when the player has no entries, because submit_scores reads it
      // for rows it inserts later.
      Query s(link,
              "INSERT INTO lb_privacy(account_id, opt_out) VALUES($1, $2) "
              "ON CONFLICT(account_id) DO UPDATE SET opt_out = excluded.opt_out");
      if (!s.text(account_id).number(opt_out ? 1 : 0).run()) return false;
      // The rows carry the choice, so the boards' index leaves hidden players out. One row at a time in the
      // boards' order, as submits change them, so neither waits for the other in a circle.
      Query rows(link,
                 "SELECT board_key, period_key FROM lb_entries WHERE account_id = $1 AND hidden <> $2 "
                 "ORDER BY board_key, period_key");
      // Just the rows whose flag differs are read, so making the same choice again updates no
      // entries. libpq holds the whole result in memory, which lets the loop run other statements
      // on the same connection.
      if (!rows.text(account_id).number(opt_out ? 1 : 0).run()) return false;
      for (size_t r = 0; r < rows.rows(); ++r) {
        // A Query keeps adding to its parameters, so each row needs a new one. The SQL text is the
        // same, so it is prepared once on the connection.
        Query set(link, "UPDATE lb_entries SET hidden = $1 WHERE board_key = $2 AND period_key = $3 AND account_id = $4");
        if (!set.number(opt_out ? 1 : 0).text(rows.column_text(r, 0)).text(rows.column_text(r, 1)).text(account_id).run()) {
          return false;
        }
      }
      return true;
    });
  });
}

}  // namespace pawvella::server
