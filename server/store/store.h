// The server's storage interface: accounts, codes, sessions, progress, preference backups and skin
// backups. SQLite (store/sqlite_store.h) and PostgreSQL (store/postgres_store.h) implement it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pawvella::server {

struct Account {
  std::string id;
  std::string short_uid;
  std::string email;
  std::string display_name;
  std::string avatar_color;
  std::optional<std::string> password_hash;
  uint64_t created_at = 0;
};

struct EmailCode {
  int64_t id = 0;
  std::string email;
  std::string code_hash;  // keyed hash, never the code
  uint64_t expires_at = 0;
  uint64_t sent_at = 0;
  uint32_t attempts = 0;
  std::optional<uint64_t> used_at;
  std::string used_by_device;
};

struct Session {
  std::string session_id;
  std::string account_id;
  std::string token_hash;  // SHA-256 of the bearer token, never the token
  std::string client_type;
  std::string device_label;
  std::string device_hash;
  std::string auth_method;  // "code" or "password"
  uint64_t created_at = 0;
  uint64_t last_seen_at = 0;
  uint64_t otp_verified_at = 0;
};

// The counts the account summary shows of the stored records, kept beside them so that showing them
// reads no record.
struct CloudCounts {
  uint64_t unlocked = 0;
  uint64_t fishing_discovered = 0;
  uint64_t fishing_workshop = 0;
  uint64_t restaurant_cleared = 0;
  uint64_t rhythm_cleared = 0;
  bool operator==(const CloudCounts&) const = default;
};

// What the account's devices may still add together, and when that was worked out (seconds); `known`
// is false until the first push that earned.
struct EarningCredit {
  bool known = false;
  uint64_t stars = 0;
  uint64_t keys = 0;
  uint64_t at = 0;
};

struct Progress {
  uint64_t revision = 0;
  uint64_t lifetime_stars = 0;
  // May pass lifetime_stars: stars spent on a device before it heard of a purchase are owed.
  uint64_t spent_stars = 0;
  uint64_t keystrokes = 0;
  std::string shop_json;  // empty when the account never pushed
  std::string fishing_json;
  std::string restaurant_json;
  std::string rhythm_json;
  uint64_t updated_at = 0;
  std::optional<CloudCounts> counts{};  // none for a record stored before they were kept
  EarningCredit credit{};
};

// One device's own totals at its last push.
struct DeviceTotals {
  bool known = false;
  uint64_t abs_lifetime = 0;
  uint64_t abs_spent = 0;
  uint64_t abs_keys = 0;
};

struct PrefBackup {
  std::optional<std::string> cosmetics_json;
  uint64_t cosmetics_updated_at = 0;
  std::optional<std::string> settings_json;
  uint64_t settings_updated_at = 0;
};

struct SkinBackup {
  std::string skin_id;
  std::string source;
  std::string package;  // the package file's bytes
  std::string package_sha256;
  uint32_t skin_version = 0;
  uint64_t updated_at = 0;
};

struct SkinTombstone {
  std::string skin_id;
  uint64_t deleted_at = 0;
};

// Bytes of the stored records, and of the preference backups: what reading them costs.
[[nodiscard]] inline uint64_t progress_bytes(const Progress& p) {
  return p.shop_json.size() + p.fishing_json.size() + p.restaurant_json.size() + p.rhythm_json.size();
}
[[nodiscard]] inline uint64_t backup_bytes(const PrefBackup& b) {
  return (b.cosmetics_json ? b.cosmetics_json->size() : 0) + (b.settings_json ? b.settings_json->size() : 0);
}

// What the account summary needs of a sync record, read without its records.
struct SyncSummary {
  uint64_t lifetime_stars = 0;
  uint64_t spent_stars = 0;
  uint64_t keystrokes = 0;
  std::optional<CloudCounts> counts;
  bool has_cosmetics = false;
  uint64_t cosmetics_updated_at = 0;
  bool has_settings = false;
  uint64_t settings_updated_at = 0;
  uint64_t record_bytes = 0;  // of the stored records
  uint64_t backup_bytes = 0;  // of the preference backups
};

// The whole sync record of one account with the totals of one device.
struct SyncRecord {
  Progress progress;
  DeviceTotals device;
  PrefBackup prefs;
  uint64_t version = 0;  // changes with every stored push; the store's own
};

// What a push decides: the record to store (none keeps it) and a short text kept under the nonce, from
// which a retry's reply is built again.
struct SyncWrite {
  std::optional<SyncRecord> record;
  std::string kept;
  bool remember_nonce = true;
};

