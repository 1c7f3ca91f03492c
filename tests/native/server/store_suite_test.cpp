// Every store method, run the same over SQLite and over a private PostgreSQL cluster: accounts, codes,
// sessions, pushes, skin backups, pruning, the market and the boards; pushes and acquisitions racing on one
// account; reopening; and a schema newer than the server refused.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include "db_peek.h"
#include "pg_cluster.h"
#include "store/open_store.h"
#include "support/temp_dir.h"

namespace pawvella::server {
namespace {

using testing::db_number;
using testing::db_rows;
using testing::PgCluster;

class StoreSuite : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    setting_ = postgres() ? PgCluster::shared().setting(PgCluster::shared().create_database())
                          : (dir_.path() / "s.db").string();
    store_ = open();
    ASSERT_TRUE(store_);
  }
  [[nodiscard]] bool postgres() const { return GetParam() == "postgres"; }
  std::unique_ptr<Store> open(size_t pool = 8) {
    auto opened = open_store(setting_, pool);
    if (auto* error = std::get_if<std::string>(&opened)) ADD_FAILURE() << *error;
    return opened.index() == 0 ? std::move(std::get<0>(opened)) : nullptr;
  }
  // Calls from many threads at once, so a pool opens its connections before a race needs them.
  void warm_up(int threads = 8) {
    std::latch start(threads);
    std::vector<std::thread> callers;
    for (int i = 0; i < threads; ++i) {
      callers.emplace_back([&] {
        start.arrive_and_wait();
        (void)store_->owns_work("nobody", "nothing");
      });
    }
    for (auto& t : callers) t.join();
  }
  // The whole library of an account.
  std::vector<LibraryEntry> library_of(const std::string& account_id) {
    auto page = store_->library_page(account_id, {});
    EXPECT_TRUE(page);
    return page ? std::move(page->entries) : std::vector<LibraryEntry>{};
  }
  void add_account(const std::string& id) {
    ASSERT_TRUE(store_->create_account(Account{id, "u-" + id, id + "@example.com", "Name " + id, "#112233", {}, 1}));
  }
  // A push that adds `earned` stars to what is stored.
  std::optional<SyncOutcome> push(const std::string& account, const std::string& nonce, uint64_t earned,
                                  uint64_t now = 100) {
    return store_->sync_transaction(account, "dev", nonce, now, [earned](const SyncRecord& stored) {
      SyncRecord next = stored;
      next.progress.lifetime_stars += earned;
      next.progress.shop_json = "{}";
      return SyncWrite{next, "kept-" + std::to_string(earned)};
    });
  }
  void publish(const std::string& id, const std::string& kind, uint64_t price, uint32_t version = 1,
               std::optional<std::string> author = {}, uint64_t now = 10) {
    Work w;
    w.id = id;
    w.slug = id;
    w.kind = kind;
    w.name = "Work " + id;
    w.price_stars = price;
    w.skin_version = version;
    w.author_id = std::move(author);
    w.envelope = "{\"id\":\"" + id + "\"}";
    ASSERT_EQ(store_->publish_work(w, now), PublishResult::kStored) << id;
  }

  testing::TempDir dir_;
  std::string setting_;
  std::unique_ptr<Store> store_;
};

TEST_P(StoreSuite, AccountsAreFoundAndChanged) {
  add_account("a1");
  EXPECT_FALSE(store_->create_account(Account{"a2", "u-other", "a1@example.com", "x", "#000000", {}, 1}))
      << "a taken e-mail";
  EXPECT_FALSE(store_->create_account(Account{"a3", "u-a1", "new@example.com", "x", "#000000", {}, 1}))
      << "a taken short id";
  ASSERT_TRUE(store_->account_by_email("a1@example.com"));
  EXPECT_EQ(store_->account_by_email("a1@example.com")->id, "a1");
  EXPECT_FALSE(store_->account_by_email("A1@example.com"));
  EXPECT_FALSE(store_->account_by_id("a1")->password_hash);
  EXPECT_TRUE(store_->update_profile("a1", "小猫 Ann", "#abcdef"));
  EXPECT_TRUE(store_->set_password_hash("a1", "$argon2id$h"));
  const auto a = store_->account_by_id("a1");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->display_name, "小猫 Ann");
  EXPECT_EQ(a->avatar_color, "#abcdef");
  EXPECT_EQ(a->password_hash, "$argon2id$h");
  EXPECT_FALSE(store_->update_profile("nobody", "x", "#000000"));
  EXPECT_FALSE(store_->set_password_hash("nobody", "h"));
}

TEST_P(StoreSuite, CodeIsClaimedByOneDeviceOnly) {
  EmailCode code;
  code.email = "a@example.com";
  code.code_hash = "h";
  code.expires_at = 2000;
  code.sent_at = 1000;
  const auto id = store_->insert_code(code);
  ASSERT_TRUE(id.has_value());
  const GuessLimits limits{5, 20};
  EXPECT_EQ(store_->redeem_code(code.email, "h", 1001, "device-a", "1.2.3.4", limits, 60), CodeCheck::kAccepted);
  EXPECT_EQ(store_->redeem_code(code.email, "h", 1001, "device-b", "1.2.3.4", limits, 60), CodeCheck::kRefused);
  EXPECT_EQ(store_->redeem_code(code.email, "h", 1030, "device-a", "1.2.3.4", limits, 60), CodeCheck::kResent);
  EXPECT_EQ(store_->redeem_code(code.email, "h", 1070, "device-a", "1.2.3.4", limits, 60), CodeCheck::kRefused)
      << "too late";
  const auto stored = store_->latest_code("a@example.com");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->id, *id);
  EXPECT_EQ(stored->used_by_device, "device-a");
  EXPECT_EQ(stored->used_at, 1001u);
  EXPECT_TRUE(store_->delete_code(*id));
  EXPECT_FALSE(store_->latest_code("a@example.com"));
}

