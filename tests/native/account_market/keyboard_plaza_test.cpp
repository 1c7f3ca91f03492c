// The plaza feed and the keyboard acquisition against a scripted server, with a real keyboard store in a
// temporary folder.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "account/market/keyboard_plaza.h"
#include "market_fixture.h"

namespace pawvella {
namespace {

using namespace std::chrono_literals;
using testing::market_keyboard;
using testing::package_reply;
using testing::reply;
using testing::ScriptedReply;

const std::string kFeed = "/v1/market/skins?kind=keyboard&sort=";

std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST(KeyboardFeedPath, SortPageAndSearch) {
  struct Row {
    const char* name;
    std::optional<std::string> sort;
    std::optional<std::string> q;
    std::optional<uint32_t> page;
    std::string expected;
  };
  const Row rows[] = {
      {"defaults", {}, {}, {}, kFeed + "hot&page=1&limit=24"},
      {"capitals and blanks", " FeaTured \t", {}, 0u, kFeed + "featured&page=1&limit=24"},
      {"unknown sort", "trending", {}, 51u, kFeed + "hot&page=50&limit=24"},
      {"latest, last page", "latest", {}, 50u, kFeed + "latest&page=50&limit=24"},
      {"free", "free", {}, 7u, kFeed + "free&page=7&limit=24"},
      {"sort text never copied", "free&x=1", {}, {}, kFeed + "hot&page=1&limit=24"},
      {"60 Chinese characters", {}, repeat("键", 60), {}, kFeed + "hot&page=1&limit=24&q=" + repeat("%E9%94%AE", 48)},
      {"unreserved and blank", {}, "a b-c._~/&=%", {}, kFeed + "hot&page=1&limit=24&q=a%20b-c._~%2F%26%3D%25"},
      {"trimmed", {}, " \u3000喵 ", {}, kFeed + "hot&page=1&limit=24&q=%E5%96%B5"},
      {"blanks only", {}, "   \t", {}, kFeed + "hot&page=1&limit=24"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(build_keyboard_feed_path(row.sort, row.q, row.page), row.expected);
  }
}

class KeyboardPlazaTest : public testing::MarketTest {
 protected:
  std::string acquire_error(const std::string& id = "k-1") {
    auto result = acquire_market_keyboard(context(), id);
    if (auto* error = std::get_if<std::string>(&result)) return *error;
    return "(ok) " + to_json(std::get<MarketAcquireReply>(result)).dump();
  }
};

TEST_F(KeyboardPlazaTest, FeedSignedOutAndSignedIn) {
  route("GET " + kFeed + "hot&page=1&limit=24", 200,
        R"({"ok":true,"page":0,"total":3,"has_more":true,"items":[{"id":"k-1","name":"奶糖","cover_url":"/c/1.png"},
            {"id":"k-2","name":"<b>x</b>","coverUrl":"//evil/a.png","viewer":{"owned":true},"author":{"displayName":"喵"}}]})");
  auto out = list_market_keyboards(context(), std::nullopt, std::nullopt, std::nullopt);
  ASSERT_TRUE(std::holds_alternative<MarketKeyboardPage>(out)) << std::get<std::string>(out);
  const auto& page = std::get<MarketKeyboardPage>(out);
  EXPECT_FALSE(requests().back().has_header("authorization"));
  EXPECT_FALSE(page.authenticated);
  EXPECT_EQ(page.page, 1u);
  EXPECT_TRUE(page.has_more);
  EXPECT_EQ(page.total, 3u);
  ASSERT_EQ(page.items.size(), 2u);
  EXPECT_EQ(page.items[0].cover_url, "https://127.0.0.1:" + std::to_string(server_.port()) + "/one/c/1.png");
  EXPECT_EQ(page.items[1].cover_url, "");
  EXPECT_EQ(page.items[1].name, "<b>x</b>") << "passed on as text";
  const auto written = to_json(page);
  EXPECT_TRUE(written["items"][0]["author"].is_null());
  EXPECT_TRUE(written["items"][0]["viewer"].is_null());
  EXPECT_EQ(written["items"][1]["viewer"]["owned"], true);

