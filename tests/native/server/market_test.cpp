// The market over HTTPS: works published with the operator command, acquisitions with stars, the ledger
// they share with sync pushes, packages, pins and the keyboard feed.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <map>
#include <thread>

#include "db_peek.h"
#include "market_helpers.h"
#include "skins/keyboard_package.h"
#include "skins/skin_package.h"

namespace pawvella::testing {
namespace {

// GoogleTest builds a new fixture object for each test, so each one has its own directory, server
// process, database and three accounts. Nothing a test publishes or buys reaches another.
class Market : public ::testing::Test {
 protected:
  void SetUp() override {
    // The number matches the first argument of push_body in that account's pushes: 1 for buyer_, 3
    // for poor_.
    buyer_ = sign_in(server_, "ann@example.com", 1);
    author_ = sign_in(server_, "ben@example.com", 2);
    poor_ = sign_in(server_, "cid@example.com", 3);
    // A fatal failure in SetUp keeps the test body from running, so tests may rely on the three
    // tokens.
    ASSERT_FALSE(buyer_.empty() || author_.empty() || poor_.empty());
    // The buyer earned 100 stars on her device.
    ASSERT_EQ(push(buyer_, push_body(1, "earn-1", shop_of(100, 100, 1000), 100, 0, 1000)).status, 200);
  }
  // The reply comes back unchecked, since some callers want its status and others its snapshot.
  HttpReply push(const std::string& token, const Json& body) {
    return server_.send_json("POST", "/v1/sync/push", body, token);
  }
  void publish_ok(const std::string& kind, const std::string& id, uint32_t version, uint64_t price,
                  std::vector<std::string> extra = {}) {
    // The price goes after the caller's own options, and is passed even when it is 0.
    extra.insert(extra.end(), {"--price", std::to_string(price)});
    const ExitResult r = publish(server_, kind, id, market_package(kind, id, version), extra);
    // Ends this helper only, so a test whose publish failed carries on and fails again at what it
    // does with the work.
    ASSERT_EQ(r.status, 0) << r.error_text;
  }
  // An empty token stands for a signed-out caller, which the tests use to expect 401.
  HttpReply acquire(const std::string& id, const std::string& token) {
    return server_.send("POST", "/v1/market/skins/" + id + "/acquire", "{}", token);
  }
  HttpReply pin(const std::string& id, bool pinned, const std::string& token) {
    return server_.send_json("PATCH", "/v1/market/library/" + id, {{"pinned_desktop", pinned}}, token);
  }
  // Lets a resent acquisition count as a new request.
  void forget_resent() { db_rows(server_.database(), "UPDATE request_replies SET created_at = created_at - 60"); }