// What a push ended with: the record as stored, and the kept text. `replayed` when the nonce was known
// and nothing was decided.
struct SyncOutcome {
  SyncRecord record;
  std::string kept;
  bool replayed = false;
};

// Rows older than these times (seconds) are removed.
struct PruneRules {
  uint64_t now = 0;               // codes expired and rate-limit windows ended by then
  uint64_t replies_before = 0;    // kept push replies
  uint64_t tombstones_before = 0;  // skin deletions
  uint64_t sessions_before = 0;   // sessions last seen before this; 0 keeps every session
  uint64_t requests_before = 0;   // kept market and leaderboard answers
  std::string weeks_before{};     // weekly board rows of an earlier week key; empty keeps every week
  std::vector<std::string> boards{};  // rows of any other board go; empty keeps every board
  uint64_t batch = 1000;          // rows deleted per statement, so no pass holds the store for long
};
struct PruneCounts {
  uint64_t codes = 0;
  uint64_t rate_limits = 0;
  uint64_t replies = 0;
  uint64_t tombstones = 0;
  uint64_t sessions = 0;
  uint64_t requests = 0;
  uint64_t board_rows = 0;
};

// A market work: a skin or a keyboard published by the operator.
struct Work {
  std::string id;
  std::string slug;
  std::string kind;  // "skin" or "keyboard"
  std::string name;
  std::string description;
  std::string species;
  std::optional<std::string> author_id;
  uint64_t price_stars = 0;
  bool allow_remix = false;
  uint32_t skin_version = 0;
  std::string cover_url;
  bool is_featured = false;
  uint64_t likes_count = 0;
  uint64_t sales_count = 0;
  uint64_t created_at = 0;
  bool published = true;
  std::string envelope;  // the current package's envelope, JSON text
  // Filled on reads from the author's account.
  std::string author_short_uid;
  std::string author_name;
};

struct LibraryEntry {
  Work work;  // without its envelope
  bool pinned = false;
  std::string source;  // "acquired" or "authored"
  uint64_t acquired_at = 0;
};

// A work's place in the "hot" order.
[[nodiscard]] inline uint64_t hot_score(const Work& w) { return w.sales_count * 2 + w.likes_count; }

// Where a feed page starts: after this work in the sort's order (every sort orders by some of these keys,
// all from high to low, the id last).
struct FeedCursor {
  bool featured = false;
  uint64_t hot = 0;
  uint64_t created_at = 0;
  std::string id;
};
struct FeedQuery {
  std::string kind = "keyboard";
  std::string sort = "hot";  // hot, featured, latest or free
  std::string q;             // searched literally in name, description and author name
  uint64_t page = 1;         // counted from 1; unused when `after` is given
  uint64_t limit = 24;
  std::optional<FeedCursor> after{};
};
struct FeedPage {
  std::vector<Work> works;  // without their envelopes; listed texts cut to their publish limits
  uint64_t total = 0;
  bool has_more = false;  // a next page holds works
};

// Where a library page starts: after this entry (pinned first, then the newest acquisition, then the id
// from high to low).
struct LibraryCursor {
  bool pinned = false;
  uint64_t acquired_at = 0;
  std::string work_id;
};
struct LibraryQuery {
  uint64_t limit = 0;  // 0: the whole library
  std::optional<LibraryCursor> after{};
};
struct LibraryPage {
  std::vector<LibraryEntry> entries;
  uint64_t total = 0;  // entries of the whole library
  uint64_t skins_pinned = 0;
  uint64_t keyboards_pinned = 0;
  uint64_t revision = 0;  // changes with every change of the library; read with the entries
  bool has_more = false;
};

enum class PublishResult { kStored, kNotRising, kKindChanged, kFailed };
enum class PinResult { kDone, kNotOwned, kFull, kFailed };

struct AcquireOutcome {
  enum Status { kAcquired, kAlreadyOwned, kShort, kUnknown, kFailed } status = kFailed;
  uint64_t price = 0;
  uint64_t balance = 0;
  bool auto_pinned = false;
};

// One score of a submit, already checked: how the all-time row and, when weekly, the week's row change.
struct ScoreWrite {
  enum Rule { kBest, kAdd };
  std::string board_key;
  uint64_t score = 0;
  uint64_t tiebreak = 0;  // a higher one ranks first among equal scores
  bool weekly = false;
  std::string week_key;
  Rule weekly_rule = kBest;
  uint64_t weekly_value = 0;
  uint64_t weekly_tiebreak = 0;
  std::string meta;  // JSON text
  std::string pet_species;
  std::string title_label;
};

