// The full sync run against a scripted HTTPS server on loopback and a real state store.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "account/sync/sync_context.h"
#include "sync_fixture.h"

namespace pawvella::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// These tests drive whole sync runs, which refresh the account, push local progress with deltas
// counted from the stored cursor, merge the returned snapshot into the state files, and then save
// the session and publish events. The order of requests and the point where a run stops are as
// much under test as the final data. Hooks on a route change the session in the middle of a
// request, to check that a run never writes for an account that is no longer signed in. The run
// lock is what keeps two runs apart.
constexpr const char* kMe = "GET /v1/auth/me";
constexpr const char* kPush = "POST /v1/sync/push";
// The summary differs on purpose from the snapshot used below (7 stars against 40, cosmetics true
// against false), so a test can tell which source ended up in the session.
const std::string kMeOk = R"({"ok":true,"authenticated":true,"user":)" + user_json("u1", "Mia") +
                          R"(,"cloud_summary":{"stars":7,"unlocked_count":2,"has_cosmetics":true,"cosmetics_updated_at":99}})";
// Has a cursor but no snapshot, for tests where nothing needs merging.
constexpr const char* kPushOk =
    R"({"ok":true,"cursor":{"lastLifetimeStars":110,"lastSpentStars":70,"lastLifetimeKeystrokes":5000,"lastRevision":4}})";

class SyncRun : public SyncTest {
 protected:
  SyncRunOutcome run() { return run_account_sync(sync_context()); }
  // For a success it returns the whole result as JSON, so a failed assertion shows what the run
  // did instead of only that it did not fail.
  std::string error_of(const SyncRunOutcome& outcome) {
    if (auto* error = std::get_if<std::string>(&outcome)) return *error;
    return "(ok) " + sync_run_result_json(std::get<SyncRunResult>(outcome)).dump();
  }
};

TEST_F(SyncRun, SignedOutSendsNothingAndFreesTheLock) {
  EXPECT_EQ(error_of(run()), "当前未登录帕维账号");
  EXPECT_TRUE(requests().empty());
  // An early return must release the lock too, or the next run would wait forever. The lock taken
  // by this check is given back at once.
  EXPECT_TRUE(manager_.sync_run_lock().try_lock());
  manager_.sync_run_lock().unlock();
}