  sign_in_as("u1");
  route("GET " + kFeed + "latest&page=2&limit=24&q=%E5%A5%B6", 200, R"({"ok":true,"page":2,"items":[]})");
  // The feed runs beside a held library lock.
  std::lock_guard held(manager_.library_lock());
  auto signed_in = list_market_keyboards(context(), "latest", " 奶 ", 2u);
  ASSERT_TRUE(std::holds_alternative<MarketKeyboardPage>(signed_in)) << std::get<std::string>(signed_in);
  EXPECT_TRUE(std::get<MarketKeyboardPage>(signed_in).authenticated);
  EXPECT_EQ(std::get<MarketKeyboardPage>(signed_in).page, 2u);
  EXPECT_EQ(requests().back().headers.at("authorization"), "Bearer tok-u1");
}

TEST_F(KeyboardPlazaTest, FeedPageHoldsAtMostWhatWasAskedFor) {
  std::string items;
  for (int i = 0; i < 20000; ++i)
    items += (i ? "," : "") + std::string(R"({"id":"k-)") + std::to_string(i) + R"(","name":"n"})";
  // What follows the asked-for page is not read: an element past it cannot spoil the page.
  route("GET " + kFeed + "hot&page=1&limit=24", 200, R"({"ok":true,"page":1,"total":20001,"has_more":true,"items":[)" + items + R"(,{"id":5}]})");
  auto out = list_market_keyboards(context(), std::nullopt, std::nullopt, std::nullopt);
  ASSERT_TRUE(std::holds_alternative<MarketKeyboardPage>(out)) << std::get<std::string>(out);
  const auto& page = std::get<MarketKeyboardPage>(out);
  ASSERT_EQ(page.items.size(), 24u);
  EXPECT_EQ(page.items.front().id, "k-0");
  EXPECT_EQ(page.items.back().id, "k-23");
  EXPECT_EQ(page.total, 20001u);
  // Page 50 is the last this command asks for: "more" after it would ask page 50 again.
  for (const uint32_t asked : {49u, 50u, 51u}) {
    route("GET " + kFeed + "hot&page=" + std::to_string(std::min(asked, 50u)) + "&limit=24", 200,
          R"({"ok":true,"page":50,"has_more":true,"items":[{"id":"k","name":"n"}]})");
    auto last = list_market_keyboards(context(), std::nullopt, std::nullopt, asked);
    ASSERT_TRUE(std::holds_alternative<MarketKeyboardPage>(last)) << std::get<std::string>(last);
    EXPECT_EQ(std::get<MarketKeyboardPage>(last).has_more, asked < 50) << "page " << asked;
  }
}

TEST_F(KeyboardPlazaTest, FeedRefusals) {
  const testing::ReplyCase cases[] = {
      {"refused with a message", 400, R"({"ok":false,"message":"搜索词过长"})", "搜索词过长"},
      {"ok true at status 400", 400, R"({"ok":true})", "拉取键盘广场列表失败，请稍后重试"},
      {"ok false", 200, R"({"ok":false,"message":null})", "拉取键盘广场列表失败，请稍后重试"},
      {"unreadable item", 200, R"({"ok":true,"items":[{"id":"k"}]})", "服务器返回了非预期响应，请稍后重试"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    route("GET " + kFeed + "hot&page=1&limit=24", row.status, row.body);
    EXPECT_EQ(std::get<std::string>(list_market_keyboards(context(), std::nullopt, std::nullopt, std::nullopt)),
              row.error);
  }
}

TEST_F(KeyboardPlazaTest, AcquireIdsAndSignIn) {
  {
    std::unique_lock held(manager_.library_lock());
    auto checked = std::async(std::launch::async, [this] {
      std::vector<std::string> errors;
      for (const std::string& id : {std::string(), std::string(65, 'k'), std::string("k/1"), std::string("k 1")})
        errors.push_back(acquire_error(id));
      return errors;
    });
    if (checked.wait_for(5s) != std::future_status::ready) {
      held.unlock();
      FAIL() << "waited for the library lock";
    }
    EXPECT_EQ(checked.get(), std::vector<std::string>(4, "键盘作品 ID 无效"));
  }
  EXPECT_EQ(acquire_error(), "请先登录帕维账号后再获取广场键盘");
  EXPECT_TRUE(requests().empty());
}

struct AcquireCase {
  const char* name;
  ScriptedReply acquire;
  std::optional<ScriptedReply> slot;     // the desktop slot PATCH
  std::optional<ScriptedReply> package;  // the package GET
  std::vector<std::string> seen;
  std::string answer;  // the reply as JSON without its keyboard, or the error text
  bool installed;
};

const std::string kAcquire = "POST /v1/market/skins/k-1/acquire";
const std::string kSlot = "PATCH /v1/market/library/k-1";
const std::string kPackage = "GET /v1/market/skins/k-1/package";

std::string answer_json(bool owned, uint64_t price, const std::string& balance, bool pinned, const std::string& message) {
  return R"({"alreadyOwned":)" + std::string(owned ? "true" : "false") + R"(,"priceStars":)" + std::to_string(price) +
         R"(,"balanceStars":)" + balance + R"(,"pinnedDesktop":)" + (pinned ? "true" : "false") + R"(,"message":")" +
         message + R"("})";
}

