// The pure parts of cloud sync: star deltas, the nonce, the settings key lists, the backup summary and
// the merges of pulled preferences, plus the two skin decision tables.
#include <gtest/gtest.h>

#include <set>

#include "account/sync/skin_decisions.h"
#include "account/sync/sync_helpers.h"

namespace pawvella::sync {
namespace {

using nlohmann::json;

// The deltas are what the shop record holds beyond the cursor, in the order earned, spent and
// keystrokes. Spent is the lifetime minus the stars in hand: in the first case 100 - 30 = 70, less
// the 20 already synced, gives 50, while earned is 100 - 60 = 40. The cursor's fourth number does
// not enter the result.
TEST(StarDeltas, Table) {
  struct Case {
    const char* name;
    const char* shop;
    SyncCursor cursor;
    StarDeltas want;
  };
  // A number written with a fraction or exponent is read as missing even when its value is whole:
  // stars of 12.0 become 0, so a lifetime of 20 counts as 20 earned and 20 spent. A cursor ahead
  // of the record must give 0, because an unsigned subtraction would wrap to a huge delta. The
  // last case shows that the full 64-bit range is kept.
  const Case cases[] = {
      {"earned and spent since", R"({"stars":30,"lifetimeStars":100,"lifetimeKeystrokes":5000})", {60, 20, 4000, 9},
       {40, 50, 1000}},
      {"no lifetime: stars are the lifetime", R"({"stars":30})", {}, {30, 0, 0}},
      {"lifetime below stars is raised", R"({"stars":80,"lifetimeStars":50})", {}, {80, 0, 0}},
      {"no stars", R"({"lifetimeStars":50})", {}, {50, 50, 0}},
      {"fraction counts as absent", R"({"stars":12.0,"lifetimeStars":20})", {}, {20, 20, 0}},
      {"exponent counts as absent", R"({"stars":1e3})", {}, {0, 0, 0}},
      {"negative counts as absent", R"({"stars":-5,"lifetimeKeystrokes":"9"})", {}, {0, 0, 0}},
      {"cursor ahead floors at zero", R"({"stars":5,"lifetimeStars":10,"lifetimeKeystrokes":3})", {100, 100, 100, 0},
       {0, 0, 0}},
      {"not an object", R"([1,2,3])", {0, 0, 0, 0}, {0, 0, 0}},
      {"null", "null", {}, {0, 0, 0}},
      {"largest whole number", R"({"stars":18446744073709551615})", {1, 0, 0, 0}, {18446744073709551614ull, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(compute_star_sync_deltas(json::parse(c.shop), c.cursor), c.want);
  }
}

TEST(SyncNonce, PrefixAndTime) {
  // Only the first eight characters of the device hash go into the nonce, and a shorter hash is
  // used whole.
  EXPECT_EQ(make_sync_nonce("0123456789abcdef", 1700000000123), "d-01234567-1700000000123");
  EXPECT_EQ(make_sync_nonce("abc", 0), "d-abc-0");
}

TEST(SettingsKeys, ListsAreDistinctAndDisjoint) {
  // A set drops repeated keys, so the exact sizes below fail when a list holds a key twice. They
  // also have to be raised whenever a key is added on purpose.
  std::set<std::string_view> appearance(kAppearanceKeys.begin(), kAppearanceKeys.end());
  std::set<std::string_view> local(kDeviceLocalKeys.begin(), kDeviceLocalKeys.end());
  EXPECT_EQ(appearance.size(), 29u);
  EXPECT_EQ(local.size(), 35u);
  // A key in both lists would have two conflicting rules for how it travels between devices.
  for (auto key : appearance) EXPECT_EQ(local.count(key), 0u) << key;
  EXPECT_TRUE(is_appearance_key("tabletAccentColor"));
  EXPECT_FALSE(is_appearance_key("Skin")) << "exact and case-sensitive";
  EXPECT_TRUE(is_device_local_key("headAccessoryMaterial"));
  EXPECT_FALSE(is_device_local_key("faceAccessoryMaterial"));
}

TEST(SettingsStripping, KeepsOnlySharedSettings) {
  const json settings = json::parse(R"({"skin":"cat","deviceId":"x","petScale":1.2,"updatedAt":7})");
  // Both the appearance key and the device-local key are removed, while updatedAt stays with the
  // shared settings.
  EXPECT_EQ(strip_device_local_settings(settings), json::parse(R"({"petScale":1.2,"updatedAt":7})"));
  EXPECT_EQ(appearance_subset(settings), json::parse(R"({"skin":"cat"})"));
  // Input that is not an object gives an empty object here, whereas appearance_subset reports a
  // lack of appearance keys as no value.
  EXPECT_EQ(strip_device_local_settings(json::array()), json::object());
  EXPECT_EQ(appearance_subset(json::parse(R"({"petScale":1})")), std::nullopt);
}

TEST(AppearanceExtraction, ShopFirstThenSettings) {
  EXPECT_EQ(extract_appearance_settings(json::parse(
                R"({"shop":{"appearance":{"skin":"a","x":1}},"settings":{"skin":"b"}})")),
            json::parse(R"({"skin":"a"})"));
  // The choice depends on what survives the filter, not on the object being present: the shop's
  // appearance holds only the unknown key x, so the settings are used.
  EXPECT_EQ(extract_appearance_settings(json::parse(R"({"shop":{"appearance":{"x":1}},"settings":{"skin":"b"}})")),
            json::parse(R"({"skin":"b"})"));
  EXPECT_EQ(extract_appearance_settings(json::parse(R"({"shop":{}})")), std::nullopt);
}

TEST(CloudCosmeticsDetection, Table) {
  struct Case {
    const char* name;
    const char* backup;
    CloudProgress want;  // only the four backup fields are compared
  };
  // Builds the expected value from the four fields the function writes; the others keep their
  // defaults.
  const auto fields = [](bool c, uint64_t ct, bool s, uint64_t st) {
    CloudProgress p;
    p.has_cosmetics = c;
    p.cosmetics_updated_at = ct;
    p.has_settings = s;
    p.settings_updated_at = st;
    return p;
  };
  // An explicit flag decides over the content, so a false one discards both the outfit and its
  // time 5. Without a flag, a shop time, an outfit or an appearance counts as cosmetics, but
  // default ids and empty maps do not. A time alone, with no shop object or with empty settings,
  // is dropped, so a time is never reported for something that is absent.
  const Case cases[] = {
      {"explicit flags", R"({"has_cosmetics":true,"cosmetics_updated_at":5,"has_settings":true,"settings_updated_at":6})",
       fields(true, 5, true, 6)},
      {"false flag drops an outfit and its time",
       R"({"has_cosmetics":false,"cosmetics_updated_at":5,"shop":{"equippedBySpecies":{"cat":"hat"}}})",
       fields(false, 0, false, 0)},
      {"time from the shop", R"({"shop":{"updatedAt":9}})", fields(true, 9, false, 0)},
      {"default ids are no cosmetics",
       R"({"shop":{"equippedKeyboardId":"kb_default","bubbleScales":{},"equippedBubbleId":"bubble_default"}})",
       fields(false, 0, false, 0)},
      {"an outfit without a time", R"({"shop":{"equippedBySpecies":{"cat":"hat"}}})", fields(true, 0, false, 0)},
      {"appearance alone", R"({"shop":{"appearance":{"skin":"a"}}})", fields(true, 0, false, 0)},
      {"time without a shop object", R"({"cosmetics_updated_at":5})", fields(false, 0, false, 0)},
      {"settings by content", R"({"settings":{"petScale":1},"settings_updated_at":4})", fields(false, 0, true, 4)},
      {"empty settings", R"({"settings":{},"settings_updated_at":4})", fields(false, 0, false, 0)},
      {"not an object", R"([1])", fields(false, 0, false, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CloudProgress got;
    // Starts with a stale time and a star count. The time must be overwritten, even by 0 when
    // there are no cosmetics, and the stars must survive, because the function may change only its
    // own fields.
    got.cosmetics_updated_at = 77;
    got.stars = 3;
    detect_cloud_cosmetics(got, json::parse(c.backup));
    CloudProgress want = c.want;
    want.stars = 3;
    EXPECT_EQ(got, want);
  }
}

TEST(PulledAppearance, OnlyAppearanceKeysAndTheStamp) {
  auto merged = merge_pulled_settings(json::parse(R"({"petScale":2,"updatedAt":10})"),
                                      json::parse(R"({"skin":"a","petScale":9,"deviceId":"x"})"), 4000);
  ASSERT_TRUE(merged);
  // The pulled petScale of 9 and the deviceId are ignored, so the local 2 stays. The stamp 4000
  // replaces the local 10, and applied lists only what changed, together with that stamp.
  EXPECT_EQ(merged->merged, json::parse(R"({"petScale":2,"skin":"a","updatedAt":4000})"));
  EXPECT_EQ(merged->applied, json::parse(R"({"skin":"a","updatedAt":4000})"));
  // With no appearance key to apply there is no result at all, so the caller does not get a record
  // that differs only in its time.
  EXPECT_FALSE(merge_pulled_settings(std::nullopt, json::parse(R"({"petScale":9})"), 1));
  EXPECT_FALSE(merge_pulled_settings(std::nullopt, json::array(), 1));
}

TEST(PulledSettings, Table) {
  struct Case {
    const char* name;
    const char* local;  // "" for none
    const char* pulled;
    uint64_t t;
    const char* merged;   // "" for no result
    const char* applied;
  };
  // A pulled false for shelfTopEdgeReveal is kept out unless it comes with the migration flag or
  // the local value is already false. A pulled single off-work time removes the local list and the
  // fired map from merged, while applied carries the rebuilt list and an emptied map; a time that
  // is not text only removes the list. The stamp is the larger of the local one and t, so 5000
  // beats 4000, and the pulled stamp is ignored.
  const Case cases[] = {
      {"only local and appearance keys", R"({"a":1})", R"({"deviceId":"x","skin":"y"})", 9, "", ""},
      {"unmigrated false reveal is kept out", R"({"shelfTopEdgeReveal":true})", R"({"shelfTopEdgeReveal":false,"b":1})",
       0, R"({"shelfTopEdgeReveal":true,"b":1})", R"({"b":1})"},
      {"reveal missing locally keeps it too", "", R"({"shelfTopEdgeReveal":false})", 0, "", ""},
      {"migrated pulled reveal applies", R"({"shelfTopEdgeReveal":true})",
       R"({"shelfTopEdgeReveal":false,"shelfTopEdgeRevealV2Migrated":true})", 0,
       R"({"shelfTopEdgeReveal":false,"shelfTopEdgeRevealV2Migrated":true})",
       R"({"shelfTopEdgeReveal":false,"shelfTopEdgeRevealV2Migrated":true})"},
      {"local false unmigrated lets it through", R"({"shelfTopEdgeReveal":false})", R"({"shelfTopEdgeReveal":false})",
       0, R"({"shelfTopEdgeReveal":false})", R"({"shelfTopEdgeReveal":false})"},
      {"single off-work time", R"({"offWorkTimes":["17:00"],"offWorkFiredMap":{"a":1}})", R"({"offWorkTime":"18:00"})",
       0, R"({"offWorkTime":"18:00"})", R"({"offWorkTime":"18:00","offWorkTimes":["18:00"],"offWorkFiredMap":{}})"},
      {"off-work time that is not text", R"({"offWorkTimes":["17:00"]})", R"({"offWorkTime":5})", 0,
       R"({"offWorkTime":5})", R"({"offWorkTime":5})"},
      {"local stamp ahead wins", R"({"updatedAt":5000})", R"({"c":1})", 4000, R"({"c":1,"updatedAt":5000})",
       R"({"c":1,"updatedAt":5000})"},
      {"pulled stamp is replaced by t", R"({})", R"({"c":1,"updatedAt":10})", 4000, R"({"c":1,"updatedAt":4000})",
       R"({"c":1,"updatedAt":4000})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The empty string marks a missing local record, which is not the same as an empty object; its
    // first character is then the terminating zero.
    const std::optional<json> local = *c.local ? std::optional<json>(json::parse(c.local)) : std::nullopt;
    const auto result = apply_pulled_settings(local, json::parse(c.pulled), c.t);
    // No expected text means that nothing may be applied, so there is also no applied part to
    // compare.
    if (!*c.merged) {
      EXPECT_FALSE(result);
      continue;
    }
    ASSERT_TRUE(result);
    EXPECT_EQ(result->merged, json::parse(c.merged));
    EXPECT_EQ(result->applied, json::parse(c.applied));
  }
}

TEST(PullStamp, LargestOfLocalPlusOneBackupsAndNow) {
  CloudProgress cloud;
  cloud.cosmetics_updated_at = 50;
  cloud.settings_updated_at = 70;
  // The candidates are 100 + 1, 50, 70 and 60, and 101 wins. Adding one to the local time makes
  // the pulled settings newer than the record they replace, even when this device's clock is
  // behind.
  EXPECT_EQ(pull_settings_stamp(json::parse(R"({"updatedAt":100})"), cloud, 60), 101u);
  EXPECT_EQ(pull_settings_stamp(std::nullopt, cloud, 60), 70u);
  // A time of 1.5 is not a whole number and counts as 0, so the result is 0 + 1.
  EXPECT_EQ(pull_settings_stamp(json::parse(R"({"updatedAt":1.5})"), CloudProgress{}, 0), 1u);
  // The addition stops at the largest value; wrapping to 0 would make the newest record look like
  // the oldest.
  EXPECT_EQ(pull_settings_stamp(json::parse(R"({"updatedAt":18446744073709551615})"), cloud, 0), UINT64_MAX);
}

TEST(SkinDecisions, DownloadAndUploadTables) {
  // Each row is judged by both tables, which agree except where the cloud digest is empty. For
  // catalog skins only the version counts, so another digest at the same version moves nothing.
  // For the others a higher version decides whatever the times say, and at equal versions the
  // sending side must be strictly later and the digests must differ.
  struct Case {
    const char* name;
    SkinFacts facts;
    bool download;  // the facts read with the cloud as the sending side
    // With an empty cloud digest at equal versions only the upload goes ahead: a later device copy
    // can fill the gap, while the cloud copy is not fetched.
    bool upload;    // the same facts read with this device as the sending side
  };
  // other_present, catalog, from_version, to_version, cloud_digest_empty, digests_equal, from_time, to_time
  const Case cases[] = {
      {"missing on the other side", {false, false, 1, 0, false, false, 0, 0}, true, true},
      {"catalog newer version", {true, true, 3, 2, false, true, 0, 0}, true, true},
      {"catalog same version, other digest", {true, true, 2, 2, false, false, 9, 1}, false, false},
      {"newer version", {true, false, 3, 2, false, false, 0, 9}, true, true},
      {"older version", {true, false, 1, 2, false, false, 9, 0}, false, false},
      {"equal versions, empty cloud digest, later", {true, false, 2, 2, true, false, 9, 1}, false, true},
      {"equal versions and digests", {true, false, 2, 2, false, true, 9, 1}, false, false},
      {"equal versions, digests differ, later", {true, false, 2, 2, false, false, 9, 1}, true, true},
      {"equal versions, digests differ, equal times", {true, false, 2, 2, false, false, 5, 5}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decide(kDownloadTable, c.facts), c.download);
    EXPECT_EQ(decide(kUploadTable, c.facts), c.upload);
  }
}

}  // namespace
}  // namespace pawvella::sync
