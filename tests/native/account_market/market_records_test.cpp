// The market records: strict reading, the page answers' key order and nulls, cover addresses and the
// package text.
#include <gtest/gtest.h>

#include "account/market/market_records.h"

namespace pawvella {
namespace {

using nlohmann::json;

json parse(const std::string& text) { return json::parse(text); }

struct ReadCase {
  const char* name;
  std::string body;
  bool readable;
};

std::string library_with_item(const std::string& members) {
  return R"({"ok":true,"keyboards":[],"items":[{"id":"a","slug":"s","name":"n")" + members + "}]}";
}

TEST(MarketRecords, LibraryReplyFollowsTheReadingRules) {
  const std::vector<ReadCase> cases = {
      {"minimal", R"({"ok":true,"items":[],"keyboards":[]})", true},
      {"accepted without its lists", R"({"ok":true})", false},
      {"accepted without keyboards", R"({"ok":true,"items":[]})", false},
      {"accepted without items", R"({"ok":true,"keyboards":[],"pinned_count":0})", false},
      {"refused without lists", R"({"ok":false})", true},
      {"ok missing", R"({"items":[]})", false},
      {"ok null", R"({"ok":null})", false},
      {"ok as text", R"({"ok":"true"})", false},
      {"message null", R"({"ok":false,"message":null})", true},
      {"items null", R"({"ok":true,"items":null})", false},
      {"item without slug", R"({"ok":true,"keyboards":[],"items":[{"id":"a","name":"n"}]})", false},
      {"keyboard without name", R"({"ok":true,"items":[],"keyboards":[{"id":"a","slug":"s"}]})", false},
      {"cover_url null", library_with_item(R"(,"cover_url":null)"), false},
      {"author null", library_with_item(R"(,"author":null)"), true},
      {"author of the wrong kind", library_with_item(R"(,"author":"mia")"), false},
      {"version 2^32 - 1", library_with_item(R"(,"skin_version":4294967295)"), true},
      {"version 2^32", library_with_item(R"(,"skin_version":4294967296)"), false},
      {"version -1", library_with_item(R"(,"skin_version":-1)"), false},
      {"version 12.0", library_with_item(R"(,"skinVersion":12.0)"), false},
      {"version 1e3", library_with_item(R"(,"skinVersion":1e3)"), false},
      {"price 2^64 - 1", library_with_item(R"(,"price_stars":18446744073709551615)"), true},
      {"price 2^64", library_with_item(R"(,"price_stars":18446744073709551616)"), false},
      {"camel and snake spelling in one item", library_with_item(R"(,"coverUrl":"/a","cover_url":"/b")"), false},
      {"pinned_count -1", R"({"ok":true,"items":[],"keyboards":[],"pinned_count":-1})", false},
      {"pin_limit 3.5", R"({"ok":true,"items":[],"keyboards":[],"pin_limit":3.5})", false},
      {"not an object", R"([{"ok":true}])", false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(read_cloud_market_library_resp(parse(row.body)).has_value(), row.readable);
  }
}

TEST(MarketRecords, ItemsTakeBothSpellingsEnvelopesOnlySnake) {
  auto library = read_cloud_market_library_resp(parse(
      R"({"ok":true,"pinnedCount":4,"pinned_count":2,"items":[],"keyboards":[{"id":"k","slug":"s","name":"n","skinVersion":3,
          "pinnedDesktop":true,"price_stars":9,"coverUrl":"/c.png","author":{"display_name":"喵"}}]})"));
  ASSERT_TRUE(library);
  EXPECT_EQ(library->pinned_count, 2u) << "the camel spelling of an envelope key is an unknown key";
  ASSERT_EQ(library->keyboards.size(), 1u);
  const auto& kb = library->keyboards[0];
  EXPECT_EQ(kb.skin_version, 3u);
  EXPECT_TRUE(kb.pinned_desktop);
  EXPECT_EQ(kb.price_stars, 9u);
  EXPECT_EQ(kb.cover_url, "/c.png");
  ASSERT_TRUE(kb.author);
  EXPECT_EQ(kb.author->display_name, "喵");