// Wrong guesses at once never pass the limits, each client address has its own share of them, and the
// newest code is the one checked.
TEST_P(StoreSuite, ParallelGuessesStopAtTheLimit) {
  EmailCode code;
  code.email = "g@example.com";
  code.code_hash = "old";
  code.expires_at = 2000;
  ASSERT_TRUE(store_->insert_code(code));
  code.code_hash = "right";
  ASSERT_TRUE(store_->insert_code(code));
  const GuessLimits limits{5, 10};
  EXPECT_EQ(store_->redeem_code(code.email, "old", 10, "d", "a1", limits, 0), CodeCheck::kRefused);
  std::vector<std::thread> guessers;
  for (int i = 0; i < 16; ++i) {
    guessers.emplace_back([&] { (void)store_->redeem_code(code.email, "wrong", 10, "d", "a1", limits, 0); });
  }
  for (auto& t : guessers) t.join();
  EXPECT_EQ(store_->latest_code(code.email)->attempts, 5u) << "the first address's share";
  EXPECT_EQ(store_->redeem_code(code.email, "right", 10, "d", "a1", limits, 0), CodeCheck::kRefused)
      << "out of attempts at that address";
  for (int i = 0; i < 4; ++i) EXPECT_EQ(store_->redeem_code(code.email, "wrong", 10, "d", "a2", limits, 0), CodeCheck::kRefused);
  EXPECT_EQ(store_->redeem_code(code.email, "right", 10, "d", "a2", limits, 0), CodeCheck::kAccepted)
      << "another address still has its share";
  for (int a = 3; a < 6; ++a) {
    for (int i = 0; i < 5; ++i) (void)store_->redeem_code(code.email, "wrong", 10, "e", "a" + std::to_string(a), limits, 0);
  }
  EXPECT_EQ(store_->latest_code(code.email)->attempts, 10u) << "all addresses together stop at their limit";
}

TEST_P(StoreSuite, RateWindowsCountAndStartAgain) {
  EXPECT_TRUE(store_->rate_hit("k", 100, 60, 2));
  EXPECT_TRUE(store_->rate_hit("k", 110, 60, 2));
  EXPECT_FALSE(store_->rate_hit("k", 119, 60, 2));
  EXPECT_TRUE(store_->rate_hit("other", 119, 60, 2));
  EXPECT_TRUE(store_->rate_hit("k", 120, 60, 2)) << "a new window";
}

TEST_P(StoreSuite, SessionsReplaceTheirDeviceAndKeepToTheLimit) {
  const auto session = [](const std::string& id, const std::string& device, uint64_t seen) {
    return Session{id, "acct", "t-" + id, "desktop", "Linux", device, "code", seen, seen, seen};
  };
  ASSERT_TRUE(store_->add_known_device("acct", "d1", "Linux", 1));
  ASSERT_TRUE(store_->add_known_device("acct", "d2", "Linux", 1));
  EXPECT_TRUE(store_->is_known_device("acct", "d1"));
  EXPECT_FALSE(store_->is_known_device("other", "d1"));
  ASSERT_TRUE(store_->insert_session(session("s1", "d1", 10), 2));
  ASSERT_TRUE(store_->insert_session(session("s2", "d1", 20), 2));  // the same device: s1 goes
  EXPECT_FALSE(store_->session_by_token_hash("t-s1"));
  ASSERT_TRUE(store_->insert_session(session("s3", "d2", 30), 2));
  ASSERT_TRUE(store_->touch_session("s2", 40));
  ASSERT_TRUE(store_->insert_session(session("s4", "d3", 50), 2));  // over the limit: the least seen (s3) goes
  std::vector<std::string> ids;
  for (const Session& s : store_->account_sessions("acct")) ids.push_back(s.session_id);
  EXPECT_EQ(ids, (std::vector<std::string>{"s4", "s2"}));
  const auto s2 = store_->session_by_token_hash("t-s2");
  ASSERT_TRUE(s2);
  EXPECT_EQ(s2->last_seen_at, 40u);
  EXPECT_EQ(s2->device_hash, "d1");

  EXPECT_FALSE(store_->revoke_session("other", "s2")) << "another account's session";
  EXPECT_TRUE(store_->revoke_session("acct", "s2"));
  EXPECT_FALSE(store_->is_known_device("acct", "d1")) << "its device is forgotten";
  ASSERT_TRUE(store_->insert_session(session("s5", "d2", 60), 5));
  EXPECT_TRUE(store_->revoke_other_sessions("acct", "s5"));
  EXPECT_EQ(store_->account_sessions("acct").size(), 1u);
  EXPECT_TRUE(store_->is_known_device("acct", "d2")) << "the kept session's device stays";
  EXPECT_TRUE(store_->delete_session("s5"));
  EXPECT_TRUE(store_->account_sessions("acct").empty());
}