  // Declared before server_, because members are built in this order and destroyed in reverse: the
  // directory exists before the server starts in it and goes after the server has stopped.
  TempDir dir_;
  // The server is given the same public key that publish() passes to the command, so both check
  // packages against one key.
  ServerProcess server_{dir_.path(), {"--code-cooldown", "0", "--skin-public-key", test_public_key_hex()}};
  std::string buyer_;
  std::string author_;
  std::string poor_;
};

// The buyer starts with 100 stars, so the 30-star keyboard leaves 70, and that balance has to hold
// through the resend, the repeat and the free work.
TEST_F(Market, AcquisitionsChargeOnceAndReadAsTheAppReadsThem) {
  publish_ok("keyboard", "kb-priced", 1, 30, {"--author", "ben@example.com"});
  publish_ok("keyboard", "kb-free", 1, 0);

  const HttpReply bought = acquire("kb-priced", buyer_);
  ASSERT_EQ(bought.status, 200) << bought.raw;
  expect_acquire(bought.body);
  // The whole body is compared, so an additional key would fail here, though expect_acquire would
  // let it pass. The keyboard is pinned at once because a slot is free.
  EXPECT_EQ(bought.body, (Json{{"ok", true}, {"price_stars", 30}, {"balance_stars", 70}, {"already_owned", false},
                               {"auto_pinned_desktop", true}}));
  // Resent at once: the same answer, charged once.
  const HttpReply resent = acquire("kb-priced", buyer_);
  // Compares the raw text: the stored reply comes back byte for byte, with already_owned still
  // false.
  EXPECT_EQ(resent.raw, bought.raw);
  // Ages the stored replies by 60. Without this the next request would get the first purchase's
  // answer once more instead of being decided anew.
  forget_resent();
  const HttpReply again = acquire("kb-priced", buyer_);
  // price_stars is what this request charged, not what the work costs, hence 0 for a work already
  // held.
  EXPECT_EQ(again.body, (Json{{"ok", true}, {"price_stars", 0}, {"balance_stars", 70}, {"already_owned", true},
                              {"auto_pinned_desktop", false}}));

  const HttpReply free = acquire("kb-free", buyer_);
  EXPECT_EQ(free.body["price_stars"], 0);
  EXPECT_EQ(free.body["balance_stars"], 70);
  EXPECT_EQ(free.body["already_owned"], false);

  // The author never bought the work, yet counts as holding it and pays nothing.
  const HttpReply own = acquire("kb-priced", author_);
  EXPECT_EQ(own.status, 200);
  EXPECT_EQ(own.body["already_owned"], true);
  EXPECT_EQ(own.body["price_stars"], 0);

  // This account has earned nothing, so the message names the full price of 30 as missing.
  const HttpReply short_of = acquire("kb-priced", poor_);
  EXPECT_EQ(short_of.status, 409);
  expect_simple_ok(short_of.body);
  EXPECT_EQ(short_of.body["ok"], false);
  EXPECT_EQ(short_of.body["message"], "星星不足，还差 30 ✦");

  EXPECT_EQ(acquire("no-such-work", buyer_).status, 404);
  EXPECT_EQ(acquire("kb-priced", "").status, 401);
  // The resend, the repeat, the author's request and the refusals left the count alone: one
  // charge, one sale.
  EXPECT_EQ(db_number(server_.database(), "SELECT sales_count FROM works WHERE id = 'kb-priced'"), 1);
}

// Purchases are booked on the server and device spending arrives with pushes, so the server has to
// add its own 40 to the total a device reports.
TEST_F(Market, AMarketChargeIsPartOfTheSpentTotalThePushesCarry) {
  publish_ok("skin", "sk-1", 1, 40);
  ASSERT_EQ(acquire("sk-1", buyer_).status, 200);
  // The device has not heard of the purchase yet: it pushes its old shop with nothing spent.
  const HttpReply before = push(buyer_, push_body(1, "after-1", shop_of(100, 100, 1000), 0, 0, 0));
  ASSERT_EQ(before.status, 200) << before.raw;
  // The pushed shop says 100 stars, but the reply holds 100 earned less the 40 charged. Taking the
  // device's figure would refund the purchase.
  EXPECT_EQ(before.body["snapshot"]["shop"]["stars"], 60);
  EXPECT_EQ(before.body["cursor"]["lastSpentStars"], 40);
  // Having taken the new balance, it pushes again: still nothing spent locally, the balance holds.
  const HttpReply after = push(buyer_, push_body(1, "after-2", shop_of(60, 100, 1000), 0, 0, 0));
  // If the charge were applied again on each push, this would read 20.
  EXPECT_EQ(after.body["snapshot"]["shop"]["stars"], 60);
  EXPECT_EQ(after.body["cursor"]["lastSpentStars"], 40);
  // The account summary has to agree with the snapshot the pushes return.
  EXPECT_EQ(server_.send("GET", "/v1/auth/me", {}, buyer_).body["cloud_summary"]["stars"], 60);
}

// Only a purchase is replayed to a resent request: a refusal for stars is decided again, so the buy
// retried right after the stars arrived goes through.
TEST_F(Market, ARefusedBuyRetriedAfterTheStarsArrivedSucceedsAtOnce) {
  publish_ok("keyboard", "kb-retry", 1, 100);
  const HttpReply refused = acquire("kb-retry", poor_);
  ASSERT_EQ(refused.status, 409) << refused.raw;
  EXPECT_EQ(refused.body["message"], "星星不足，还差 100 ✦");
  // 150 stars earned against a price of 100 leave the 50 checked below.
  ASSERT_EQ(push(poor_, push_body(3, "retry-earn", shop_of(150, 150, 1500), 150, 0, 1500)).status, 200);
  // forget_resent is left out on purpose: this is the same request as the refused one, sent again
  // at once, and a stored refusal would come back here as 409.
  const HttpReply bought = acquire("kb-retry", poor_);
  ASSERT_EQ(bought.status, 200) << bought.raw;
  EXPECT_EQ(bought.body["balance_stars"], 50);
  EXPECT_EQ(bought.body["already_owned"], false);
  // An unknown work is decided again too: published meanwhile, it can be taken at once.
  EXPECT_EQ(acquire("kb-later", poor_).status, 404);
  publish_ok("keyboard", "kb-later", 1, 0);
  EXPECT_EQ(acquire("kb-later", poor_).status, 200);
}

// Others see a name the account chose, else the neutral name (with the short id on a board, where many
// rows stand together); never a part of the e-mail. The owner's own view still falls back to it.
TEST_F(Market, AnAccountThatNeverNamedItselfShowsNoPartOfItsEmail) {
  // The address has distinctive parts, so that a plain text search finds a leak of one of them.
  const std::string alice = sign_in(server_, "priv.alice.1987@example.com", 4);
  ASSERT_FALSE(alice.empty());
  const Json me = server_.send("GET", "/v1/auth/me", {}, alice).body;
  // Her own view falls back to the part before the @.
  EXPECT_EQ(pick(me, "/user/display_name"), "priv.alice.1987");
  const std::string short_uid = pick(me, "/user/short_uid");
  // The only work this test publishes, so item 0 of the feed is hers.
  publish_ok("keyboard", "kb-a1", 1, 0, {"--author", "priv.alice.1987@example.com"});
  ASSERT_EQ(acquire("kb-a1", buyer_).status, 200);
  // Searches the raw reply rather than the name fields, so a leak under an unexpected key is found
  // too. The parts are searched one by one, which also catches a shortened address.
  const auto shows_no_email = [](const HttpReply& r, const std::string& where) {
    EXPECT_EQ(r.status, 200) << where << " " << r.raw;
    for (const char* part : {"priv", "alice", "example.com"}) {
      EXPECT_EQ(r.raw.find(part), std::string::npos) << where << " shows " << part << ": " << r.raw;
    }
  };
  const HttpReply feed = server_.send("GET", "/v1/market/skins?sort=latest", {}, {});
  shows_no_email(feed, "feed");
  // In the feed the neutral name stands alone and the short id has its own key. On the board,
  // below, the short id is joined to the name with a #.
  EXPECT_EQ(pick(feed.body, "/items/0/author"), (Json{{"shortUid", short_uid}, {"displayName", "帕维铲屎官"}}));
  shows_no_email(server_.send("GET", "/v1/market/library", {}, buyer_), "library");

  // The additional pair of braces around the entry makes "entries" an array holding one object.
  const auto score = [](uint64_t points) {
    return Json{{"pet_species", "cat"},
                {"entries", {{{"game", "fishing"}, {"board", "collection"}, {"score", points}, {"meta", Json::object()}}}}};
  };
  // 40 points against 30 put this account in row 0 and poor_ in row 1, which the checks on the
  // rows rely on.
  ASSERT_EQ(server_.send_json("POST", "/v1/leaderboard/submit", score(40), alice).status, 200);
  ASSERT_EQ(server_.send_json("POST", "/v1/leaderboard/submit", score(30), poor_).status, 200);
  // Asked with her token, because the reply's "me" part is checked as well.
  const HttpReply board = server_.send("GET", "/v1/leaderboard/top?game=fishing&board=collection", {}, alice);
  shows_no_email(board, "board");
  const Json rows = pick(board.body, "/entries");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["display_name"], "帕维铲屎官#" + short_uid);
  EXPECT_NE(rows[1]["display_name"], rows[0]["display_name"]) << "two unnamed players are told apart";
  EXPECT_EQ(pick(board.body, "/me/display_name"), "帕维铲屎官#" + short_uid);