struct BoardRow {
  std::string account_id;
  std::string display_name;  // empty when the player never chose one
  std::string short_uid;
  std::string avatar_color;
  std::string pet_species;
  std::string title_label;
  std::string meta;
  uint64_t score = 0;
};
struct BoardView {
  uint64_t total = 0;           // players not hidden
  std::vector<BoardRow> top;    // best first, hidden players left out
  std::optional<BoardRow> me;   // the viewer's row, hidden or not
  std::optional<uint64_t> me_rank;  // none when hidden or not on the board
  bool me_opt_out = false;
};

// A retried request: the same account sent the same body within this many seconds.
inline constexpr uint64_t kResentSeconds = 10;

// A guess at a sign-in code: accepted (claimed now, or again by the device that claimed it: a resent
// request), refused (wrong, expired, used or out of attempts) or not checked.
enum class CodeCheck { kAccepted, kResent, kRefused, kFailed };

// How many wrong guesses a code takes: from each client address, and from all of them together.
struct GuessLimits {
  uint32_t per_address = 0;
  uint32_t in_all = 0;
};

class Store {
 public:
  virtual ~Store() = default;

  // Accounts. create_account fails (false) when the e-mail or short id is taken.
  [[nodiscard]] virtual std::optional<Account> account_by_email(const std::string& email) = 0;
  [[nodiscard]] virtual std::optional<Account> account_by_id(const std::string& id) = 0;
  [[nodiscard]] virtual bool create_account(const Account& account) = 0;
  [[nodiscard]] virtual bool update_profile(const std::string& id, const std::string& display_name,
                                            const std::string& avatar_color) = 0;
  [[nodiscard]] virtual bool set_password_hash(const std::string& id, const std::string& hash) = 0;

  // Sign-in codes: the newest code of an address, and its changes.
  [[nodiscard]] virtual std::optional<EmailCode> latest_code(const std::string& email) = 0;
  // The new code's id; none on a storage failure.
  [[nodiscard]] virtual std::optional<int64_t> insert_code(const EmailCode& code) = 0;
  // Checks a guess from a client address against the e-mail's newest code and counts a miss in the same
  // transaction, so parallel guesses cannot pass the limits; the misses of one address do not end the code
  // for the others until all of them together reach `limits.in_all`. A right guess claims an unused live
  // code for the device; a code the same device claimed at most `redeem_again` seconds ago is kResent.
  [[nodiscard]] virtual CodeCheck redeem_code(const std::string& email, const std::string& code_hash, uint64_t now,
                                              const std::string& device_hash, const std::string& address,
                                              GuessLimits limits, uint64_t redeem_again) = 0;
  [[nodiscard]] virtual bool delete_code(int64_t id) = 0;

  // Counts one hit in the fixed window of the key; false when the hit is above the limit.
  [[nodiscard]] virtual bool rate_hit(const std::string& key, uint64_t now, uint64_t window, uint64_t limit) = 0;

  [[nodiscard]] virtual bool is_known_device(const std::string& account_id, const std::string& device_hash) = 0;
  [[nodiscard]] virtual bool add_known_device(const std::string& account_id, const std::string& device_hash,
                                              const std::string& label, uint64_t now) = 0;

  // Sessions. insert_session replaces the account's earlier session of the same client type and device,
  // then revokes the least recently seen ones above the limit of that client type.
  [[nodiscard]] virtual bool insert_session(const Session& session, uint64_t client_limit) = 0;
  [[nodiscard]] virtual std::optional<Session> session_by_token_hash(const std::string& token_hash) = 0;
  [[nodiscard]] virtual bool touch_session(const std::string& session_id, uint64_t now) = 0;
  [[nodiscard]] virtual std::vector<Session> account_sessions(const std::string& account_id) = 0;
  // Deletes one session of the account and forgets its device; false when the account has no such session.
  [[nodiscard]] virtual bool revoke_session(const std::string& account_id, const std::string& session_id) = 0;
  // Deletes every other session of the account and forgets their devices.
  [[nodiscard]] virtual bool revoke_other_sessions(const std::string& account_id, const std::string& keep_id) = 0;
  [[nodiscard]] virtual bool delete_session(const std::string& session_id) = 0;