TEST_P(StoreSuite, PushesStoreTheRecordOnceAndReplayTheirNonce) {
  EXPECT_EQ(store_->sync_record("acct")->progress.shop_json, "") << "never pushed";
  const auto first = push("acct", "n1", 5);
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->replayed);
  EXPECT_EQ(first->record.progress.lifetime_stars, 5u);
  EXPECT_EQ(first->record.version, 1u);
  const auto again = push("acct", "n1", 7);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->replayed);
  EXPECT_EQ(again->kept, "kept-5");
  EXPECT_EQ(again->record.progress.lifetime_stars, 5u);
  // A decision without a record keeps the stored one, and one without the nonce can run again.
  const auto kept = store_->sync_transaction("acct", "dev", "n2", 100,
                                             [](const SyncRecord&) { return SyncWrite{std::nullopt, "none", false}; });
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->record.version, 1u);
  EXPECT_FALSE(push("acct", "n2", 1)->replayed);
  // Device totals and preferences come back as stored, NULL preferences as none.
  const auto full = store_->sync_transaction("acct", "dev", "n3", 100, [](const SyncRecord& stored) {
    SyncRecord next = stored;
    next.device = DeviceTotals{true, 1, 2, 3};
    next.progress.credit = EarningCredit{true, 4, 5, 6};
    next.progress.counts = CloudCounts{7, 8, 9, 10, 11};
    next.prefs.settings_json = "{\"a\":1}";
    next.prefs.settings_updated_at = 9;
    next.progress.fishing_json = "{\"f\":\"鱼\"}";
    return SyncWrite{next, "k"};
  });
  ASSERT_TRUE(full);
  const auto record = store_->sync_transaction("acct", "dev", "n4", 100, [](const SyncRecord& stored) {
    return SyncWrite{std::nullopt, std::to_string(stored.device.abs_keys) + std::to_string(stored.progress.credit.at),
                     false};
  });
  EXPECT_EQ(record->kept, "36");
  EXPECT_EQ(record->record.progress.credit.stars, 4u);
  EXPECT_EQ(record->record.progress.counts, (CloudCounts{7, 8, 9, 10, 11}));
  // The summary reads the counts and sizes without the records.
  const auto summary = store_->sync_summary("acct");
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->counts, (CloudCounts{7, 8, 9, 10, 11}));
  EXPECT_EQ(summary->lifetime_stars, 6u);
  EXPECT_EQ(summary->record_bytes, record->record.progress.shop_json.size() + std::string("{\"f\":\"鱼\"}").size());
  EXPECT_EQ(summary->backup_bytes, 7u);
  EXPECT_TRUE(summary->has_settings);
  EXPECT_FALSE(summary->has_cosmetics);
  EXPECT_EQ(store_->pref_backup("acct")->settings_json, "{\"a\":1}");
  EXPECT_FALSE(store_->sync_summary("nobody")->counts) << "never pushed";
  EXPECT_EQ(record->record.prefs.settings_json, "{\"a\":1}");
  EXPECT_FALSE(record->record.prefs.cosmetics_json);
  EXPECT_EQ(record->record.progress.fishing_json, "{\"f\":\"鱼\"}");
  EXPECT_EQ(record->record.progress.lifetime_stars, 6u);
  EXPECT_FALSE(store_->sync_record("acct")->device.known) << "no device named";
}

TEST_P(StoreSuite, SkinBackupsKeepTheirBytesAndQuota) {
  const std::string bytes("PK\0\x01\xff\x80 package", 17);
  ASSERT_EQ(store_->put_skin("acct", SkinBackup{"a", "upload", bytes, "sha-a", 2, 5}, {2, 40}),
            Store::PutSkinResult::kStored);
  const auto back = store_->skin("acct", "a");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->package, bytes);
  EXPECT_EQ(back->skin_version, 2u);
  EXPECT_FALSE(store_->skin("other", "a"));
  EXPECT_EQ(store_->put_skin("acct", SkinBackup{"b", "upload", std::string(30, 'x'), "h", 1, 5}, {2, 40}),
            Store::PutSkinResult::kOverQuota)
      << "bytes";
  EXPECT_EQ(store_->put_skin("acct", SkinBackup{"b", "upload", "x", "h", 1, 5}, {2, 40}),
            Store::PutSkinResult::kStored);
  EXPECT_EQ(store_->put_skin("acct", SkinBackup{"c", "upload", "x", "h", 1, 5}, {2, 40}),
            Store::PutSkinResult::kOverQuota)
      << "count";
  EXPECT_EQ(store_->put_skin("acct", SkinBackup{"a", "upload", "new", "h2", 3, 6}, {2, 40}),
            Store::PutSkinResult::kStored)
      << "a replaced backup does not count against itself";
  ASSERT_EQ(store_->skin_manifest("acct").size(), 2u);
  EXPECT_EQ(store_->skin_manifest("acct")[0].package_sha256, "h2");
  EXPECT_TRUE(store_->delete_skin("acct", "a", 70));
  EXPECT_TRUE(store_->delete_skin("acct", "made-up", 70));
  const auto tombs = store_->skin_tombstones("acct");
  ASSERT_EQ(tombs.size(), 1u);
  EXPECT_EQ(tombs[0].skin_id, "a");
  EXPECT_EQ(tombs[0].deleted_at, 70u);
  ASSERT_EQ(store_->put_skin("acct", SkinBackup{"a", "upload", "back", "h", 4, 8}, {5, 400}),
            Store::PutSkinResult::kStored);
  EXPECT_TRUE(store_->skin_tombstones("acct").empty()) << "uploaded again";
}