TEST_F(SyncRun, PushesTheStatesMergesTheSnapshotAndAdvancesTheCursor) {
  sign_in_as("u1", SyncCursor{60, 20, 4000, 3});
  // Measured against the cursor 60,20,4000,3: lifetime stars give 100 - 60 = 40, spent stars give
  // (100 - 30) - 20 = 50, and keystrokes give 5000 - 4000 = 1000. These are the three deltas in
  // the expected body.
  put_shop(R"({"version":3,"stars":30,"lifetimeStars":100,"lifetimeKeystrokes":5000,"unlockedIds":["a"],"updatedAt":5})");
  put_fishing(R"({"speciesRecords":{"carp":{"catchCount":1}}})");
  put_restaurant(R"({"clearedStages":[1]})");
  route(kMe, 200, kMeOk);
  // Fishing and restaurant both come back empty and rhythm is an array instead of an object. The
  // run reports fishing as updated but leaves the other two alone.
  route(kPush, 200,
        R"({"ok":true,"cursor":{"lastLifetimeStars":110,"lastSpentStars":70,"lastLifetimeKeystrokes":5000,"lastRevision":4},)"
        R"("snapshot":{"shop":{"version":3,"stars":40,"lifetimeStars":110,"unlockedIds":["a","b","c"],"updatedAt":9},)"
        R"("fishing":{},"restaurant":{},"rhythm":[1],"has_cosmetics":false,"has_settings":true,"settings_updated_at":8}})");
  const auto outcome = run();
  ASSERT_TRUE(std::holds_alternative<SyncRunResult>(outcome)) << error_of(outcome);
  EXPECT_EQ(seen(), (std::vector<std::string>{kMe, kPush}));

  const auto pushes = requests_to(kPush);
  ASSERT_EQ(pushes.size(), 1u);
  EXPECT_EQ(pushes[0].headers.at("authorization"), "Bearer tok-u1");
  // A normal run sends the shop for its economy but keeps both preference flags false and has no
  // force_preferences. The cursor itself is not sent, only the differences from it.
  EXPECT_EQ(pushes[0].body,
            R"({"delta_keystrokes":1000,"delta_lifetime_stars":40,"delta_spent_stars":50,"device_hash":")" + kDeviceHash +
                R"(","device_label":"Windows","fishing":{"speciesRecords":{"carp":{"catchCount":1}}},)"
                R"("restaurant":{"clearedStages":[1]},"shop":{"lifetimeKeystrokes":5000,"lifetimeStars":100,"stars":30,)"
                R"("unlockedIds":["a"],"updatedAt":5,"version":3},"sync_cosmetics":false,"sync_nonce":"d-dddddddd-1700000000123",)"
                R"("sync_settings":false})");

  const auto& result = std::get<SyncRunResult>(outcome);
  // Cuts off everything before shopUpdated, so that only the update flags and the notice are
  // compared.
  EXPECT_EQ(sync_run_result_json(result).dump().substr(sync_run_result_json(result).dump().find("\"shopUpdated\"")),
            R"("shopUpdated":true,"settingsUpdated":false,"fishingUpdated":true,"restaurantUpdated":false,)"
            R"("rhythmUpdated":false,"notice":null})");
  // Each state's event carries what its file now holds.
  const auto shop_events = events_named("shop-state-synced");
  ASSERT_EQ(shop_events.size(), 1u);
  EXPECT_EQ(json::parse(shop_events[0]), json::parse(*read_shop_state(store_)));
  // Local a and cloud a, b, c become one list without a duplicate.
  EXPECT_EQ(json::parse(*read_shop_state(store_)).at("unlockedIds"), json::parse(R"(["a","b","c"])"));
  ASSERT_EQ(events_named("fishing-state-synced").size(), 1u);
  EXPECT_EQ(json::parse(events_named("fishing-state-synced")[0]), json::parse(*read_fishing_state(store_)));
  EXPECT_TRUE(events_named("restaurant-state-synced").empty()) << "an empty cloud restaurant is skipped";
  EXPECT_EQ(json::parse(*read_restaurant_state(store_)), json::parse(R"({"clearedStages":[1]})"));
  // The tray refresh comes last, after the state and account events, so it follows everything else
  // the run publishes.
  EXPECT_EQ(publisher_.events().back(), "tray");

  const auto session = stored();
  // The cursor is taken from the reply, not worked out from the local shop: lifetime stars become
  // 110 although this device pushed 100.
  EXPECT_EQ(session.sync_cursor, (SyncCursor{110, 70, 5000, 4}));
  EXPECT_EQ(session.last_sync_at, 1700000000u);
  EXPECT_EQ(session.user.display_name, "Mia") << "the refreshed user is stored";
  // Stars and unlocked count come from the merged snapshot, 40 and 3, and not from the summary's 7
  // and 2.
  EXPECT_EQ(session.cloud.stars, 40u);
  EXPECT_EQ(session.cloud.unlocked_count, 3u);
  // The snapshot's fishing was empty, so the one species counted here is the carp this device
  // pushed.
  EXPECT_EQ(session.cloud.fishing_discovered, 1u);
  EXPECT_FALSE(session.cloud.has_cosmetics) << "the snapshot's flag wins over the summary";
  EXPECT_TRUE(session.cloud.has_settings);
  EXPECT_EQ(session.cloud.settings_updated_at, 8u);
}