  // Runs a push. `decide` works on a copy of the stored record; its record is stored, with the nonce, only
  // when no other push or charge wrote the account meanwhile (SQLite decides outside its lock and runs it
  // again on the newer record; PostgreSQL decides holding the account's row lock, which only that account's
  // changes wait for). A nonce already stored for the account answers the record as it stands and the kept text,
  // without calling `decide`. None on a storage failure.
  [[nodiscard]] virtual std::optional<SyncOutcome> sync_transaction(
      const std::string& account_id, const std::string& device_hash, const std::string& nonce, uint64_t now,
      const std::function<SyncWrite(const SyncRecord&)>& decide) = 0;
  [[nodiscard]] virtual std::optional<SyncRecord> sync_record(const std::string& account_id) = 0;
  // The summary's part of the record; none on a storage failure.
  [[nodiscard]] virtual std::optional<SyncSummary> sync_summary(const std::string& account_id) = 0;
  // The preference backups alone (none backed up: empty); none on a storage failure.
  [[nodiscard]] virtual std::optional<PrefBackup> pref_backup(const std::string& account_id) = 0;

  // Skin backups of one account.
  [[nodiscard]] virtual std::vector<SkinBackup> skin_manifest(const std::string& account_id) = 0;
  [[nodiscard]] virtual std::vector<SkinTombstone> skin_tombstones(const std::string& account_id) = 0;
  [[nodiscard]] virtual std::optional<SkinBackup> skin(const std::string& account_id, const std::string& skin_id) = 0;
  struct SkinQuota {
    uint64_t max_skins = 0;
    uint64_t max_bytes = 0;
  };
  enum class PutSkinResult { kStored, kOverQuota, kFailed };
  [[nodiscard]] virtual PutSkinResult put_skin(const std::string& account_id, const SkinBackup& skin,
                                               const SkinQuota& quota) = 0;
  // Deletes a backup and records its deletion; an id without a backup leaves nothing behind.
  [[nodiscard]] virtual bool delete_skin(const std::string& account_id, const std::string& skin_id, uint64_t now) = 0;

  // Removes expired codes, ended rate-limit windows, old kept replies, old skin deletions, idle sessions,
  // old kept market and leaderboard answers, and the rows of past weeks' and of unknown boards, in batches.
  [[nodiscard]] virtual std::optional<PruneCounts> prune(const PruneRules& rules) = 0;

  // Market works. publish_work stores a new version (above the stored one) and shows the work; the
  // author, when set, gets it in the library.
  [[nodiscard]] virtual PublishResult publish_work(const Work& work, uint64_t now) = 0;
  // Hides or shows a work; false when there is no such work.
  [[nodiscard]] virtual bool set_work_published(const std::string& id, bool published) = 0;
  [[nodiscard]] virtual std::optional<Work> work(const std::string& id) = 0;
  [[nodiscard]] virtual bool owns_work(const std::string& account_id, const std::string& work_id) = 0;
  // A page of the account's library (LibraryCursor gives the order), with its counts and revision read at
  // the same moment; none on a storage failure.
  [[nodiscard]] virtual std::optional<LibraryPage> library_page(const std::string& account_id,
                                                                const LibraryQuery& query) = 0;
  // Of these works, those the account holds, each with its pin; none on a storage failure.
  [[nodiscard]] virtual std::optional<std::map<std::string, bool>> held_works(const std::string& account_id,
                                                                              const std::vector<std::string>& work_ids) = 0;
  // Changes a pin of an owned work; pinning past the limit of its kind is refused.
  [[nodiscard]] virtual PinResult set_pin(const std::string& account_id, const std::string& work_id, bool pinned,
                                          uint64_t skin_limit, uint64_t keyboard_limit) = 0;
  [[nodiscard]] virtual std::optional<FeedPage> feed(const FeedQuery& query) = 0;
  // Takes a published work: owned or authored costs nothing; a priced one is charged to the account's spent
  // stars (with pushes, one at a time) and counted as a sale; a keyboard is pinned while fewer than
  // `keyboard_limit` are. The same `request_key` within kResentSeconds answers the first outcome again.
  [[nodiscard]] virtual AcquireOutcome acquire(const std::string& account_id, const std::string& work_id,
                                               const std::string& request_key, uint64_t now,
                                               uint64_t keyboard_limit) = 0;

  // Leaderboards. submit_scores applies every write in one transaction and answers how many were taken;
  // the same `request_key` within kResentSeconds answers the first count and changes nothing.
  [[nodiscard]] virtual std::optional<uint64_t> submit_scores(const std::string& account_id,
                                                              const std::string& request_key, uint64_t now,
                                                              const std::vector<ScoreWrite>& writes) = 0;
  [[nodiscard]] virtual std::optional<BoardView> board(const std::string& board_key, const std::string& period_key,
                                                       uint64_t limit, const std::string& viewer_id) = 0;
  [[nodiscard]] virtual bool set_board_opt_out(const std::string& account_id, bool opt_out) = 0;
};

}  // namespace pawvella::server