  // A chosen name is shown as chosen.
  ASSERT_EQ(server_.send_json("PATCH", "/v1/auth/profile", {{"display_name", "爱丽丝"}}, alice).status, 200);
  // The work and the score were stored before the name was chosen, so this also shows that the
  // name is looked up when read and not kept with them.
  EXPECT_EQ(pick(server_.send("GET", "/v1/market/skins?sort=latest", {}, {}).body, "/items/0/author/displayName"), "爱丽丝");
  EXPECT_EQ(pick(server_.send("GET", "/v1/leaderboard/top?game=fishing&board=collection", {}, {}).body,
                 "/entries/0/display_name"),
            "爱丽丝");
}

// The boundary case: 20 stars against a price of 20 must pass, so a buy is refused only when the
// balance is below the price.
TEST_F(Market, ABuyerWithExactlyThePriceGetsTheWork) {
  publish_ok("skin", "sk-exact", 1, 20);
  ASSERT_EQ(push(poor_, push_body(3, "x-earn", shop_of(20, 20, 200), 20, 0, 200)).status, 200);
  const HttpReply bought = acquire("sk-exact", poor_);
  ASSERT_EQ(bought.status, 200) << bought.raw;
  // Nothing is left over, and a skin, unlike a keyboard in a free slot, isn't pinned by the
  // purchase.
  EXPECT_EQ(bought.body, (Json{{"ok", true}, {"price_stars", 20}, {"balance_stars", 0}, {"already_owned", false},
                               {"auto_pinned_desktop", false}}));
  EXPECT_EQ(db_number(server_.database(), "SELECT COUNT(*) FROM library WHERE work_id = 'sk-exact'"), 1);
}

// Stars spent on the device before it heard of a purchase are an overdraft the account owes: 0 until
// earned back, and later earnings pay it off first.
TEST_F(Market, AnOverdraftIsOwedUntilEarnedBack) {
  // Both are published up front: the first purchase leads to the debt, the second tests what can
  // be bought while it stands.
  publish_ok("skin", "sk-30", 1, 30);
  publish_ok("skin", "sk-5", 1, 5);
  ASSERT_EQ(push(poor_, push_body(3, "o-earn", shop_of(50, 50, 500), 50, 0, 500)).status, 200);
  const HttpReply bought = acquire("sk-30", poor_);
  ASSERT_EQ(bought.status, 200) << bought.raw;
  // 50 earned less the price of 30.
  EXPECT_EQ(bought.body["balance_stars"], 20);
  // Meanwhile the device redeemed its 50 stars locally and pushes that now: 80 spent of 50 earned.
  const HttpReply redeemed = push(poor_, push_body(3, "o-redeem", shop_of(0, 50, 500), 0, 50, 0));
  ASSERT_EQ(redeemed.status, 200) << redeemed.raw;
  // 50 earned less 80 spent is -30. The device is shown 0, never the negative balance.
  EXPECT_EQ(redeemed.body["snapshot"]["shop"]["stars"], 0);
  EXPECT_EQ(redeemed.body["snapshot"]["shop"]["lifetimeStars"], 50);
  // The cursor is what the device holds once it has taken the snapshot.
  EXPECT_EQ(redeemed.body["cursor"]["lastSpentStars"], 50);
  EXPECT_EQ(server_.send("GET", "/v1/auth/me", {}, poor_).body["cloud_summary"]["stars"], 0);
  // The shortfall is counted from the shown balance of 0, so the message asks for 5 and not for
  // 35.
  const HttpReply owed = acquire("sk-5", poor_);
  EXPECT_EQ(owed.status, 409) << owed.raw;
  EXPECT_EQ(owed.body["message"], "星星不足，还差 5 ✦");
  // 50 stars earned later pay off the 30 owed first.
  const HttpReply earned = push(poor_, push_body(3, "o-more", shop_of(50, 100, 600), 50, 0, 100));
  ASSERT_EQ(earned.status, 200) << earned.raw;
  // 100 earned in all less 80 spent. Had the debt been dropped when the balance was shown as 0,
  // this would read 50.
  EXPECT_EQ(earned.body["snapshot"]["shop"]["stars"], 20);
  // With the debt paid the cursor matches the true total again: 100 - 20 = 80.
  EXPECT_EQ(earned.body["cursor"]["lastSpentStars"], 80);
  EXPECT_EQ(server_.send("GET", "/v1/auth/me", {}, poor_).body["cloud_summary"]["stars"], 20);
}

// Ten purchases at 5 stars race with fifty pushes that report nothing spent. Whatever order the
// server takes them in, 50 of the 100 stars must be gone at the end.
TEST_F(Market, PushesAndAcquisitionsOnOneAccountNeverLoseACharge) {
  for (int i = 0; i < 10; ++i) publish_ok("skin", "race-" + std::to_string(i), 1, 5);
  std::vector<std::future<int>> calls;
  // These are started first, so that the purchases arrive while pushes are still being handled.
  for (int i = 0; i < 40; ++i) {
    // launch::async makes each call start on its own thread. With the default policy a call may
    // wait until get() and the race would be lost. The index is copied because the loop goes on
    // changing it.
    calls.push_back(std::async(std::launch::async, [&, i] {
      return push(buyer_, push_body(1, "race-pre-" + std::to_string(i), shop_of(100, 100, 1000), 0, 0, 0)).status;
    }));
  }
  for (int i = 0; i < 10; ++i) {
    calls.push_back(std::async(std::launch::async, [&, i] { return acquire("race-" + std::to_string(i), buyer_).status; }));
    calls.push_back(std::async(std::launch::async, [&, i] {
      return push(buyer_, push_body(1, "race-push-" + std::to_string(i), shop_of(100, 100, 1000), 0, 0, 0)).status;
    }));
  }
  // get() waits for the call, so no request is in flight when the final push is sent.
  for (auto& c : calls) EXPECT_EQ(c.get(), 200);
  const HttpReply last = push(buyer_, push_body(1, "race-last", shop_of(50, 100, 1000), 0, 0, 0));
  // A push that wrote back an old total would erase one or more charges and leave more than 50
  // here.
  EXPECT_EQ(last.body["snapshot"]["shop"]["stars"], 50);
  EXPECT_EQ(last.body["cursor"]["lastSpentStars"], 50);
}

TEST_F(Market, PackagesGoToOwnersAndTheAuthorOnly) {
  // The two works have different versions, 2 and 3, so a package or library entry mixed up with
  // the other would show.
  publish_ok("keyboard", "kb-pkg", 2, 10, {"--author", "ben@example.com"});
  publish_ok("skin", "sk-pkg", 3, 0);
  ASSERT_EQ(acquire("kb-pkg", buyer_).status, 200);
  ASSERT_EQ(acquire("sk-pkg", buyer_).status, 200);

  // The buyer holds the work by purchase, the author without having acquired it.
  for (const std::string& token : {buyer_, author_}) {
    const HttpReply got = server_.send("GET", "/v1/market/skins/kb-pkg/package", {}, token);
    ASSERT_EQ(got.status, 200) << got.raw;
    EXPECT_EQ(got.body["asset_kind"], "keyboard");
    // The envelope is put through the app's own parser with the public key, so the test covers
    // what the app would accept and not just the reply's shape.
    auto parsed = parse_keyboard_package(got.body["envelope"].dump(), test_public_key_hex());
    // A failed parse holds its message as a string. The streamed part is evaluated only when the
    // assertion fails, so std::get doesn't throw on a good package.
    ASSERT_TRUE(std::holds_alternative<ParsedKeyboardPackage>(parsed)) << std::get<std::string>(parsed);
    EXPECT_EQ(std::get<ParsedKeyboardPackage>(parsed).payload.marketplace_id, "kb-pkg");
    EXPECT_EQ(std::get<ParsedKeyboardPackage>(parsed).payload.keyboard_version, 2u);
  }
  const HttpReply skin = server_.send("GET", "/v1/market/skins/sk-pkg/package", {}, buyer_);
  EXPECT_EQ(skin.body["asset_kind"], "skin");
  auto parsed = parse_skin_package(skin.body["envelope"].dump(), test_public_key_hex());
  ASSERT_TRUE(std::holds_alternative<VerifiedSkinPackage>(parsed)) << std::get<std::string>(parsed);
  EXPECT_EQ(std::get<VerifiedSkinPackage>(parsed).payload.skin_version, 3u);

  // The work exists but this account doesn't hold it: 403, while an unknown id below gets 404.
  const HttpReply foreign = server_.send("GET", "/v1/market/skins/kb-pkg/package", {}, poor_);
  EXPECT_EQ(foreign.status, 403);
  EXPECT_EQ(foreign.body["ok"], false);
  EXPECT_EQ(server_.send("GET", "/v1/market/skins/none/package", {}, buyer_).status, 404);

  const Json library = server_.send("GET", "/v1/market/library", {}, buyer_).body;
  expect_library(library);
  // Works are split by kind, the keyboard under "keyboards" and the skin under "items".
  ASSERT_EQ(library["keyboards"].size(), 1u);
  ASSERT_EQ(library["items"].size(), 1u);
  // Set by the purchase itself; the test never sends a pin request.
  EXPECT_EQ(library["keyboards"][0]["pinnedDesktop"], true);
  // The keyboard's version is delivered under skinVersion as well.
  EXPECT_EQ(library["keyboards"][0]["skinVersion"], 2);
  EXPECT_EQ(library["keyboards"][0]["author"]["displayName"].is_string(), true);
  EXPECT_EQ(library["keyboard_pinned_count"], 1);
  EXPECT_EQ(library["pin_limit"], 5);
  EXPECT_EQ(library["keyboard_pin_limit"], 5);
  // The author holds the work too.
  EXPECT_EQ(server_.send("GET", "/v1/market/library", {}, author_).body["keyboards"][0]["source"], "authored");
}

TEST_F(Market, PinsStayWithinTheLimitEvenAllAtOnce) {
  std::vector<std::string> ids;
  for (int i = 0; i < 20; ++i) {
    ids.push_back("kb-pin-" + std::to_string(i));
    // Price 0 keeps stars out of this test, so slots are the one thing that can run out.
    publish_ok("keyboard", ids.back(), 1, 0);
  }
  // Five are pinned on acquisition; unpin them, then pin all 20 at once.
  for (const auto& id : ids) ASSERT_EQ(acquire(id, buyer_).status, 200);
  // Only five of the twenty are pinned at this point, so this also shows that unpinning a work
  // that isn't pinned gives 200.
  for (const auto& id : ids) ASSERT_EQ(pin(id, false, buyer_).status, 200);
  std::vector<std::future<int>> pins;
  // The id is copied into each call, and launch::async lets the requests overlap. Sent one after
  // another they would not show a gap between counting the pins and adding one.
  for (const auto& id : ids) pins.push_back(std::async(std::launch::async, [&, id] { return pin(id, true, buyer_).status; }));
  int ok = 0;
  int full = 0;
  for (auto& p : pins) {
    const int status = p.get();
    // The comparisons add 0 or 1. A status other than 200 or 409 counts in neither sum, so the two
    // checks below would miss their totals of 5 and 15.
    ok += status == 200;
    full += status == 409;
  }
  EXPECT_EQ(ok, 5);
  EXPECT_EQ(full, 15);
  const Json library = server_.send("GET", "/v1/market/library", {}, buyer_).body;
  EXPECT_EQ(library["keyboard_pinned_count"], 5);
  EXPECT_EQ(library["keyboards"].size(), 20u);

  // Which five won the race is not known. If this work is among them the request gives 200, so the
  // message is checked only on a refusal.
  const HttpReply refused = pin(ids[19], true, buyer_);
  if (refused.status == 409) {
    EXPECT_EQ(refused.body["message"], "桌面槽位已满，请先移出一把后再装到桌面");
  }
  // Pinning twice is fine; unpinning keeps the work.
  const std::string pinned_id = library["keyboards"][0]["id"];
  EXPECT_EQ(pin(pinned_id, true, buyer_).status, 200);
  EXPECT_EQ(pin(pinned_id, false, buyer_).body, (Json{{"ok", true}}));
  EXPECT_EQ(server_.send("GET", "/v1/market/library", {}, buyer_).body["keyboards"].size(), 20u);
  // This account doesn't hold the work, so there is no library entry to pin.
  EXPECT_EQ(pin(ids[0], true, poor_).status, 404);
  // A string is not taken for true: the field has to be a JSON boolean.
  EXPECT_EQ(server_.send_json("PATCH", "/v1/market/library/" + ids[0], {{"pinned_desktop", "yes"}}, buyer_).status, 422);
}

// There are five keyboard slots, so works 0 to 4 are pinned on acquisition and the sixth isn't.
TEST_F(Market, AcquiringAKeyboardPinsItOnlyWhileASlotIsFree) {
  for (int i = 0; i < 6; ++i) publish_ok("keyboard", "kb-auto-" + std::to_string(i), 1, 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(acquire("kb-auto-" + std::to_string(i), buyer_).body["auto_pinned_desktop"], true);
  EXPECT_EQ(acquire("kb-auto-5", buyer_).body["auto_pinned_desktop"], false);
}

TEST_F(Market, FeedSortsPagesAndSearchesLiterally) {
  publish_ok("keyboard", "kb-old", 1, 10);
  publish_ok("keyboard", "kb-pct", 1, 0, {"--featured"});
  publish_ok("keyboard", "kb-hot", 1, 5);
  // Sets dates of 100, 200 and 300, sales of 9 for one work, and names that hold a % and a _. With
  // fixed values the expected orders don't depend on how quickly the publishes ran.
  db_rows(server_.database(),
          "UPDATE works SET created_at = CASE id WHEN 'kb-old' THEN 100 WHEN 'kb-pct' THEN 200 ELSE 300 END, "
          "sales_count = CASE id WHEN 'kb-hot' THEN 9 ELSE 0 END, "
          "name = CASE id WHEN 'kb-pct' THEN '100% 手感' WHEN 'kb-old' THEN 'a_b 键盘' ELSE name END");
  // Checks each reply against the app's reading rules before it takes the ids in order, so the
  // comparisons below cover the shape too.
  const auto ids = [&](const std::string& query, const std::string& token = {}) {
    const HttpReply r = server_.send("GET", "/v1/market/skins?kind=keyboard&" + query, {}, token);
    EXPECT_EQ(r.status, 200) << query << " " << r.raw;
    expect_feed(r.body);
    std::vector<std::string> out;
    for (const Json& item : r.body["items"]) out.push_back(item["id"]);
    return out;
  };
  using V = std::vector<std::string>;
  // kb-hot leads with 9 sales. The other two tie at 0 and the newer comes first, 200 before 100.
  EXPECT_EQ(ids("sort=hot&limit=24"), (V{"kb-hot", "kb-pct", "kb-old"}));
  // The featured work goes ahead of one with more sales.
  EXPECT_EQ(ids("sort=featured"), (V{"kb-pct", "kb-hot", "kb-old"}));
  EXPECT_EQ(ids("sort=latest"), (V{"kb-hot", "kb-pct", "kb-old"}));
  EXPECT_EQ(ids("sort=free"), (V{"kb-pct"}));
  // The query decodes to a single %. Passed on as an SQL LIKE wildcard it would match all three
  // names instead of the one that contains it.
  EXPECT_EQ(ids("sort=latest&q=%25"), (V{"kb-pct"}));
  // In LIKE an underscore matches any one character, so here too an unescaped search would return
  // all three.
  EXPECT_EQ(ids("sort=latest&q=_"), (V{"kb-old"}));
  // A backslash, which none of the names contains. It must be searched for as itself and give an
  // empty result, not an error.
  EXPECT_EQ(ids("sort=latest&q=%5C"), (V{}));
  // Percent-encoded UTF-8 for the two Chinese characters in kb-pct's name.
  EXPECT_EQ(ids("sort=latest&q=%E6%89%8B%E6%84%9F"), (V{"kb-pct"}));

  // Three works at two to a page leave one on page 2, while the total still counts all three.
  const Json page = server_.send("GET", "/v1/market/skins?kind=keyboard&sort=latest&page=2&limit=2", {}, {}).body;
  EXPECT_EQ(page["page"], 2);
  EXPECT_EQ(page["total"], 3);
  EXPECT_EQ(page["has_more"], false);
  EXPECT_EQ(page["items"].size(), 1u);
  EXPECT_EQ(server_.send("GET", "/v1/market/skins?kind=keyboard&sort=latest&page=1&limit=2", {}, {}).body["has_more"],
            true);
  // A page past the end is empty and says so; a limit past its range is brought into it; other words are
  // refused.
  const Json past = server_.send("GET", "/v1/market/skins?sort=hot&page=99&limit=999", {}, {}).body;
  // The page number is echoed as asked, not pulled back to the last page that exists.
  EXPECT_EQ(past["page"], 99);
  EXPECT_EQ(past["items"], Json::array());
  EXPECT_EQ(past["has_more"], false);
  EXPECT_TRUE(past["next_after"].is_null());
  // Each entry spoils one parameter and leaves out the others, so the refusal can be put down to
  // that one. A negative limit is refused, unlike one that is too large.
  for (const char* bad : {"sort=cheap", "kind=skin", "page=x", "limit=-1", "after=x", "after=2.0.0.kb-old",
                          "after=1.2.3.no/slash"}) {
    EXPECT_EQ(server_.send("GET", std::string("/v1/market/skins?") + bad, {}, {}).status, 422) << bad;
  }

  // A viewer only with a valid token; a bad token reads as signed out.
  ASSERT_EQ(acquire("kb-hot", buyer_).status, 200);
  // The purchase raises kb-hot from 9 sales to 10, so it stays at item 0.
  const Json signed_in = server_.send("GET", "/v1/market/skins?sort=hot", {}, buyer_).body;
  EXPECT_EQ(signed_in["items"][0]["viewer"],
            (Json{{"owned", true}, {"isAuthor", false}, {"liked", false}, {"favorited", false}, {"pinnedDesktop", true}}));
  // A signed-in viewer gets a viewer object for works not owned as well, with owned false.
  EXPECT_EQ(signed_in["items"][1]["viewer"]["owned"], false);
  const HttpReply bad_token = server_.send("GET", "/v1/market/skins?sort=hot", {}, "not-a-token");
  EXPECT_EQ(bad_token.status, 200);
  // Null rather than an object full of false values is how the feed marks a signed-out reader.
  EXPECT_TRUE(bad_token.body["items"][0]["viewer"].is_null());
}

// Seeds `count` published keyboards straight into the database, `w0000` up; sales and dates repeat, so
// every sort has long runs of ties.
void seed_keyboards(const ServerProcess& server, int count) {
  bool ok = false;
  // Rows go in without the publish command, which would need a process for each work, and their
  // envelope is an empty object. For i from 0 to count - 1 the id is w followed by 10000 + i, so
  // ids have five digits and sort as text in the order of i. Price repeats every 3 works, sales
  // every 4, dates every 7, and each tenth work is featured.
  db_rows(server.database(),
          "INSERT INTO works(id, slug, kind, name, description, species, author_id, price_stars, allow_remix, "
          "skin_version, cover_url, is_featured, likes_count, sales_count, created_at, published, envelope) "
          "SELECT 'w' || (10000 + i), 'w' || i, 'keyboard', 'Keyboard ' || i, '', '', NULL, (i % 3) * 5, 0, 1, '', "
          "CASE WHEN i % 10 = 0 THEN 1 ELSE 0 END, 0, i % 4, 1000 + i % 7, 1, '{}' FROM (WITH RECURSIVE n(i) AS "
          "(SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count - 1) + ") SELECT i FROM n) AS s",
          &ok);
  // Ends this function only; the calling test continues.
  ASSERT_TRUE(ok);
}