// Each kind of row goes once it is past its time, and not a second earlier.
TEST_P(StoreSuite, PruneRemovesOnlyWhatAgedOut) {
  for (uint64_t expires : {100u, 200u}) {
    EmailCode code;
    code.email = "p" + std::to_string(expires) + "@example.com";
    code.code_hash = "h";
    code.expires_at = expires;
    ASSERT_TRUE(store_->insert_code(code));
  }
  ASSERT_TRUE(store_->rate_hit("short", 90, 10, 5));  // window ends at 100
  ASSERT_TRUE(store_->rate_hit("long", 90, 300, 5));  // window ends at 300
  ASSERT_TRUE(push("acct", "old", 1, 50));
  ASSERT_TRUE(push("acct", "new", 1, 150));
  ASSERT_TRUE(store_->put_skin("acct", SkinBackup{"a", "upload", "x", "h", 1, 1}, {10, 1000}) ==
              Store::PutSkinResult::kStored);
  ASSERT_TRUE(store_->put_skin("acct", SkinBackup{"b", "upload", "x", "h", 1, 1}, {10, 1000}) ==
              Store::PutSkinResult::kStored);
  ASSERT_TRUE(store_->delete_skin("acct", "a", 60));
  ASSERT_TRUE(store_->delete_skin("acct", "b", 160));

  const auto counts = store_->prune(PruneRules{100, 100, 100});
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->codes, 1u);
  EXPECT_EQ(counts->rate_limits, 1u);
  EXPECT_EQ(counts->replies, 1u);
  EXPECT_EQ(counts->tombstones, 1u);
  EXPECT_FALSE(store_->latest_code("p100@example.com"));
  EXPECT_TRUE(store_->latest_code("p200@example.com"));
  const auto tombs = store_->skin_tombstones("acct");
  ASSERT_EQ(tombs.size(), 1u);
  EXPECT_EQ(tombs[0].skin_id, "b");
  // The pruned nonce is new again; the kept one still answers as a replay.
  EXPECT_FALSE(push("acct", "old", 1, 170)->replayed);
  EXPECT_TRUE(push("acct", "new", 1, 170)->replayed);
}

// Idle sessions and old kept answers go in batches smaller than what is due; live ones stay.
TEST_P(StoreSuite, PruneRemovesIdleSessionsInBatches) {
  for (int i = 0; i < 7; ++i) {
    Session s;
    s.session_id = "s" + std::to_string(i);
    s.account_id = "acct" + std::to_string(i);
    s.token_hash = "t" + std::to_string(i);
    s.client_type = "desktop";
    s.last_seen_at = i < 5 ? 10 : 500;
    ASSERT_TRUE(store_->insert_session(s, 3));
  }
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(store_->submit_scores("acct0", "key" + std::to_string(i), i < 3 ? 20 : 400, {}));
  }
  PruneRules rules;
  rules.sessions_before = 100;
  rules.requests_before = 100;
  rules.batch = 2;
  const auto counts = store_->prune(rules);
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->sessions, 5u);
  EXPECT_EQ(counts->requests, 3u);
  EXPECT_FALSE(store_->session_by_token_hash("t0"));
  EXPECT_TRUE(store_->session_by_token_hash("t5"));
  EXPECT_TRUE(store_->session_by_token_hash("t6"));
  // A rule of 0 keeps every session.
  rules.sessions_before = 0;
  EXPECT_EQ(store_->prune(rules)->sessions, 0u);
}

TEST_P(StoreSuite, PublishingNeedsARisingVersionOfTheSameKind) {
  add_account("author");
  publish("w1", "skin", 10, 1, "author", 10);
  Work w = *store_->work("w1");
  EXPECT_EQ(w.envelope, "{\"id\":\"w1\"}");
  EXPECT_EQ(w.author_short_uid, "u-author");
  EXPECT_EQ(w.author_name, "Name author");
  EXPECT_EQ(store_->publish_work(w, 20), PublishResult::kNotRising);
  w.kind = "keyboard";
  w.skin_version = 2;
  EXPECT_EQ(store_->publish_work(w, 20), PublishResult::kKindChanged);
  w.kind = "skin";
  w.name = "Renamed";
  EXPECT_EQ(store_->publish_work(w, 20), PublishResult::kStored);
  EXPECT_EQ(store_->work("w1")->name, "Renamed");
  EXPECT_EQ(store_->work("w1")->created_at, 10u) << "first publication";
  EXPECT_TRUE(store_->owns_work("author", "w1"));
  ASSERT_EQ(library_of("author").size(), 1u);
  EXPECT_EQ(library_of("author")[0].source, "authored");
  EXPECT_TRUE(store_->set_work_published("w1", false));
  EXPECT_FALSE(store_->work("w1")->published);
  EXPECT_FALSE(store_->set_work_published("none", false));
  EXPECT_FALSE(store_->work("none"));
}