  auto feed = read_market_keyboard_feed_resp(parse(R"({"ok":true,"hasMore":true,"items":[{"id":"a","name":"n"}]})"));
  ASSERT_TRUE(feed);
  EXPECT_FALSE(feed->has_more);
  EXPECT_EQ(feed->items[0].slug, "") << "a feed item may lack its slug";
}

TEST(MarketRecords, NullOnlyWhereTheRecordSaysOrNull) {
  const std::vector<std::pair<std::string, bool>> acquire = {
      {R"({"ok":true,"balance_stars":null,"auto_pinned_desktop":null,"message":null})", true},
      {R"({"ok":true,"price_stars":null})", false},
      {R"({"ok":true,"already_owned":null})", false},
      {R"({"ok":true,"balance_stars":-3})", false},
      {R"({"ok":true,"auto_pinned_desktop":"yes"})", false},
  };
  for (const auto& [body, readable] : acquire) {
    SCOPED_TRACE(body);
    EXPECT_EQ(read_market_acquire_resp(parse(body)).has_value(), readable);
  }
  const std::vector<std::pair<std::string, bool>> package = {
      {R"({"ok":true,"asset_kind":null,"envelope":null})", true},
      {R"({"ok":true,"asset_kind":3})", false},
      {R"({"ok":true,"envelope":[1,2]})", true},
      {R"({"ok":false,"message":7})", true},
  };
  for (const auto& [body, readable] : package) {
    SCOPED_TRACE(body);
    EXPECT_EQ(read_cloud_market_package_resp(parse(body)).has_value(), readable);
  }
  const std::vector<std::pair<std::string, bool>> feed = {
      {R"({"ok":true,"items":[{"id":"a","name":"n","viewer":null,"author":null}]})", true},
      {R"({"ok":true,"items":[{"id":"a","name":"n","viewer":{"owned":null}}]})", false},
      {R"({"ok":true,"items":[{"id":"a","name":"n","viewer":{"is_author":true,"isAuthor":true}}]})", false},
      {R"({"ok":true,"page":4294967296})", false},
      {R"({"ok":true,"items":[{"id":"a","name":"n"},{"id":"b"}]})", false},
  };
  for (const auto& [body, readable] : feed) {
    SCOPED_TRACE(body);
    EXPECT_EQ(read_market_keyboard_feed_resp(parse(body)).has_value(), readable);
  }
  EXPECT_FALSE(read_simple_market_ok_resp(parse(R"({"ok":true,"message":false})")));
}

TEST(MarketRecords, PageAnswersKeepTheirKeyOrderAndWriteNulls) {
  auto feed = read_market_keyboard_feed_resp(parse(R"({"ok":true,"items":[{"name":"n","id":"a","likes_count":3}]})"));
  ASSERT_TRUE(feed);
  MarketKeyboardPage page;
  page.items = feed->items;
  EXPECT_EQ(to_json(page).dump(),
            R"({"items":[{"id":"a","slug":"","name":"n","description":"","priceStars":0,"allowRemix":false,)"
            R"("skinVersion":0,"coverUrl":"","isFeatured":false,"likesCount":3,"salesCount":0,"author":null,)"
            R"("viewer":null}],"total":0,"page":1,"hasMore":false,"authenticated":false})");

  auto viewer = read_market_keyboard_viewer(parse(R"({"pinned_desktop":true,"owned":true})"));
  ASSERT_TRUE(viewer);
  EXPECT_EQ(to_json(*viewer).dump(),
            R"({"owned":true,"isAuthor":false,"liked":false,"favorited":false,"pinnedDesktop":true})");

  auto item = read_cloud_market_skin_item(parse(R"({"source":"acquired","slug":"s","id":"a","name":"n",
      "author":{"short_uid":"PV1","display_name":"喵"}})"));
  ASSERT_TRUE(item);
  CloudLibraryReply library;
  library.keyboards = {*item};
  library.keyboard_pin_limit = 5;
  library.removed_count = 2;
  EXPECT_EQ(to_json(library).dump(),
            R"({"items":[],"pinnedCount":0,"pinLimit":0,"keyboards":[{"id":"a","slug":"s","name":"n","species":"",)"
            R"("skinVersion":0,"priceStars":0,"allowRemix":false,"pinnedDesktop":false,"coverUrl":"","source":"acquired",)"
            R"("author":{"displayName":"喵","shortUid":"PV1"}}],"keyboardPinnedCount":0,"keyboardPinLimit":5,)"
            R"("syncedCount":0,"removedCount":2})");

  for (const auto& [body, balance] : std::vector<std::pair<std::string, std::string>>{
           {R"({"ok":true,"price_stars":20})", "null"}, {R"({"ok":true,"balance_stars":0})", "0"}}) {
    SCOPED_TRACE(body);
    auto acquired = read_market_acquire_resp(parse(body));
    ASSERT_TRUE(acquired);
    MarketAcquireReply reply;
    reply.price_stars = acquired->price_stars;
    reply.balance_stars = acquired->balance_stars;
    reply.message = "m";
    EXPECT_EQ(to_json(reply).dump(), R"({"keyboard":null,"alreadyOwned":false,"priceStars":)" +
                                         std::to_string(acquired->price_stars) + R"(,"balanceStars":)" + balance +
                                         R"(,"pinnedDesktop":false,"message":"m"})");
  }
}

TEST(MarketRecords, CoverAddressesLeaveOnlyAsSecureAddresses) {
  struct Row {
    const char* cover;
    const char* base;
    const char* expected;
  };
  const Row rows[] = {
      {"", "https://pawvella.com/api", ""},
      {"  \u3000 ", "https://pawvella.com/api", ""},
      {"https://", "https://pawvella.com/api", ""},
      {"https://x", "", "https://x"},
      {" \thttps://cdn.pawvella.com/c.png \n", "https://pawvella.com/api", "https://cdn.pawvella.com/c.png"},
      {"/covers/a.png", "https://pawvella.com/api///", "https://pawvella.com/api/covers/a.png"},
      {"/covers/a.png", " https://127.0.0.1:8443/pv-api/ ", "https://127.0.0.1:8443/pv-api/covers/a.png"},
      {"//evil.example/a.png", "https://pawvella.com/api", ""},
      {"covers/a.png", "https://pawvella.com/api", ""},
      {"/covers\\a.png", "https://pawvella.com/api", ""},
      {"http://cdn.pawvella.com/a.png", "https://pawvella.com/api", ""},
      {"/covers/a.png", "http://pawvella.com/api", ""},
      {"/covers/a.png", "https:///", ""},
      {"javascript:alert(1)", "https://pawvella.com/api", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.cover) + " | " + row.base);
    EXPECT_EQ(resolve_market_asset_url(row.cover, row.base), row.expected);
  }
}

TEST(MarketRecords, PackageTextIsTheCompactEnvelope) {
  auto in_order = nlohmann::ordered_json::parse(R"({"ok":true,"envelope":{ "z": 1, "a": [ 2, 3 ] }})");
  auto reply = read_cloud_market_package_resp(json(in_order), &in_order);
  ASSERT_TRUE(reply);
  EXPECT_EQ(std::get<std::string>(market_package_text(*reply)), R"({"z":1,"a":[2,3]})") << "in the server's order";
  for (const char* body : {R"({"ok":true})", R"({"ok":true,"envelope":null})"}) {
    SCOPED_TRACE(body);
    auto empty = read_cloud_market_package_resp(parse(body));
    ASSERT_TRUE(empty);
    EXPECT_EQ(std::get<PackageTextError>(market_package_text(*empty)).text, "键盘包内容为空，请稍后重试");
  }
  CloudMarketPackageApiResp broken;
  broken.envelope = nlohmann::ordered_json("\xFF");
  EXPECT_EQ(std::get<PackageTextError>(market_package_text(broken)).text, "序列化键盘包失败");
}

}  // namespace
}  // namespace pawvella