// Paging by page number or by the cursor of the page before reaches every work exactly once and then says
// there is no more; a page is never answered with another page's works.
TEST_F(Market, PagingACatalogueToTheEndShowsEveryWorkOnce) {
  // Not a multiple of the page size: 1303 = 54 * 24 + 7, so the last page is a short one of 7. The
  // 435 free works end the same way, with 3 on page 19.
  constexpr int kWorks = 1303;
  seed_keyboards(server_, kWorks);
  // One kept-alive connection, as the app's client holds it.
  httplib::SSLClient http("127.0.0.1", server_.port());
  keep_alive_to(http, server_);
  for (const char* sort : {"hot", "featured", "latest", "free"}) {
    // Works 0, 3, 6 up to 1302 cost nothing: 1302 / 3 + 1 = 435.
    const size_t expected = std::string(sort) == "free" ? 435 : kWorks;  // every third work is free
    for (const bool by_cursor : {false, true}) {
      SCOPED_TRACE(std::string(sort) + (by_cursor ? " by cursor" : " by page"));
      std::map<std::string, int> seen;
      std::string after;
      int pages = 0;
      // The longest walk needs 55 pages. The cap of 100 ends the loop if has_more should never
      // turn false.
      for (int page = 1; page <= 100; ++page) {
        std::string path = std::string("/v1/market/skins?kind=keyboard&limit=24&sort=") + sort;
        // The first page has no cursor before it, so both ways of paging start with page=1.
        path += by_cursor && page > 1 ? "&after=" + after : "&page=" + std::to_string(page);
        const auto r = http.Get(path.c_str());
        // The result is empty when the connection fails, so it is tested before the status is
        // read.
        ASSERT_TRUE(r && r->status == 200) << path;
        const Json body = Json::parse(r->body);
        expect_feed(body);
        ++pages;
        for (const Json& item : body["items"]) ++seen[item["id"]];
        EXPECT_EQ(body["total"], expected);
        // has_more on the page before promised at least one more work. Here a promise made at the
        // exact end of the list would show.
        EXPECT_EQ(body["items"].empty(), false) << "page " << page << " empty while the one before had more";
        if (!body["has_more"]) {
          EXPECT_TRUE(body["next_after"].is_null());
          break;
        }
        // Read only when there are more works. On the last page the value is null, which can't be
        // converted to a string.
        after = body["next_after"];
      }
      // The number of distinct ids shows works that were skipped, and the counts below show works
      // that came twice. With long runs of ties, an order that isn't total would cause either.
      EXPECT_EQ(seen.size(), expected);
      // Rounds up: (1303 + 23) / 24 = 55 and (435 + 23) / 24 = 19.
      EXPECT_EQ(pages, static_cast<int>((expected + 23) / 24));
      for (const auto& [id, times] : seen) EXPECT_EQ(times, 1) << id;
      const std::string past = std::string("/v1/market/skins?kind=keyboard&limit=24&sort=") + sort + "&page=" +
                               std::to_string(pages + 1);
      const auto beyond_reply = http.Get(past.c_str());
      ASSERT_TRUE(beyond_reply);
      const Json beyond = Json::parse(beyond_reply->body);
      EXPECT_EQ(beyond["items"], Json::array());
      EXPECT_EQ(beyond["has_more"], false);
    }
  }
}