TEST_P(StoreSuite, AcquisitionsChargeOnceAndPinKeyboards) {
  ASSERT_TRUE(push("buyer", "earn", 50));
  publish("kb", "keyboard", 30);
  publish("sk", "skin", 30);
  publish("free", "skin", 0);
  const auto bought = store_->acquire("buyer", "kb", "r1", 200, 5);
  EXPECT_EQ(bought.status, AcquireOutcome::kAcquired);
  EXPECT_EQ(bought.balance, 20u);
  EXPECT_TRUE(bought.auto_pinned);
  const auto resent = store_->acquire("buyer", "kb", "r1", 205, 5);
  EXPECT_EQ(resent.status, AcquireOutcome::kAcquired) << "the first answer again";
  EXPECT_EQ(resent.balance, 20u);
  EXPECT_EQ(store_->acquire("buyer", "kb", "r1", 230, 5).status, AcquireOutcome::kAlreadyOwned) << "no longer resent";
  const auto short_of = store_->acquire("buyer", "sk", "r2", 230, 5);
  EXPECT_EQ(short_of.status, AcquireOutcome::kShort);
  EXPECT_EQ(short_of.price - short_of.balance, 10u);
  EXPECT_EQ(store_->acquire("buyer", "free", "r3", 240, 5).status, AcquireOutcome::kAcquired);
  EXPECT_EQ(store_->acquire("buyer", "none", "r4", 240, 5).status, AcquireOutcome::kUnknown);
  const auto record = store_->sync_record("buyer");
  EXPECT_EQ(record->progress.spent_stars, 30u);
  EXPECT_EQ(record->version, 2u) << "the charge moved the version";
  EXPECT_EQ(store_->work("kb")->sales_count, 1u);
  EXPECT_EQ(store_->work("free")->sales_count, 0u) << "only priced works count sales";
  const auto library = library_of("buyer");
  ASSERT_EQ(library.size(), 2u);
  EXPECT_EQ(library[0].work.id, "kb") << "pinned first";
  EXPECT_TRUE(library[0].pinned);
  EXPECT_EQ(library[1].source, "acquired");
}

TEST_P(StoreSuite, PinsStayWithinTheLimitOfTheirKind) {
  publish("kb", "keyboard", 0);
  publish("s1", "skin", 0);
  publish("s2", "skin", 0);
  ASSERT_EQ(store_->acquire("a", "s1", "r1", 1, 0).status, AcquireOutcome::kAcquired);
  ASSERT_EQ(store_->acquire("a", "s2", "r2", 1, 0).status, AcquireOutcome::kAcquired);
  ASSERT_EQ(store_->acquire("a", "kb", "r3", 1, 0).status, AcquireOutcome::kAcquired);
  EXPECT_EQ(store_->set_pin("a", "s1", true, 1, 1), PinResult::kDone);
  EXPECT_EQ(store_->set_pin("a", "s1", true, 1, 1), PinResult::kDone) << "pinned already";
  EXPECT_EQ(store_->set_pin("a", "s2", true, 1, 1), PinResult::kFull);
  EXPECT_EQ(store_->set_pin("a", "kb", true, 1, 1), PinResult::kDone) << "keyboards have their own slots";
  EXPECT_EQ(store_->set_pin("b", "s1", true, 1, 1), PinResult::kNotOwned);
  EXPECT_EQ(store_->set_pin("a", "s1", false, 1, 1), PinResult::kDone);
  EXPECT_TRUE(store_->owns_work("a", "s1")) << "unpinning keeps the work";
  EXPECT_EQ(store_->set_pin("a", "s2", true, 1, 1), PinResult::kDone);
}

// The library's revision moves with every change of it and with nothing else; pages follow the order.
TEST_P(StoreSuite, LibraryRevisionMovesWithEveryChange) {
  add_account("author");
  ASSERT_TRUE(push("buyer", "earn", 50));
  const auto revision = [&](const std::string& account) { return store_->library_page(account, {})->revision; };
  const uint64_t start = revision("buyer");
  publish("kb1", "keyboard", 0);
  publish("kb2", "keyboard", 0);
  EXPECT_EQ(revision("buyer"), start) << "another account's change";
  ASSERT_EQ(store_->acquire("buyer", "kb1", "r1", 100, 5).status, AcquireOutcome::kAcquired);
  const uint64_t bought = revision("buyer");
  EXPECT_GT(bought, start);
  ASSERT_EQ(store_->acquire("buyer", "kb1", "r2", 200, 5).status, AcquireOutcome::kAlreadyOwned);
  ASSERT_EQ(store_->set_pin("buyer", "kb1", true, 5, 5), PinResult::kDone);
  EXPECT_EQ(revision("buyer"), bought) << "owned again and pinned again change nothing";
  ASSERT_EQ(store_->set_pin("buyer", "kb1", false, 5, 5), PinResult::kDone);
  EXPECT_GT(revision("buyer"), bought);
  const uint64_t before_authoring = revision("author");
  publish("kb3", "keyboard", 0, 1, "author");
  EXPECT_GT(revision("author"), before_authoring);

  ASSERT_EQ(store_->acquire("buyer", "kb2", "r3", 300, 5).status, AcquireOutcome::kAcquired);
  const auto first = store_->library_page("buyer", LibraryQuery{1, {}});
  ASSERT_TRUE(first);
  ASSERT_EQ(first->entries.size(), 1u);
  EXPECT_EQ(first->entries[0].work.id, "kb2") << "pinned first";
  EXPECT_TRUE(first->has_more);
  EXPECT_EQ(first->total, 2u);
  EXPECT_EQ(first->keyboards_pinned, 1u);
  const LibraryEntry& last = first->entries.back();
  const auto second =
      store_->library_page("buyer", LibraryQuery{1, LibraryCursor{last.pinned, last.acquired_at, last.work.id}});
  ASSERT_EQ(second->entries.size(), 1u);
  EXPECT_EQ(second->entries[0].work.id, "kb1");
  EXPECT_FALSE(second->has_more);
}