TEST_F(SyncRun, EveryAttemptOfOnePushSendsTheSameNonce) {
  sign_in_as("u1");
  route(kMe, 200, kMeOk);
  // Replies are served in order: a busy answer first, then a success for the retry.
  route(kPush, {reply(503, R"({"ok":false})"), reply(200, kPushOk)});
  ASSERT_TRUE(std::holds_alternative<SyncRunResult>(run()));
  const auto pushes = requests_to(kPush);
  ASSERT_EQ(pushes.size(), 2u);
  // Compares the whole bodies, so a nonce or time made afresh for each attempt would show up here.
  EXPECT_EQ(pushes[0].body, pushes[1].body);
  EXPECT_NE(pushes[0].body.find(R"("sync_nonce":"d-dddddddd-1700000000123")"), std::string::npos);
  EXPECT_EQ(pushes[0].body.find("\"shop\""), std::string::npos) << "no shop file, no shop and no deltas";
  EXPECT_EQ(pushes[0].body.find("delta_"), std::string::npos);
}

TEST_F(SyncRun, AnswersThatEndOrSkipARun) {
  struct Case {
    const char* name;
    std::vector<ScriptedReply> me;
    // The last reply of a list repeats, so a single entry also answers every retry.
    std::vector<ScriptedReply> push;
    bool succeeds;
    std::string error;
    bool signed_in_after;
    // Counts push requests, not pushes that succeeded, so retries are included.
    size_t pushes;
  };
  const std::string expired = "登录状态已过期或已被其他设备下线，请重新登录";
  // The account refresh signs out on a 401, or when ok is true but authenticated is missing or
  // false. A busy server, a missing ok or ok false proves nothing about the session, so the push
  // still goes. For the push, a clear refusal ends the run after one request, while an unreadable
  // reply is tried four times. Status 403 is a refusal even with ok true in the body.
  const Case cases[] = {
      {"me without authenticated signs out", {reply(200, R"({"ok":true})")}, {reply(200, kPushOk)}, false, expired, false, 0},
      {"me authenticated false signs out", {reply(200, R"({"ok":true,"authenticated":false})")}, {reply(200, kPushOk)}, false,
       expired, false, 0},
      {"me 401 signs out", {reply(401, R"({"ok":false})")}, {reply(200, kPushOk)}, false, expired, false, 0},
      {"me busy: the push still goes", {reply(500, R"({"ok":false})")}, {reply(200, kPushOk)}, true, "", true, 1},
      {"me without ok: the push still goes", {reply(200, R"({"authenticated":true})")}, {reply(200, kPushOk)}, true, "", true, 1},
      {"me ok false keeps the copy", {reply(200, R"({"ok":false})")}, {reply(200, kPushOk)}, true, "", true, 1},
      {"push 401 signs out", {reply(200, kMeOk)}, {reply(401, R"({"ok":false})")}, false, expired, false, 1},
      {"push 403 with ok true", {reply(200, kMeOk)}, {reply(403, R"({"ok":true,"message":"quota"})")}, false, "quota", true, 1},
      {"push refused with an empty message", {reply(200, kMeOk)}, {reply(200, R"({"ok":false,"message":""})")}, false, "", true,
       1},
      {"push refused without a message", {reply(200, kMeOk)}, {reply(200, R"({"ok":false})")}, false, "云同步失败，请稍后重试",
       true, 1},
      {"push never readable", {reply(200, kMeOk)}, {reply(200, R"({"cursor":{}})")}, false, "服务器返回了非预期响应，请稍后重试",
       true, 4},
      {"push reply with a key given twice", {reply(200, kMeOk)}, {reply(200, R"({"ok":false,"ok":true})")}, false,
       "服务器返回了非预期响应，请稍后重试", true, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The request log grows through all the cases, so each case counts from where the previous one
    // stopped.
    const size_t pushes_before = requests_to(kPush).size();
    // Signs in anew because the case before may have signed out, and resets the cursor for the
    // check below.
    sign_in_as("u1", SyncCursor{1, 1, 1, 1});
    route(kMe, c.me);
    route(kPush, c.push);
    const auto outcome = run();
    if (c.succeeds) {
      EXPECT_TRUE(std::holds_alternative<SyncRunResult>(outcome)) << error_of(outcome);
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(outcome)) << error_of(outcome);
      EXPECT_EQ(std::get<std::string>(outcome), c.error);
    }
    EXPECT_EQ(manager_.signed_in(), c.signed_in_after);
    // Signing out must remove the session file as well; clearing only the copy in memory would
    // bring the session back at the next start.
    EXPECT_EQ(std::filesystem::exists(dir_.path() / "account_session.json"), c.signed_in_after);
    EXPECT_EQ(requests_to(kPush).size() - pushes_before, c.pushes);
    // After a sign-out there is no stored session whose cursor could be read, so those cases are
    // left out.
    if (c.signed_in_after && !c.succeeds) {
      EXPECT_EQ(stored().sync_cursor, (SyncCursor{1, 1, 1, 1})) << "a refused push keeps the cursor";
    }
    if (!c.signed_in_after) {
      EXPECT_EQ(json::parse(events_named("account-updated").back()).at("authenticated"), false);
    }
  }
}