// A work stored before the publish limits (a 1,000-character name, a 1.4 MB description) costs the feed no
// more than any other work, and publishing holds keyboards to the skins' limits.
TEST_F(Market, FeedRepliesStaySmallWhateverAWorkHolds) {
  seed_keyboards(server_, 50);
  // Written straight to the database because publishing would refuse such text. Sent whole, fifty
  // descriptions of 1.4 MB would make a reply of about 70 MB.
  db_rows(server_.database(), "UPDATE works SET name = '" + std::string(1000, 'N') + "', description = '" +
                                  std::string(1400000, 'D') + "', cover_url = '/" + std::string(2000, 'c') + "'");
  const HttpReply r = server_.send("GET", "/v1/market/skins?kind=keyboard&sort=latest&limit=50", {}, {});
  ASSERT_EQ(r.status, 200);
  ASSERT_EQ(r.body["items"].size(), 50u);
  // Name and description are cut to 32 and 200 characters, the same lengths at which publishing
  // draws its limit further down.
  EXPECT_EQ(r.body["items"][0]["name"], std::string(32, 'N'));
  EXPECT_EQ(r.body["items"][0]["description"], std::string(200, 'D'));
  // An overlong cover address is left out altogether, not cut like the texts: a shortened address
  // would point somewhere else.
  EXPECT_EQ(r.body["items"][0]["coverUrl"], "");
  // Leaves about 5 KB for each of the 50 works.
  EXPECT_LT(r.raw.size(), 256u * 1024);

  // The character takes three bytes in UTF-8, so 32 of them are 96 bytes. A limit counted in bytes
  // would wrongly refuse the rows that are meant to pass.
  const auto long_text = [](size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += "键";
    return out;
  };
  struct Row {
    const char* name;
    nlohmann::ordered_json payload;
    bool taken;
  };
  // Each limit is tried at its exact length and one character above.
  const std::vector<Row> rows = {
      {"name of 32 characters", {{"name", long_text(32)}}, true},
      {"name of 33 characters", {{"name", long_text(33)}}, false},
      {"description of 200 characters", {{"description", long_text(200)}}, true},
      {"description of 201 characters", {{"description", long_text(201)}}, false},
  };
  int n = 0;
  for (const Row& row : rows) {
    // Each row has an id of its own, so a refusal can't come from a version already published
    // under that id.
    const std::string id = "kb-size-" + std::to_string(n++);
    const ExitResult published = publish(server_, "keyboard", id, market_package("keyboard", id, 1, row.payload));
    EXPECT_EQ(published.status == 0, row.taken) << row.name << ": " << published.error_text;
  }
}

