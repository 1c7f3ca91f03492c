// The SQLite store: one writing connection in WAL mode, serialised by a mutex, beside a few reading
// connections that need no lock; schema applied by numbered migrations at open.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

#include "store/sqlite_readers.h"
#include "store/store.h"

// Declares the SQLite implementation of the Store interface, which keeps accounts, email codes,
// sessions, sync records, skin backups, shared works and score boards behind one object. Callers
// start at the static open, since the constructor is private, and get either an owned store or the
// text of an error. Methods report their outcome in the return value, as a bool, an optional or a
// result type. The private helpers are building blocks for the public calls: some are handed the
// connection to read from, others keep and find replies for repeated requests.
struct sqlite3;

namespace pawvella::server {

class SqliteStore final : public Store {
 public:
  // The open store with `readers` reading connections (at least one), or the reason it could not be opened.
  static std::variant<std::unique_ptr<SqliteStore>, std::string> open(const std::filesystem::path& path,
                                                                       size_t readers);
  // The body runs while readers_ still exists, because members are destroyed only after it. A raw
  // db_ closes nothing by itself, so the writing connection has to be closed here.
  ~SqliteStore() override;
  // A copy would hold the same raw db_ and close it twice. Declaring these also suppresses the
  // implicit moves, so the store stays at one address behind its unique_ptr.
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  std::optional<Account> account_by_email(const std::string& email) override;
  std::optional<Account> account_by_id(const std::string& id) override;
  bool create_account(const Account& account) override;
  bool update_profile(const std::string& id, const std::string& display_name, const std::string& avatar_color) override;
  bool set_password_hash(const std::string& id, const std::string& hash) override;

  std::optional<EmailCode> latest_code(const std::string& email) override;
  std::optional<int64_t> insert_code(const EmailCode& code) override;
  CodeCheck redeem_code(const std::string& email, const std::string& code_hash, uint64_t now,
                        const std::string& device_hash, const std::string& address, GuessLimits limits,
                        uint64_t redeem_again) override;
  bool delete_code(int64_t id) override;

  // The three numbers share one type, so swapped arguments still compile; keep the order now,
  // window, limit.
  bool rate_hit(const std::string& key, uint64_t now, uint64_t window, uint64_t limit) override;

  bool is_known_device(const std::string& account_id, const std::string& device_hash) override;
  bool add_known_device(const std::string& account_id, const std::string& device_hash, const std::string& label,
                        uint64_t now) override;

  bool insert_session(const Session& session, uint64_t client_limit) override;
  std::optional<Session> session_by_token_hash(const std::string& token_hash) override;
  bool touch_session(const std::string& session_id, uint64_t now) override;
  std::vector<Session> account_sessions(const std::string& account_id) override;
  // Taking the account as well lets the match cover both ids, so one account cannot end another's
  // session. delete_session gets only the session id and leaves that check to its caller.
  bool revoke_session(const std::string& account_id, const std::string& session_id) override;
  bool revoke_other_sessions(const std::string& account_id, const std::string& keep_id) override;
  bool delete_session(const std::string& session_id) override;

  // Treat decide as running with the writer held: it must not call a writing method of this store,
  // because mutex_ is not recursive. A nonce the account has already used is looked up through
  // kept_reply.
  std::optional<SyncOutcome> sync_transaction(const std::string& account_id, const std::string& device_hash,
                                              const std::string& nonce, uint64_t now,
                                              const std::function<SyncWrite(const SyncRecord&)>& decide) override;
  std::optional<SyncRecord> sync_record(const std::string& account_id) override;
  std::optional<SyncSummary> sync_summary(const std::string& account_id) override;
  std::optional<PrefBackup> pref_backup(const std::string& account_id) override;

  std::vector<SkinBackup> skin_manifest(const std::string& account_id) override;
  std::vector<SkinTombstone> skin_tombstones(const std::string& account_id) override;
  std::optional<SkinBackup> skin(const std::string& account_id, const std::string& skin_id) override;
  PutSkinResult put_skin(const std::string& account_id, const SkinBackup& skin, const SkinQuota& quota) override;
  bool delete_skin(const std::string& account_id, const std::string& skin_id, uint64_t now) override;

  std::optional<PruneCounts> prune(const PruneRules& rules) override;

  PublishResult publish_work(const Work& work, uint64_t now) override;
  bool set_work_published(const std::string& id, bool published) override;
  std::optional<Work> work(const std::string& id) override;
  bool owns_work(const std::string& account_id, const std::string& work_id) override;
  std::optional<LibraryPage> library_page(const std::string& account_id, const LibraryQuery& query) override;
  // Test the optional before the map: no value at all and a map with no entries are different
  // answers.
  std::optional<std::map<std::string, bool>> held_works(const std::string& account_id,
                                                        const std::vector<std::string>& work_ids) override;
  PinResult set_pin(const std::string& account_id, const std::string& work_id, bool pinned, uint64_t skin_limit,
                    uint64_t keyboard_limit) override;
  std::optional<FeedPage> feed(const FeedQuery& query) override;
  AcquireOutcome acquire(const std::string& account_id, const std::string& work_id, const std::string& request_key,
                         uint64_t now, uint64_t keyboard_limit) override;

  std::optional<uint64_t> submit_scores(const std::string& account_id, const std::string& request_key, uint64_t now,
                                        const std::vector<ScoreWrite>& writes) override;
  std::optional<BoardView> board(const std::string& board_key, const std::string& period_key, uint64_t limit,
                                 const std::string& viewer_id) override;
  bool set_board_opt_out(const std::string& account_id, bool opt_out) override;

 private:
  // std::make_unique cannot reach a private constructor, so open has to wrap a plain new. A
  // constructor also has no way to return the error text that open promises.
  explicit SqliteStore(sqlite3* db);
  // The connection is a parameter so the same read can serve a reader or the writer. Inside a
  // write transaction pass db_, since another connection sees only committed rows.
  std::optional<SyncRecord> read_sync_record(sqlite3* db, const std::string& account_id, const std::string& device_hash);
  bool write_sync_record(const std::string& account_id, const std::string& device_hash, const SyncRecord& record);
  std::optional<PrefBackup> read_pref_backup(sqlite3* db, const std::string& account_id);
  // The kept text of a nonce already used by the account; none when new; a failure as std::nullopt in `ok`.
  std::optional<std::string> kept_reply(const std::string& account_id, const std::string& nonce, bool& ok);
  // There is no place to bind values, so pass fixed statements only, never text built from request
  // data.
  bool exec(const char* sql);
  // The kept answer of a request sent again within kResentSeconds; none when it is new.
  std::optional<std::string> resent_answer(const std::string& account_id, const std::string& key, uint64_t now);
  // Call it in the same transaction as the change it answers for; otherwise a crash in between
  // leaves the change without its answer, and a repeat would apply it again.
  bool keep_answer(const std::string& account_id, const std::string& key, const std::string& kept, uint64_t now);

  // Locking it twice on one thread is undefined, so a helper called under the lock must not take
  // it again.
  std::mutex mutex_;  // of the writing connection
  sqlite3* db_;
  SqliteReaders readers_;
};

}  // namespace pawvella::server