TEST_F(SyncRun, ASignOutDuringThePushWritesNothing) {
  sign_in_as("u1");
  put_shop(R"({"stars":1,"updatedAt":1})");
  route(kMe, 200, kMeOk);
  route(kPush, 200, R"({"ok":true,"snapshot":{"shop":{"stars":50,"unlockedIds":["z"]},"fishing":{}}})");
  // The sign-out lands after the push was sent and before its answer is used. The reply is a valid
  // success with a richer shop, so only a second look at the session can stop the write.
  on(kPush, [this](const SeenRequest&) { ASSERT_FALSE(manager_.save_account_session(std::nullopt)); });
  EXPECT_EQ(error_of(run()), "同步期间登录状态已变更，已放弃写入旧会话");
  EXPECT_EQ(*read_shop_state(store_), R"({"stars":1,"updatedAt":1})");
  // Not even an empty fishing file may be created from the snapshot.
  EXPECT_FALSE(read_fishing_state(store_));
  EXPECT_FALSE(manager_.signed_in());
}

TEST_F(SyncRun, ASignInDuringTheAccountRefreshStopsTheRun) {
  sign_in_as("u1");
  route(kMe, 401, R"({"ok":false})");
  // Elsewhere a 401 here signs the user out. This one answers tok-u1 while tok-u2 is already
  // stored, so the run has to compare tokens before it drops a session.
  on(kMe, [this](const SeenRequest&) {
    PersistedAccountSession other;
    other.session_token = "tok-u2";
    other.user.id = "u2";
    ASSERT_FALSE(manager_.save_account_session(other));
  });
  EXPECT_EQ(error_of(run()), "同步期间登录状态已变更，已中止旧会话同步");
  EXPECT_EQ(stored().session_token, "tok-u2") << "the new sign-in is not invalidated";
  // The run was started for u1, so it must stop before pushing anything once u2 is signed in.
  EXPECT_TRUE(requests_to(kPush).empty());
}

TEST_F(SyncRun, ARefusedShopWriteHoldsTheCursorBack) {
  sign_in_as("u1", SyncCursor{5, 0, 0, 1});
  put_shop(R"({"stars":9,"updatedAt":1})");
  json huge = json::array();
  // Each id is 11 characters, or 14 bytes with its quotes and comma, so the list comes to about
  // 420,000 bytes and the merged shop is refused by the store.
  for (int i = 0; i < 30000; ++i) huge.push_back("item-" + std::to_string(100000 + i));
  route(kMe, 200, kMeOk);
  route(kPush, 200,
        std::string(R"({"ok":true,"cursor":{"lastLifetimeStars":9,"lastRevision":2},"snapshot":{"shop":{"stars":9,"unlockedIds":)") +
            huge.dump() + "}}}");
  const auto outcome = run();
  // A refused write does not fail the run; it shows only in shop_updated and in the missing event.
  ASSERT_TRUE(std::holds_alternative<SyncRunResult>(outcome)) << error_of(outcome);
  EXPECT_FALSE(std::get<SyncRunResult>(outcome).shop_updated);
  EXPECT_TRUE(events_named("shop-state-synced").empty());
  EXPECT_EQ(*read_shop_state(store_), R"({"stars":9,"updatedAt":1})");
  // The reply offered revision 2. Taking it would record a merge that this device's shop file does
  // not contain.
  EXPECT_EQ(stored().sync_cursor, (SyncCursor{5, 0, 0, 1}));
  EXPECT_EQ(stored().last_sync_at, 1700000000u) << "the sync time still moves";
}