TEST_F(KeyboardPlazaTest, AcquireFlows) {
  const std::string good = package_reply(market_keyboard("candy-kb", "k-1", 2));
  const std::vector<AcquireCase> cases = {
      {"free and auto-pinned", reply(200, R"({"ok":true,"already_owned":false,"price_stars":0,"auto_pinned_desktop":true})"),
       {}, reply(200, good), {kAcquire, kPackage}, answer_json(false, 0, "null", true, "已免费装到本地创意键盘！"), true},
      {"owned, pinned by the slot request", reply(200, R"({"ok":true,"already_owned":true})"), reply(200, R"({"ok":true})"),
       reply(200, good), {kAcquire, kSlot, kPackage}, answer_json(true, 0, "null", true, "已同步安装到桌面创意键盘"), true},
      {"paid", reply(200, R"({"ok":true,"price_stars":20,"balance_stars":30,"auto_pinned_desktop":true})"), {},
       reply(200, good), {kAcquire, kPackage}, answer_json(false, 20, "30", true, "已消耗 ✦ 20 兑换并安装到本地键盘！"), true},
      {"slots full", reply(200, R"({"ok":true,"price_stars":20,"balance_stars":0,"auto_pinned_desktop":false})"),
       reply(409, R"({"ok":false,"message":"桌面槽位已满"})"), {}, {kAcquire, kSlot},
       answer_json(false, 20, "0", false, kAcquiredSlotFullText), false},
      {"slot answer unreadable", reply(200, R"({"ok":true})"), reply(200, R"({"ok":1})"), {},
       {kAcquire, kSlot, kSlot, kSlot, kSlot}, answer_json(false, 0, "null", false, kAcquiredSlotFullText), false},
      {"refused with a message", reply(409, R"({"ok":false,"message":"星星不足，还差 5 ✦"})"), {}, {}, {kAcquire},
       "星星不足，还差 5 ✦", false},
      {"refused without one", reply(200, R"({"ok":false})"), {}, {}, {kAcquire}, "获取广场键盘失败，请稍后重试", false},
      {"package refused", reply(200, R"({"ok":true,"auto_pinned_desktop":true})"), {},
       reply(403, R"({"ok":false,"message":"not yours"})"), {kAcquire, kPackage},
       "已领养到云端，但下载键盘包失败，请点击「同步云端」重试", false},
      {"a skin package", reply(200, R"({"ok":true,"auto_pinned_desktop":true})"), {}, reply(200, package_reply("{}", "skin")),
       {kAcquire, kPackage}, "该作品不是键盘包，无法安装到创意键盘", false},
      {"no kind", reply(200, R"({"ok":true,"auto_pinned_desktop":true})"), {}, reply(200, R"({"ok":true,"envelope":{}})"),
       {kAcquire, kPackage}, "该作品不是键盘包，无法安装到创意键盘", false},
      {"no envelope", reply(200, R"({"ok":true,"auto_pinned_desktop":true})"), {},
       reply(200, R"({"ok":true,"asset_kind":"keyboard","envelope":null})"), {kAcquire, kPackage}, "键盘包内容为空，请稍后重试",
       false},
      {"unsigned keyboard", reply(200, R"({"ok":true,"auto_pinned_desktop":true})"), {},
       reply(200, package_reply(testing::package_file("keyboard", "plain", 2, {{"marketplaceId", "k-1"}}))),
       {kAcquire, kPackage}, "云端同步的广场键盘必须是官方签名的广场键盘包（v3）", false},
      {"another work's package", reply(200, R"({"ok":true,"auto_pinned_desktop":true})"), {},
       reply(200, package_reply(market_keyboard("other-kb", "k-2", 1))), {kAcquire, kPackage}, kKeyboardWrongWorkText, false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    keyboards_ = std::make_shared<CustomKeyboardStore>(dir_.path() / row.name, testing::test_public_key_hex());
    sign_in_as("u1");
    const size_t before = requests().size();
    const size_t events_before = recorder_.sent().size();
    route(kAcquire, {row.acquire});
    route(kSlot, {row.slot.value_or(reply(500, "{}"))});
    route(kPackage, {row.package.value_or(reply(500, "{}"))});
    auto result = acquire_market_keyboard(context(), "k-1");
    const auto all = seen();
    const std::vector<std::string> seen_now(all.begin() + static_cast<long>(before), all.end());
    EXPECT_EQ(seen_now, row.seen);
    if (auto* reply = std::get_if<MarketAcquireReply>(&result)) {
      auto written = to_json(*reply);
      EXPECT_EQ(written["keyboard"].is_null(), !row.installed);
      if (row.installed) EXPECT_EQ(written["keyboard"]["marketplaceId"], "k-1");
      written.erase("keyboard");
      EXPECT_EQ(written.dump(), row.answer);
    } else {
      EXPECT_EQ(std::get<std::string>(result), row.answer);
    }
    EXPECT_EQ(market_keyboards().size(), row.installed ? 1u : 0u);
    EXPECT_EQ(recorder_.sent().size() - events_before, row.installed ? 1u : 0u) << "one list event per install";
  }
  const auto acquire_bodies = [&] {
    std::vector<std::string> out;
    for (const auto& request : requests())
      if (request.method == "POST") out.push_back(request.body);
    return out;
  }();
  for (const auto& body : acquire_bodies) EXPECT_EQ(body, "{}");
  for (const auto& request : requests()) {
    if (request.method == "PATCH") EXPECT_EQ(request.body, R"({"pinned_desktop":true})");
    EXPECT_EQ(request.headers.at("authorization"), "Bearer tok-u1");
  }
}

TEST_F(KeyboardPlazaTest, ASessionChangeAfterAnAnswerStopsTheAcquisition) {
  sign_in_as("u1");
  route(kAcquire, 200, R"({"ok":true,"auto_pinned_desktop":true})");
  route(kPackage, 200, package_reply(market_keyboard("candy-kb", "k-1", 2)));
  on(kAcquire, [this](const auto&) { ASSERT_FALSE(manager_.save_account_session(std::nullopt)); });
  EXPECT_EQ(acquire_error(), "登录会话已变更，请重试");
  EXPECT_EQ(seen(), std::vector<std::string>{kAcquire}) << "nothing more is sent";

  sign_in_as("u1");
  off(kAcquire);
  on(kPackage, [this](const auto&) { sign_in_as("u2"); });
  EXPECT_EQ(acquire_error(), "登录会话已变更，已取消本地安装");
  EXPECT_TRUE(market_keyboards().empty());
  EXPECT_TRUE(market_keyboards("u2").empty());
  EXPECT_TRUE(recorder_.sent().empty());
}

TEST_F(KeyboardPlazaTest, AcquisitionWaitsForTheLibraryLock) {
  sign_in_as("u1");
  route(kAcquire, 200, R"({"ok":true,"auto_pinned_desktop":true})");
  route(kPackage, 200, package_reply(market_keyboard("candy-kb", "k-1", 2)));
  std::unique_lock held(manager_.library_lock());
  auto acquiring = std::async(std::launch::async, [this] { return acquire_market_keyboard(context(), "k-1"); });
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(requests().empty()) << "sent while a library task ran";
  held.unlock();
  ASSERT_EQ(acquiring.wait_for(20s), std::future_status::ready);
  EXPECT_TRUE(std::holds_alternative<MarketAcquireReply>(acquiring.get()));
  EXPECT_EQ(market_keyboards(), (std::map<std::string, uint32_t>{{"k-1", 2}}));
}

}  // namespace
}  // namespace pawvella