// The library comes in pages: following the cursors from the first page reaches every entry once, pinned
// first, with the whole library's counts on every page; a cursor made before the library changed is
// refused, so no walk joins pages of two moments. Without a page the old whole reply still comes.
TEST_F(Market, LibraryPagesReachEveryEntryOnceAndRefuseAChangedLibrary) {
  constexpr int kEntries = 1303;
  seed_keyboards(server_, kEntries);
  const std::string me = pick(server_.send("GET", "/v1/auth/me", {}, buyer_).body, "/user/id");
  bool ok = false;
  // Fills the library directly, which also gets past the pin limit of five. Date 1003 means i % 7
  // = 3 and no sales means i % 4 = 0; both hold for i = 24, 52, 80 and so on in steps of 28.
  db_rows(server_.database(),
          "INSERT INTO library(account_id, work_id, kind, source, price_paid, pinned, acquired_at) SELECT '" + me +
              "', id, kind, 'acquired', 0, CASE WHEN created_at = 1003 AND sales_count = 0 THEN 1 ELSE 0 END, "
              "created_at FROM works",
          &ok);
  ASSERT_TRUE(ok);
  httplib::SSLClient http("127.0.0.1", server_.port());
  keep_alive_to(http, server_);
  const httplib::Headers auth{{"Authorization", "Bearer " + buyer_}};
  // Status 0 stands for a failed connection. Parsing with exceptions off turns a reply that isn't
  // JSON into a discarded value, so the status can still be reported.
  const auto get = [&](const std::string& path) {
    const auto r = http.Get(path.c_str(), auth);
    return r ? std::make_pair(r->status, Json::parse(r->body, nullptr, false)) : std::make_pair(0, Json());
  };
  // Every 28th work from the 24th is pinned: 46 of them.
  uint64_t pinned_now = 46;
  // Follows the cursors from the first page and returns the last status with the ids seen so far.
  // `between` runs after a page has been read and before the next is asked for, which is where a
  // test can change the library.
  const auto walk = [&](int limit, const std::function<void(int)>& between = {}) {
    std::map<std::string, int> seen;
    std::vector<bool> pinned_order;
    std::string after;
    for (int page = 0; page < 100; ++page) {
      const auto [status, body] = get("/v1/market/library?limit=" + std::to_string(limit) + (after.empty() ? "" : "&after=" + after));
      // A refused page ends the walk early, and the caller gets that status along with the partial
      // result.
      if (status != 200) return std::make_pair(status, seen);
      expect_library(body);
      // Each page reports the count of the whole library, not its own number of entries.
      EXPECT_EQ(body["total"], kEntries);
      EXPECT_EQ(body["keyboard_pinned_count"], pinned_now);
      for (const Json& item : body["keyboards"]) {
        ++seen[item["id"]];
        pinned_order.push_back(item["pinnedDesktop"]);
      }
      if (!body["has_more"]) {
        EXPECT_TRUE(body["next_after"].is_null());
        break;
      }
      after = body["next_after"];
      if (between) between(page);
    }
    // With greater, true must come before false, across page borders too: a pinned entry after an
    // unpinned one fails.
    EXPECT_TRUE(std::is_sorted(pinned_order.begin(), pinned_order.end(), std::greater<>())) << "pinned first";
    return std::make_pair(200, seen);
  };
  const auto [status, seen] = walk(100);
  ASSERT_EQ(status, 200);
  EXPECT_EQ(seen.size(), static_cast<size_t>(kEntries));
  for (const auto& [id, times] : seen) EXPECT_EQ(times, 1) << id;

  // A pin changed between two pages: the next page is refused, and a new walk sees the new pin.
  const auto [changed, partial] = walk(500, [&](int page) {
    // Acts once, after the first page of 500 with 803 entries still to come. w10024 is i = 24, the
    // first of the pinned works, so the request really changes something.
    if (page == 0) {
      ASSERT_EQ(pin("w10024", false, buyer_).status, 200);
    }
  });
  // The 409 answers the second page, whose cursor was made before the unpin.
  EXPECT_EQ(changed, 409);
  pinned_now = 45;
  // A cursor in the right form that doesn't belong to the library as it is now. It gets 409 with a
  // code a program can test, while a malformed one gets 422.
  const auto [refused_status, refused] = get("/v1/market/library?limit=500&after=0.1000.0.w10000");
  EXPECT_EQ(refused_status, 409);
  EXPECT_EQ(refused["code"], "library_changed");
  EXPECT_EQ(refused["message"], "云端作品库刚刚有变化，请重新同步");
  // Starting over works at once, and this walk checks the new pin count of 45 on each page.
  EXPECT_EQ(walk(500).first, 200);

  // Neither a limit nor a cursor is given, so all 1303 entries come in one reply.
  const auto [whole_status, whole] = get("/v1/market/library");
  ASSERT_EQ(whole_status, 200);
  expect_library(whole);
  EXPECT_EQ(whole["keyboards"].size(), static_cast<size_t>(kEntries));
  EXPECT_EQ(whole["has_more"], false);
  for (const char* bad : {"limit=x", "limit=10&after=1.2", "after=9.1.1.w1", "limit=10&after=0.1.1.bad/id"}) {
    EXPECT_EQ(get(std::string("/v1/market/library?") + bad).first, 422) << bad;
  }
}