TEST_F(SyncRun, AProfileChangeDuringTheRunKeepsItsUser) {
  sign_in_as("u1");
  route(kMe, 200, kMeOk);
  route(kPush, 200, kPushOk);
  // Renames the user while the push is under way, after the run has already fetched the name Mia.
  // When the run saves its result it must change only its own fields and not write that older user
  // back.
  on(kPush, [this](const SeenRequest&) {
    auto update = manager_.update_session_if_current(
        "tok-u1", [](PersistedAccountSession& session) { session.user.display_name = "Renamed"; });
    ASSERT_EQ(update.kind, SessionUpdateKind::kStored);
  });
  ASSERT_TRUE(std::holds_alternative<SyncRunResult>(run()));
  EXPECT_EQ(stored().user.display_name, "Renamed");
  EXPECT_EQ(stored().sync_cursor.last_revision, 4u);
}

TEST_F(SyncRun, SnapshotsThatAreNotObjectsTouchNoFile) {
  sign_in_as("u1");
  put_fishing(R"({"speciesRecords":{"carp":{},"pike":{}}})");
  route(kMe, 200, R"({"ok":true,"authenticated":true})");
  // The snapshot is valid JSON but an array, so there is no state in it to merge; the run still
  // succeeds.
  route(kPush, 200, R"({"ok":true,"snapshot":["shop"]})");
  ASSERT_TRUE(std::holds_alternative<SyncRunResult>(run()));
  EXPECT_EQ(*read_fishing_state(store_), R"({"speciesRecords":{"carp":{},"pike":{}}})");
  EXPECT_EQ(stored().cloud.fishing_discovered, 2u) << "the larger of the old count and the pushed one";
  EXPECT_TRUE(events_named("fishing-state-synced").empty());
}

TEST_F(SyncRun, TwoTriggersAtOnceRunOneAfterTheOther) {
  sign_in_as("u1");
  ScriptedReply slow = reply(200, kPushOk);
  // The delay keeps the first run busy long enough for the second to start. Without the lock both
  // account refreshes would reach the server before the first push.
  slow.delay_before = 300ms;
  route(kMe, 200, kMeOk);
  route(kPush, {slow});
  auto first = std::async(std::launch::async, [this] { return run(); });
  auto second = std::async(std::launch::async, [this] { return run(); });
  EXPECT_TRUE(std::holds_alternative<SyncRunResult>(first.get()));
  EXPECT_TRUE(std::holds_alternative<SyncRunResult>(second.get()));
  // It does not matter which thread wins, since both send the same pair; what counts is that the
  // pairs do not interleave.
  EXPECT_EQ(seen(), (std::vector<std::string>{kMe, kPush, kMe, kPush}));
}

TEST_F(SyncRun, StatusNeverWaitsForARun) {
  sign_in_as("u1");
  // Holds the lock as a long sync would and asks for the status from another thread, so a status
  // call that needed the lock would time out.
  std::lock_guard held(manager_.sync_run_lock());
  auto status = std::async(std::launch::async, [this] { return manager_.account_get_status(); });
  ASSERT_EQ(status.wait_for(2s), std::future_status::ready);
  EXPECT_TRUE(status.get().authenticated);
}

}  // namespace
}  // namespace pawvella::testing