TEST_P(StoreSuite, FeedSortsPagesAndSearchesLiterally) {
  add_account("author");
  ASSERT_TRUE(store_->update_profile("author", "Cat_Maker", "#000000"));
  publish("k1", "keyboard", 0, 1, {}, 10);
  publish("k2", "keyboard", 5, 1, "author", 20);
  publish("k3", "keyboard", 5, 1, {}, 30);
  publish("s1", "skin", 0, 1, {}, 40);
  Work w = *store_->work("k1");
  w.name = "100% cute";
  w.skin_version = 2;
  ASSERT_EQ(store_->publish_work(w, 50), PublishResult::kStored);
  ASSERT_TRUE(push("buyer", "earn", 50));
  ASSERT_EQ(store_->acquire("buyer", "k3", "r", 60, 5).status, AcquireOutcome::kAcquired);

  const auto ids = [&](FeedQuery q) {
    std::vector<std::string> out;
    const auto page = store_->feed(q);
    EXPECT_TRUE(page);
    if (page) {
      for (const Work& work : page->works) out.push_back(work.id);
      out.push_back("total=" + std::to_string(page->total));
    }
    return out;
  };
  using V = std::vector<std::string>;
  struct Case {
    FeedQuery query;
    V expected;
  };
  const Case cases[] = {
      {{"keyboard", "hot", "", 1, 24}, V{"k3", "k2", "k1", "total=3"}},
      {{"keyboard", "latest", "", 1, 24}, V{"k3", "k2", "k1", "total=3"}},
      {{"keyboard", "free", "", 1, 24}, V{"k1", "total=1"}},
      {{"keyboard", "latest", "", 2, 2}, V{"k1", "total=3"}},
      {{"skin", "hot", "", 1, 24}, V{"s1", "total=1"}},
      {{"keyboard", "hot", "%", 1, 24}, V{"k1", "total=1"}},
      {{"keyboard", "hot", "_", 1, 24}, V{"k2", "total=1"}},  // the author's name
      {{"keyboard", "hot", "CUTE", 1, 24}, V{"k1", "total=1"}},
      {{"keyboard", "hot", "\\", 1, 24}, V{"total=0"}},
      {{"keyboard", "hot", "' OR 1=1 --", 1, 24}, V{"total=0"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ids(c.query), c.expected) << c.query.sort << " q=" << c.query.q;
  ASSERT_TRUE(store_->set_work_published("k3", false));
  EXPECT_EQ(ids({"keyboard", "latest", "", 1, 24}), (V{"k2", "k1", "total=2"})) << "hidden works leave";
}

TEST_P(StoreSuite, BoardsRankBestAndAddedScoresAndHideOptedOut) {
  for (const char* id : {"a", "b", "c"}) add_account(id);
  const auto best = [](uint64_t score, uint64_t tiebreak = 0) {
    ScoreWrite w;
    w.board_key = "fishing_collection";
    w.score = score;
    w.tiebreak = tiebreak;
    w.weekly = true;
    w.week_key = "2026-W52";
    w.weekly_rule = ScoreWrite::kAdd;
    w.weekly_value = score;
    w.meta = "{}";
    w.pet_species = "cat";
    return std::vector<ScoreWrite>{w};
  };
  ASSERT_EQ(store_->submit_scores("a", "r1", 100, best(50)), 1u);
  ASSERT_EQ(store_->submit_scores("a", "r1", 105, best(50)), 1u) << "resent: counted once";
  ASSERT_EQ(store_->submit_scores("a", "r2", 200, best(40)), 1u);  // lower: the all-time best stays
  ASSERT_EQ(store_->submit_scores("b", "r1", 100, best(50, 1)), 1u);
  ASSERT_EQ(store_->submit_scores("c", "r1", 300, best(60)), 1u);

  const auto all = store_->board("fishing_collection", "all", 10, "a");
  ASSERT_TRUE(all);
  EXPECT_EQ(all->total, 3u);
  ASSERT_EQ(all->top.size(), 3u);
  EXPECT_EQ(all->top[0].account_id, "c");
  EXPECT_EQ(all->top[1].account_id, "b") << "the higher tiebreak first";
  EXPECT_EQ(all->top[2].score, 50u);
  EXPECT_EQ(all->me_rank, 3u);
  const auto week = store_->board("fishing_collection", "2026-W52", 1, "a");
  EXPECT_EQ(week->top.size(), 1u);
  EXPECT_EQ(week->me->score, 90u) << "weekly catches add up";
  EXPECT_EQ(week->me_rank, 1u);

  ASSERT_TRUE(store_->set_board_opt_out("c", true));
  const auto hidden = store_->board("fishing_collection", "all", 10, "c");
  EXPECT_EQ(hidden->total, 2u);
  EXPECT_EQ(hidden->top[0].account_id, "b");
  EXPECT_TRUE(hidden->me_opt_out);
  EXPECT_TRUE(hidden->me);
  EXPECT_FALSE(hidden->me_rank);
  EXPECT_EQ(store_->board("fishing_collection", "all", 10, "b")->me_rank, 1u);
  EXPECT_FALSE(store_->board("fishing_collection", "all", 10, "nobody")->me);
  ASSERT_TRUE(store_->set_board_opt_out("c", false));
  EXPECT_EQ(store_->board("fishing_collection", "all", 10, "")->total, 3u);
}

// Past weeks' rows and rows of boards that do not exist go; this week's and the all-time rows of real boards
// stay, in batches smaller than what is due.
TEST_P(StoreSuite, PruneRemovesPastWeeksAndUnknownBoards) {
  add_account("a");
  const auto score = [](const std::string& board, const std::string& week) {
    ScoreWrite w;
    w.board_key = board;
    w.score = 5;
    w.weekly = true;
    w.week_key = week;
    w.weekly_value = 5;
    w.meta = "{}";
    w.pet_species = "cat";
    return w;
  };
  ASSERT_EQ(store_->submit_scores("a", "r1", 100,
                                  {score("fishing:collection", "2026-W01"), score("fishing:collection", "2026-W09"),
                                   score("fishing:collection", "2026-W10"), score("rhythm:chart:x:y", "2026-W10"),
                                   score("rhythm:chart:z:y", "2026-W10")}),
            5u);
  PruneRules rules;
  rules.weeks_before = "2026-W10";
  rules.boards = {"fishing:collection", "rhythm:overall"};
  rules.batch = 1;
  const auto counts = store_->prune(rules);
  ASSERT_TRUE(counts);
  // W01, W09, and the two unknown boards' all-time and W10 rows.
  EXPECT_EQ(counts->board_rows, 6u);
  const auto rows = db_rows(setting_, "SELECT board_key, period_key FROM lb_entries ORDER BY period_key");
  EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"fishing:collection", "2026-W10"}, {"fishing:collection", "all"}}));
  // The boards' sizes follow their rows.
  EXPECT_EQ(store_->board("fishing:collection", "2026-W10", 10, "")->total, 1u);
  EXPECT_EQ(store_->board("fishing:collection", "2026-W01", 10, "")->total, 0u);
  EXPECT_EQ(store_->board("rhythm:chart:x:y", "all", 10, "")->total, 0u);
  EXPECT_EQ(db_number(setting_, "SELECT COUNT(*) FROM board_counts"), 2);
  // Empty rules keep every board row.
  EXPECT_EQ(store_->prune(PruneRules{})->board_rows, 0u);
}