TEST_F(Market, PublishTakesOnlySignedRisingWorksOfTheirKind) {
  const std::string key = test_public_key_hex();
  // Returns the parser's own error for a file. std::get throws if the parser accepts it, so this
  // may be called only for files the parser refuses.
  const auto parser_message = [&](const std::string& kind, const std::string& file) {
    if (kind == "skin") return std::get<std::string>(parse_skin_package(file, key));
    return std::get<std::string>(parse_keyboard_package(file, key));
  };
  const auto tampered = [](const std::string& kind, const std::string& id, nlohmann::ordered_json tamper) {
    nlohmann::ordered_json payload{{kind == "skin" ? "marketplaceSkinId" : "marketplaceId", id}};
    return build_package(package_row(kind, 3, payload, std::move(tamper)));
  };
  struct Row {
    const char* name;
    std::string kind;
    std::string file;
    bool parser_refuses;
    // A part of the command's error text to look for. It is left empty in rows where the parser
    // refuses, as the parser's message is used there.
    const char* message;  // when the parser takes it
  };
  // The first four files fail in the parser. The last two parse well and must be refused by the
  // command itself, one for its package version and one because the id inside differs from the id
  // given.
  const std::vector<Row> rows = {
      {"tampered keyboard", "keyboard", tampered("keyboard", "kb-x", {{"payloadSuffixUnsigned", "AA"}}), true, ""},
      {"unsigned keyboard", "keyboard", tampered("keyboard", "kb-x", {{"omitSig", true}}), true, ""},
      {"foreign-signed skin", "skin", tampered("skin", "kb-x", {{"signer", "foreign"}}), true, ""},
      {"keyboard as a skin", "skin", market_package("keyboard", "kb-x", 1), true, ""},
      {"account skin", "skin", package_file("skin", "kb-x", 4), false, "signed v3"},
      {"other work's id", "keyboard", market_package("keyboard", "kb-other", 1), false, "marketplaceId"},
  };
  for (const Row& row : rows) {
    const ExitResult r = publish(server_, row.kind, "kb-x", row.file);
    EXPECT_NE(r.status, 0) << row.name;
    // The command has to pass on the parser's message, so the expectation comes from the parser
    // and not from a copied text. The conditional calls it only for rows it refuses.
    const std::string expected = row.parser_refuses ? parser_message(row.kind, row.file) : row.message;
    EXPECT_NE(r.error_text.find(expected), std::string::npos) << row.name << ": " << r.error_text;
  }
  // None of the refused files left a row behind.
  EXPECT_EQ(db_number(server_.database(), "SELECT COUNT(*) FROM works"), 0);

  publish_ok("keyboard", "kb-x", 2, 0);
  // An equal version is refused like a lower one: after 2 a work can only go to 3 or above.
  for (uint32_t version : {2u, 1u}) {
    const ExitResult r = publish(server_, "keyboard", "kb-x", market_package("keyboard", "kb-x", version));
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.error_text.find("not above"), std::string::npos) << r.error_text;
  }
  publish_ok("keyboard", "kb-x", 3, 0);
  EXPECT_EQ(server_.send("GET", "/v1/market/skins?sort=latest", {}, {}).body["items"][0]["skinVersion"], 3);
  // kb-y has never been published, so the version rule can't be the cause: the first is refused
  // for an author without an account, the second for its cover address.
  EXPECT_NE(publish(server_, "keyboard", "kb-y", market_package("keyboard", "kb-y", 1), {"--author", "nobody@x.org"}).status, 0);
  EXPECT_NE(publish(server_, "keyboard", "kb-y", market_package("keyboard", "kb-y", 1), {"--cover", "http://x/c.png"}).status, 0);

  // Hidden: gone from the feed and from sale, kept by its owners.
  ASSERT_EQ(acquire("kb-x", buyer_).status, 200);
  const ExitResult hidden =
      run_server_to_exit({"unpublish-work", "--database", server_.database(), "--id", "kb-x"});
  ASSERT_EQ(hidden.status, 0) << hidden.error_text;
  EXPECT_EQ(server_.send("GET", "/v1/market/skins?sort=latest", {}, {}).body["total"], 0);
  // To someone who doesn't hold it, a hidden work looks like an unknown one.
  EXPECT_EQ(acquire("kb-x", poor_).status, 404);
  EXPECT_EQ(server_.send("GET", "/v1/market/library", {}, buyer_).body["keyboards"].size(), 1u);
  // Owners can still download the package, so hiding a work doesn't take it from those who have
  // it.
  EXPECT_EQ(server_.send("GET", "/v1/market/skins/kb-x/package", {}, buyer_).status, 200);
}

}  // namespace
}  // namespace pawvella::testing
