// Reading rules of the account records and the cloud summary, and the exact status text.
#include <gtest/gtest.h>

#include "account/account_records.h"
#include "account/account_status.h"
#include "util/json_strict.h"

namespace pawvella {
namespace {

// Unwraps the strict parser's variant. std::get throws std::bad_variant_access when the text did
// not parse, so a mistyped literal ends the test with an exception instead of passing for a record
// the reader refused.
nlohmann::json parse(const std::string& text) { return std::get<nlohmann::json>(parse_json_strict(text)); }

TEST(AccountRecords, ReadsUsersByTheRecordRules) {
  struct Row {
    const char* name;
    const char* text;
    bool readable;
    // Compared only when readable is true, so refused rows can leave it empty.
    AccountUser expected;
  };
  // Both spellings must produce this same record. No optional field holds its default here, so a
  // key that was silently skipped would show as a difference.
  const AccountUser full{"u1", "S1", "a@b.c", "Nick", "cat:#112233", true, 17};
  // What the reader fills in when avatarColor, hasPassword and createdAt are absent: the colour
  // #c97b3e, false and 0.
  const AccountUser defaults{"u1", "S1", "a@b.c", "Nick", "#c97b3e", false, 0};
  // Absence and null are different things: a missing avatarColor takes the default, a null one
  // refuses the whole record. Two spellings of one key are refused even when their values agree.
  // Times must be written as plain non-negative integers: 1e3 is refused although it equals 1000,
  // and 18446744073709551616 is 2^64, one more than an unsigned 64-bit value can hold.
  const Row rows[] = {
      {"camel case",
       R"({"id":"u1","shortUid":"S1","email":"a@b.c","displayName":"Nick","avatarColor":"cat:#112233","hasPassword":true,"createdAt":17})",
       true, full},
      {"snake case, reordered",
       R"({"created_at":17,"has_password":true,"avatar_color":"cat:#112233","display_name":"Nick","email":"a@b.c","short_uid":"S1","id":"u1"})",
       true, full},
      {"unknown keys skipped",
       R"({"id":"u1","x":[null],"shortUid":"S1","email":"a@b.c","displayName":"Nick","y":{"z":1}})", true, defaults},
      {"defaults", R"({"id":"u1","shortUid":"S1","email":"a@b.c","displayName":"Nick"})", true, defaults},
      {"both spellings",
       R"({"id":"u1","shortUid":"S1","short_uid":"S1","email":"a@b.c","displayName":"Nick"})",
       false,
       {}},
      {"no email", R"({"id":"u1","shortUid":"S1","displayName":"Nick"})", false, {}},
      {"null avatar",
       R"({"id":"u1","shortUid":"S1","email":"a@b.c","displayName":"Nick","avatarColor":null})",
       false,
       {}},
      {"number as id", R"({"id":1,"shortUid":"S1","email":"a@b.c","displayName":"Nick"})", false, {}},
      {"string flag",
       R"({"id":"u1","shortUid":"S1","email":"a@b.c","displayName":"Nick","hasPassword":"true"})",
       false,
       {}},
      {"negative time",
       R"({"id":"u1","shortUid":"S1","email":"a@b.c","displayName":"Nick","createdAt":-1})",
       false,
       {}},
      {"fraction time",
       R"({"id":"u1","shortUid":"S1","email":"a@b.c","displayName":"Nick","createdAt":1.5})",
       false,
       {}},
      {"exponent time",
       R"({"id":"u1","shortUid":"S1","email":"a@b.c","displayName":"Nick","createdAt":1e3})",
       false,
       {}},
      {"beyond 64 bits",
       R"({"id":"u1","shortUid":"S1","email":"a@b.c","displayName":"Nick","createdAt":18446744073709551616})",
       false,
       {}},
      {"an array", R"(["u1","S1","a@b.c","Nick"])", false, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto user = read_account_user(parse(row.text));
    // Has to be an ASSERT, because the comparison below dereferences the optional. A mismatch
    // leaves the test, so later rows do not run.
    ASSERT_EQ(user.has_value(), row.readable);
    if (row.readable) {
      EXPECT_EQ(*user, row.expected);
    }
  }
}

// Unlike the user record, the cursor has no snake_case spelling. Such keys count as unknown and
// are skipped, so the record still reads but keeps its defaults.
TEST(AccountRecords, CursorKnowsOnlyCamelCase) {
  auto snake = read_sync_cursor(parse(R"({"last_lifetime_stars":5,"last_revision":2})"));
  ASSERT_TRUE(snake);
  EXPECT_EQ(*snake, SyncCursor{});
  auto camel = read_sync_cursor(
      parse(R"({"lastRevision":2,"lastLifetimeStars":5,"lastSpentStars":1,"lastLifetimeKeystrokes":9})"));
  ASSERT_TRUE(camel);
  // The order is lifetime stars, spent stars, keystrokes, revision, which is not the order of the
  // JSON above. The four values differ, so two swapped fields would fail here.
  EXPECT_EQ(*camel, (SyncCursor{5, 1, 9, 2}));
  // A missing key gives a default, but a null under a known key refuses the cursor.
  EXPECT_FALSE(read_sync_cursor(parse(R"({"lastRevision":null})")));
}

// Read in snake_case and written back in camelCase. The absent short uid reads as an empty text
// and is still written out.
TEST(AccountRecords, AuthorDefaultsAndCompactForm) {
  auto author = read_cloud_market_skin_author(parse(R"({"display_name":"喵"})"));
  ASSERT_TRUE(author);
  // dump() without arguments adds no white space and leaves non-ASCII characters unescaped, so the
  // name appears as it was given.
  EXPECT_EQ(cloud_market_skin_author_to_json(*author).dump(), R"({"displayName":"喵","shortUid":""})");
  EXPECT_FALSE(read_cloud_market_skin_author(parse(R"({"displayName":"a","display_name":"b"})")));
}

// Compares the whole text, so a change in key order, spacing or number format fails just as a
// wrong value does.
TEST(AccountStatusRecord, WritesEveryKeyInOrder) {
  PersistedAccountSession session;
  session.session_token = "secret-token";
  // The quotes inside the name make the expected text depend on JSON escaping.
  session.user = {"u1", "S1", "a@b.c", "Nick \"q\"", "#c97b3e", true, 5};
  session.last_sync_at = 1700000000;
  session.sync_cursor.last_revision = 42;
  // Distinct numbers, and one true and one false flag, so two cloud fields written under each
  // other's key would show.
  session.cloud = {1, 2, 3, 4, 5, 6, true, 7, false, 8};
  const auto text = account_status_to_json(make_account_status(session, "hi"));
  EXPECT_EQ(text,
            R"({"authenticated":true,"user":{"id":"u1","shortUid":"S1","email":"a@b.c","displayName":"Nick \"q\"",)"
            R"("avatarColor":"#c97b3e","hasPassword":true,"createdAt":5},"lastSyncAt":1700000000,"lastRevision":42,)"
            R"("cloudStars":1,"cloudUnlockedCount":2,"cloudFishingDiscovered":3,"cloudFishingWorkshopLevel":4,)"
            R"("cloudRestaurantClearedStages":5,"cloudRhythmClearedTracks":6,"cloudHasCosmetics":true,)"
            R"("cloudCosmeticsUpdatedAt":7,"cloudHasSettings":false,"cloudSettingsUpdatedAt":8,"lastNotice":"hi"})");
  // The session holds the bearer token but the status text must not. This check keeps its meaning
  // if the expected text above is edited along with the writer.
  EXPECT_EQ(text.find("secret-token"), std::string::npos);
  // Without a session the key set stays the same: user and lastNotice become null, numbers 0 and
  // flags false.
  EXPECT_EQ(account_status_to_json(make_account_status(std::nullopt, std::nullopt)),
            R"({"authenticated":false,"user":null,"lastSyncAt":0,"lastRevision":0,"cloudStars":0,)"
            R"("cloudUnlockedCount":0,"cloudFishingDiscovered":0,"cloudFishingWorkshopLevel":0,)"
            R"("cloudRestaurantClearedStages":0,"cloudRhythmClearedTracks":0,"cloudHasCosmetics":false,)"
            R"("cloudCosmeticsUpdatedAt":0,"cloudHasSettings":false,"cloudSettingsUpdatedAt":0,"lastNotice":null})");
}

TEST(AuthMeReply, ReadsOkAuthenticatedUserAndSummary) {
  struct Row {
    const char* name;
    const char* text;
    bool readable;
    bool authenticated;
    bool has_user;
    // nullopt means the reply gave no summary. That differs from CloudProgress{}, which an empty
    // summary object reads as, with every value at its default.
    std::optional<CloudProgress> summary;
  };
  // ok is required, while authenticated may be absent and then reads as false, though null is
  // refused. A null summary counts as none. A bad nested part refuses the whole reply: stars of -1
  // or 1.5, or a user with only an id, leave nothing readable even though ok is true.
  const Row rows[] = {
      {"only ok", R"({"ok":true})", true, false, false, std::nullopt},
      {"no ok", R"({"authenticated":true})", false, false, false, std::nullopt},
      {"null authenticated", R"({"ok":true,"authenticated":null})", false, false, false, std::nullopt},
      {"empty summary", R"({"ok":true,"authenticated":true,"cloud_summary":{}})", true, true, false, CloudProgress{}},
      {"null summary", R"({"ok":true,"cloud_summary":null})", true, false, false, std::nullopt},
      {"summary values",
       R"({"ok":true,"authenticated":true,"user":{"id":"u","short_uid":"s","email":"e","display_name":"d"},"cloud_summary":{"stars":9,"has_settings":true,"settings_updated_at":3}})",
       true, true, true, CloudProgress{9, 0, 0, 0, 0, 0, false, 0, true, 3}},
      {"negative stars", R"({"ok":true,"cloud_summary":{"stars":-1}})", false, false, false, std::nullopt},
      {"fraction stars", R"({"ok":true,"cloud_summary":{"stars":1.5}})", false, false, false, std::nullopt},
      {"bad user", R"({"ok":true,"user":{"id":"u"}})", false, false, false, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto reply = read_auth_me_reply(parse(row.text));
    ASSERT_EQ(reply.has_value(), row.readable);
    // A refused reply is an empty optional, so the checks below would have nothing to dereference.
    if (!row.readable) continue;
    EXPECT_EQ(reply->authenticated, row.authenticated);
    EXPECT_EQ(reply->user.has_value(), row.has_user);
    EXPECT_EQ(reply->cloud_summary, row.summary);
  }
}

}  // namespace
}  // namespace pawvella