// Pushes and charges of one account at once: every push and every charge is in the record at the end, and
// one work bought by many accounts at once counts each sale.
TEST_P(StoreSuite, PushesAndAcquiresRacingOnOneAccountAddUp) {
  ASSERT_TRUE(push("acct", "earn", 1000));
  constexpr int kWorks = 10;
  constexpr int kPushers = 4;
  constexpr int kPushes = 20;
  constexpr int kBuyers = 10;
  for (int i = 0; i < kWorks; ++i) publish("w" + std::to_string(i), "skin", 7);
  publish("shared", "skin", 3);
  for (int b = 0; b < kBuyers; ++b) ASSERT_TRUE(push("buyer" + std::to_string(b), "earn", 10));
  warm_up();
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int p = 0; p < kPushers; ++p) {
    threads.emplace_back([&, p] {
      for (int i = 0; i < kPushes; ++i) {
        if (!push("acct", "p" + std::to_string(p) + "-" + std::to_string(i), 1)) ++failures;
      }
    });
  }
  for (int i = 0; i < kWorks; ++i) {
    threads.emplace_back([&, i] {
      const auto id = "w" + std::to_string(i);
      if (store_->acquire("acct", id, "buy-" + id, 100, 5).status != AcquireOutcome::kAcquired) ++failures;
    });
  }
  for (int b = 0; b < kBuyers; ++b) {
    threads.emplace_back([&, b] {
      if (store_->acquire("buyer" + std::to_string(b), "shared", "k", 100, 5).status != AcquireOutcome::kAcquired) {
        ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  const auto record = store_->sync_record("acct");
  EXPECT_EQ(record->progress.lifetime_stars, 1000u + kPushers * kPushes);
  EXPECT_EQ(record->progress.spent_stars, 7u * kWorks);
  EXPECT_EQ(record->version, 1u + kPushers * kPushes + kWorks);
  EXPECT_EQ(store_->work("shared")->sales_count, static_cast<uint64_t>(kBuyers));
  for (int b = 0; b < kBuyers; ++b) EXPECT_EQ(store_->sync_record("buyer" + std::to_string(b))->progress.spent_stars, 3u);
}

TEST_P(StoreSuite, SimultaneousPinsNeverPassTheLimit) {
  for (int i = 0; i < 20; ++i) publish("s" + std::to_string(i), "skin", 0, 1, "acct");
  warm_up();
  std::vector<std::thread> threads;
  std::atomic<int> done{0};
  std::latch start(20);
  for (int i = 0; i < 20; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      done += store_->set_pin("acct", "s" + std::to_string(i), true, 5, 5) == PinResult::kDone;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(done.load(), 5);
  int pinned = 0;
  for (const auto& entry : library_of("acct")) pinned += entry.pinned;
  EXPECT_EQ(pinned, 5);
}

TEST_P(StoreSuite, ReopenedStoreKeepsEverything) {
  add_account("a1");
  ASSERT_TRUE(push("a1", "n1", 9));
  publish("w", "skin", 0);
  store_.reset();
  store_ = open();
  ASSERT_TRUE(store_);
  EXPECT_TRUE(store_->account_by_id("a1"));
  EXPECT_EQ(store_->sync_record("a1")->progress.lifetime_stars, 9u);
  EXPECT_TRUE(push("a1", "n1", 9)->replayed);
  EXPECT_TRUE(store_->work("w"));
}

// A database from before names were only stored when chosen: the names given at sign-up (the e-mail's
// local part, or the default name) go, chosen ones stay. The schema is set back one step, so the newest
// migration, which does this, runs again on reopening.
TEST_P(StoreSuite, NamesNeverChosenAreClearedFromAnOlderDatabase) {
  struct Row {
    const char* id;
    const char* email;
    const char* name;
    const char* after;
  };
  const Row rows[] = {
      {"a", "priv.alice.1987@example.com", "priv.alice.1987", ""},
      {"b", "bob@example.com", "Bob the Builder", "Bob the Builder"},
      {"c", "x@example.com", "帕维铲屎官", ""},
      {"d", "carol.w@example.com", "carol", "carol"},
      {"e", "a-very-long-local-part-of-an-address@example.com", "a-very-long-local-part-o", ""},
  };
  for (const Row& r : rows) ASSERT_TRUE(store_->create_account(Account{r.id, r.id, r.email, r.name, "#112233", {}, 1}));
  store_.reset();
  bool ok = false;
  db_rows(setting_,
          postgres() ? "UPDATE pawvella_schema SET version = version - 1" : "PRAGMA user_version=" +
                           std::to_string(db_number(setting_, "PRAGMA user_version") - 1),
          &ok);
  ASSERT_TRUE(ok);
  store_ = open();
  ASSERT_TRUE(store_);
  for (const Row& r : rows) EXPECT_EQ(store_->account_by_id(r.id)->display_name, r.after) << r.email;
}

TEST_P(StoreSuite, DatabaseOfANewerServerIsRefusedUntouched) {
  add_account("a1");
  store_.reset();
  bool ok = false;
  db_rows(setting_, postgres() ? "UPDATE pawvella_schema SET version = 99" : "PRAGMA user_version=99", &ok);
  ASSERT_TRUE(ok);
  auto opened = open_store(setting_, 2);
  ASSERT_TRUE(std::holds_alternative<std::string>(opened));
  EXPECT_EQ(std::get<std::string>(opened), "database " + setting_ + " has a newer schema than this server");
  EXPECT_EQ(db_number(setting_, "SELECT COUNT(*) FROM accounts"), 1);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreSuite, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

// What only PostgreSQL has: a connection string without its password, a bounded pool, broken connections.
class PostgresOnly : public ::testing::Test {
 protected:
  PgCluster& cluster_ = PgCluster::shared();
  std::string database_ = cluster_.create_database();
  std::string setting_ = cluster_.setting(database_);
};

TEST_F(PostgresOnly, PasswordsStayOutOfTheConnectionString) {
  struct Case {
    std::string setting;
    std::string error;
  };
  const Case cases[] = {
      {setting_, ""},
      {"postgres:host=/tmp dbname=x password=secret", "must not hold a password"},
      {"postgres:postgresql://me:secret@localhost/x", "must not hold a password"},
      {"postgres:host='unclosed", "not valid"},
      {"file.db", ""},
  };
  for (const Case& c : cases) {
    const std::string error = check_database_setting(c.setting);
    if (c.error.empty()) {
      EXPECT_EQ(error, "") << c.setting;
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.setting << ": " << error;
      EXPECT_EQ(error.find("secret"), std::string::npos) << error;
    }
  }
  auto opened = open_store("postgres:host=/tmp dbname=x password=secret", 1);
  ASSERT_TRUE(std::holds_alternative<std::string>(opened));
  EXPECT_EQ(std::get<std::string>(opened).find("secret"), std::string::npos);
}

TEST_F(PostgresOnly, BrokenConnectionsAreReplaced) {
  auto opened = open_store(setting_, 2);
  ASSERT_EQ(opened.index(), 0u) << std::get<std::string>(opened);
  auto& store = *std::get<0>(opened);
  ASSERT_TRUE(store.create_account(Account{"a", "u", "a@example.com", "A", "#000000", {}, 1}));
  bool ok = false;
  db_rows(setting_,
          "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + database_ +
              "' AND pid <> pg_backend_pid()",
          &ok);
  ASSERT_TRUE(ok);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(store.account_by_id("a")) << "call " << i;
}

TEST_F(PostgresOnly, ConnectionsStayWithinThePool) {
  constexpr size_t kPool = 3;
  auto opened = open_store(setting_, kPool);
  ASSERT_EQ(opened.index(), 0u);
  auto& store = *std::get<0>(opened);
  std::atomic<bool> running{true};
  long long most = 0;
  std::thread watcher([&] {
    while (running) {
      most = std::max(most, db_number(setting_, "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = '" + database_ +
                                                    "' AND application_name = 'pawvella-server'"));
    }
  });
  std::vector<std::thread> clients;
  std::atomic<int> failures{0};
  for (int c = 0; c < 12; ++c) {
    clients.emplace_back([&, c] {
      for (int i = 0; i < 30; ++i) {
        const auto done = store.sync_transaction("acct" + std::to_string(c), "d", std::to_string(i), 1,
                                                 [](const SyncRecord& r) { return SyncWrite{r, "k"}; });
        if (!done) ++failures;
      }
    });
  }
  for (auto& t : clients) t.join();
  running = false;
  watcher.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_GE(most, 1);
  EXPECT_LE(most, static_cast<long long>(kPool));
}

}  // namespace
}  // namespace pawvella::server
