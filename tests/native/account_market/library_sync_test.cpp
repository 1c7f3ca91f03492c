// The cloud library sync and the pin change against a scripted server, with real stores in a temporary
// folder.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "account/market/library_pins.h"
#include "account/market/library_sync.h"
#include "market_fixture.h"
#include "support/eventually.h"
#include "skins/skin_sync_ops.h"
#include "util/atomic_file.h"

namespace pawvella {
namespace {

using namespace std::chrono_literals;
using testing::item_json;
using testing::library_json;
using testing::market_keyboard;
using testing::market_skin;
using testing::package_reply;
using testing::reply;

const std::string kLong(65, 'k');

class LibrarySyncTest : public testing::MarketTest {
 protected:
  void SetUp() override { sign_in_as("u1"); }

  void keep_skin(const std::string& local, const std::string& market, uint32_t version, const std::string& owner = "u1") {
    ASSERT_TRUE(std::holds_alternative<nlohmann::ordered_json>(
        install_market_skin(*skin_store_, market_skin(local, market, version), owner)));
  }
  void keep_keyboard(const std::string& local, const std::string& market, uint32_t version,
                     const std::string& owner = "u1") {
    ASSERT_TRUE(std::holds_alternative<nlohmann::ordered_json>(
        install_keyboard_for_session(*keyboards_, market_keyboard(local, market, version), owner)));
  }
  std::map<std::string, uint32_t> market_skins(const std::string& user = "u1") {
    std::map<std::string, uint32_t> out;
    for (const auto& [id, entry] : list_market_skin_entries(*skin_store_, user)) out[id] = entry.skin_version;
    return out;
  }
  CloudLibraryReply run_ok() {
    auto result = sync_cloud_skins_task(context());
    if (auto* error = std::get_if<std::string>(&result)) ADD_FAILURE() << *error;
    return std::holds_alternative<CloudLibraryReply>(result) ? std::get<CloudLibraryReply>(result) : CloudLibraryReply{};
  }
  std::string run_error() {
    auto result = sync_cloud_skins_task(context());
    if (auto* error = std::get_if<std::string>(&result)) return *error;
    return "(ok) " + to_json(std::get<CloudLibraryReply>(result)).dump();
  }
};

TEST_F(LibrarySyncTest, SignedOutSendsNothing) {
  ASSERT_FALSE(manager_.save_account_session(std::nullopt));
  EXPECT_EQ(run_error(), "请先登录帕维账号");
  EXPECT_TRUE(requests().empty());
  EXPECT_TRUE(recorder_.sent().empty());
}

TEST_F(LibrarySyncTest, RefusedOrUnreadableLibraryChangesNothing) {
  keep_skin("old-cat", "m-old", 1);
  keep_keyboard("old-kb", "k-old", 1);
  const testing::ReplyCase cases[] = {
      {"refused with a message", 200, R"({"ok":false,"message":"账号已冻结"})", "账号已冻结"},
      {"refused without a message", 200, R"({"ok":false})", "拉取云端皮肤库失败"},
      {"refused with an empty message", 200, R"({"ok":false,"message":""})", "拉取云端皮肤库失败"},
      {"status 404 with ok true", 404, library_json({}, {}), "拉取云端皮肤库失败"},
      {"item without slug", 200, R"({"ok":true,"items":[{"id":"a","name":"n"}]})", "服务器返回了非预期响应，请稍后重试"},
      {"a key given twice", 200, R"({"ok":true,"items":[],"items":[]})", "服务器返回了非预期响应，请稍后重试"},
      {"not JSON", 200, "<html>", "服务器返回了非预期响应，请稍后重试"},
      {"accepted without its lists", 200, R"({"ok":true})", "服务器返回了非预期响应，请稍后重试"},
      {"accepted without keyboards", 200, R"({"ok":true,"items":[]})", "服务器返回了非预期响应，请稍后重试"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    route("GET /v1/market/library?limit=200", row.status, row.body);
    EXPECT_EQ(run_error(), row.error);
  }
  EXPECT_EQ(market_skins(), (std::map<std::string, uint32_t>{{"m-old", 1}}));
  EXPECT_EQ(market_keyboards(), (std::map<std::string, uint32_t>{{"k-old", 1}}));
  EXPECT_TRUE(recorder_.sent().empty());
  EXPECT_EQ(recorder_.tray_refreshes(), 0);
  const auto& first = requests().front();
  EXPECT_EQ(first.headers.at("authorization"), "Bearer tok-u1");
}

TEST_F(LibrarySyncTest, InstallsPinnedRemovesUnpinnedAndAnswersTheWholeLibrary) {
  keep_skin("gone-cat", "m-gone", 1);
  keep_skin("their-cat", "m-theirs", 1, "u2");
  keep_keyboard("gone-kb", "k-gone", 1);
  keep_keyboard("their-kb", "k-theirs", 1, "u2");
  route("GET /v1/market/library?limit=200", 200,
        library_json({item_json("m-new", 2, true, R"(,"cover_url":"/covers/n.png","source":"acquired")"),
                      item_json("m-cloud", 1, false, R"(,"coverUrl":"http://x/a.png")"), item_json(kLong, 1, true),
                      item_json("m/slash", 1, true)},
                     {item_json("k-new", 4, true, R"(,"coverUrl":"https://cdn.example/k.png")")}));
  route("GET /v1/market/skins/m-new/package", 200, package_reply(market_skin("new-cat", "m-new", 2), "skin"));
  route("GET /v1/market/skins/k-new/package", 200, package_reply(market_keyboard("new-kb", "k-new", 4)));

  const CloudLibraryReply answer = run_ok();
  EXPECT_EQ(seen(), (std::vector<std::string>{"GET /v1/market/library?limit=200", "GET /v1/market/skins/m-new/package",
                                              "GET /v1/market/skins/k-new/package"}))
      << "invalid ids never enter a path";
  EXPECT_EQ(answer.synced_count, 2u);
  EXPECT_EQ(answer.removed_count, 2u) << "one skin and one keyboard";
  EXPECT_EQ(market_skins(), (std::map<std::string, uint32_t>{{"m-new", 2}}));
  EXPECT_EQ(market_skins("u2"), (std::map<std::string, uint32_t>{{"m-theirs", 1}})) << "other accounts' copies stay";
  EXPECT_EQ(market_keyboards(), (std::map<std::string, uint32_t>{{"k-new", 4}}));
  EXPECT_EQ(market_keyboards("u2"), (std::map<std::string, uint32_t>{{"k-theirs", 1}}));

  ASSERT_EQ(answer.items.size(), 4u) << "invalid items are still listed";
  EXPECT_EQ(answer.items[0].cover_url, "https://127.0.0.1:" + std::to_string(server_.port()) + "/one/covers/n.png");
  EXPECT_EQ(answer.items[0].source, "acquired");
  EXPECT_EQ(answer.items[1].cover_url, "") << "plain http never reaches a page";
  EXPECT_EQ(answer.keyboards[0].cover_url, "https://cdn.example/k.png");
  EXPECT_EQ(answer.pin_limit, 3u);
  EXPECT_EQ(answer.keyboard_pin_limit, 5u);
  EXPECT_EQ(event_names(), (std::vector<std::string>{"custom-skins-updated", "custom-keyboards-changed"}));
  const auto keyboards_event = recorder_.sent()[1].second;
  std::vector<std::string> announced;
  for (const auto& info : keyboards_event) announced.push_back(info["marketplaceId"]);
  std::sort(announced.begin(), announced.end());
  EXPECT_EQ(announced, (std::vector<std::string>{"k-new", "k-theirs"})) << "every stored keyboard";
  EXPECT_EQ(recorder_.tray_refreshes(), 1);
  EXPECT_TRUE(lines().empty());

  // Nothing left to change: both events again, no download, no tray.
  const CloudLibraryReply again = run_ok();
  EXPECT_EQ(again.synced_count, 0u);
  EXPECT_EQ(again.removed_count, 0u);
  EXPECT_EQ(seen().size(), 4u);
  EXPECT_EQ(event_names().size(), 4u);
  EXPECT_EQ(recorder_.tray_refreshes(), 1);
}

// --- pages

const std::string kFirstPage = "GET /v1/market/library?limit=200";
const std::string kSecondPage = "GET /v1/market/library?limit=200&after=c-1";

// One page of a paged library: its lists, then the paging members.
std::string page_json(const std::vector<std::string>& skins, const std::vector<std::string>& keyboards, uint64_t total,
                      const std::string& next, const std::string& revision = "r1") {
  const bool more = !next.empty();
  return library_json(skins, keyboards,
                      R"(,"keyboard_pinned_count":2,"keyboard_pin_limit":5,"total":)" + std::to_string(total) +
                          R"(,"has_more":)" + (more ? "true" : "false") + R"(,"next_after":)" +
                          (more ? "\"" + next + "\"" : "null") + R"(,"revision":")" + revision + "\"");
}

TEST_F(LibrarySyncTest, APagedLibraryIsReadToItsLastPage) {
  keep_keyboard("two-kb", "k-2", 1);
  keep_keyboard("gone-kb", "k-gone", 1);
  route(kFirstPage, 200, page_json({item_json("m-1", 1, false)}, {item_json("k-1", 1, true)}, 3, "c-1"));
  route(kSecondPage, 200, page_json({}, {item_json("k-2", 1, true)}, 3, ""));
  route("GET /v1/market/skins/k-1/package", 200, package_reply(market_keyboard("one-kb", "k-1", 1)));
  const CloudLibraryReply answer = run_ok();
  EXPECT_EQ(seen(), (std::vector<std::string>{kFirstPage, kSecondPage, "GET /v1/market/skins/k-1/package"}));
  EXPECT_EQ(market_keyboards(), (std::map<std::string, uint32_t>{{"k-1", 1}, {"k-2", 1}}))
      << "a copy listed on the second page stays; one listed nowhere goes";
  EXPECT_EQ(answer.removed_count, 1u);
  ASSERT_EQ(answer.keyboards.size(), 2u);
  EXPECT_EQ(answer.keyboards[1].id, "k-2");
  EXPECT_EQ(answer.items.size(), 1u);
  EXPECT_EQ(answer.keyboard_pinned_count, 2u);
}

TEST_F(LibrarySyncTest, OnlyAWholeLibraryRemoves) {
  const std::string first = page_json({}, {item_json("k-1", 1, true)}, 2, "c-1");
  const std::string unexpected = "服务器返回了非预期响应，请稍后重试";
  struct Row {
    const char* name;
    int status;
    std::string second;  // the answer to the second page
    std::string error;
    std::string first_page = {};  // the first page when not the common one
  };
  const Row rows[] = {
      {"the second page refused", 403, R"({"ok":false,"message":"会话无效"})", "会话无效"},
      {"the second page busy", 503, R"({"ok":false})", "服务器暂时繁忙（HTTP 503），请稍后重试"},
      {"the second page without its lists", 200, R"({"ok":true,"has_more":false})", unexpected},
      {"more pages said, no cursor", 200,
       library_json({}, {item_json("k-2", 1, true)}, R"(,"total":3,"has_more":true,"next_after":null,"revision":"r1")"),
       kLibraryIncompleteText},
      {"a page adding nothing", 200, page_json({}, {}, 2, "c-2"), kLibraryIncompleteText},
      {"fewer entries than the total", 200, page_json({}, {item_json("k-2", 1, true)}, 3, ""), kLibraryIncompleteText,
       page_json({}, {item_json("k-1", 1, true)}, 3, "c-1")},
      {"more entries than the total", 200, page_json({}, {item_json("k-2", 1, true), item_json("k-3", 1, true)}, 2, ""),
       kLibraryIncompleteText},
      {"a cursor that cannot enter a path", 200, page_json({}, {item_json("k-2", 1, true)}, 3, "c/2"), kLibraryIncompleteText},
      {"another revision on every walk", 200, page_json({}, {item_json("k-2", 1, true)}, 2, "", "r2"), kLibraryFetchFailedText},
      {"the library changed on every walk", 409,
       R"({"ok":false,"code":"library_changed","message":"云端作品库刚刚有变化，请重新同步"})", "云端作品库刚刚有变化，请重新同步"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    keyboards_ = std::make_shared<CustomKeyboardStore>(dir_.path() / row.name, testing::test_public_key_hex());
    keep_keyboard("two-kb", "k-2", 1);
    keep_keyboard("gone-kb", "k-gone", 1);
    route(kFirstPage, 200, row.first_page.empty() ? first : row.first_page);
    route(kSecondPage, row.status, row.second);
    const size_t before = requests().size();
    EXPECT_EQ(run_error(), row.error);
    EXPECT_EQ(market_keyboards(), (std::map<std::string, uint32_t>{{"k-2", 1}, {"k-gone", 1}})) << "nothing removed";
    for (size_t i = before; i < requests().size(); ++i)
      EXPECT_EQ(requests()[i].path.find("/package"), std::string::npos) << "nothing installed";
  }
  EXPECT_TRUE(recorder_.sent().empty());
  // A refusal of a changed library starts the walk again from the first page, three walks in all.
  const size_t before = requests().size();
  route(kFirstPage, 200, first);
  route(kSecondPage, 409, R"({"ok":false,"code":"library_changed","message":"变了"})");
  EXPECT_EQ(run_error(), "变了");
  EXPECT_EQ(seen().size() - before, 6u);
  EXPECT_EQ(seen().back(), kSecondPage);
}

TEST_F(LibrarySyncTest, AWalkBegunAgainAfterAChangeCanRemove) {
  keep_keyboard("gone-kb", "k-gone", 1);
  route(kFirstPage, {testing::reply(200, page_json({}, {item_json("k-1", 1, false)}, 2, "c-1")),
                     testing::reply(200, page_json({}, {item_json("k-1", 1, false)}, 2, "c-1", "r2"))});
  route(kSecondPage, {testing::reply(409, R"({"ok":false,"code":"library_changed","message":"变了"})"),
                      testing::reply(200, page_json({}, {item_json("k-2", 1, false)}, 2, "", "r2"))});
  const CloudLibraryReply answer = run_ok();
  EXPECT_EQ(seen(), (std::vector<std::string>{kFirstPage, kSecondPage, kFirstPage, kSecondPage}));
  EXPECT_EQ(answer.removed_count, 1u);
  EXPECT_TRUE(market_keyboards().empty());
  EXPECT_EQ(answer.keyboards.size(), 2u);
}

TEST_F(LibrarySyncTest, DownloadsOnlyWhatIsMissingOrOlder) {
  struct Row {
    const char* name;
    uint32_t stored;
    uint32_t library;
    bool fetched;
  };
  const Row rows[] = {{"equal", 3, 3, false}, {"newer in the library", 3, 4, true}, {"older in the library", 5, 4, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    keyboards_ = std::make_shared<CustomKeyboardStore>(dir_.path() / row.name, testing::test_public_key_hex());
    keep_keyboard("kb", "k1", row.stored);
    route("GET /v1/market/library?limit=200", 200, library_json({}, {item_json("k1", row.library, true)}));
    route("GET /v1/market/skins/k1/package", 200, package_reply(market_keyboard("kb", "k1", row.library)));
    const size_t before = requests().size();
    const CloudLibraryReply answer = run_ok();
    EXPECT_EQ(requests().size() - before, row.fetched ? 2u : 1u);
    EXPECT_EQ(answer.synced_count, row.fetched ? 1u : 0u);
    EXPECT_EQ(market_keyboards().at("k1"), row.fetched ? row.library : row.stored);
  }
  EXPECT_EQ(recorder_.tray_refreshes(), 0) << "keyboard installs leave the tray alone";
}

TEST_F(LibrarySyncTest, AnEmptyLibraryRemovesEveryMarketCopyOfTheUser) {
  keep_skin("cat-a", "m-a", 1);
  keep_skin("cat-b", "m-b", 1);
  keep_keyboard("kb-c", "k-c", 1);
  keep_keyboard("kb-d", "k-d", 1, "u2");
  route("GET /v1/market/library?limit=200", 200, library_json({}, {}, ""));
  const CloudLibraryReply answer = run_ok();
  EXPECT_TRUE(answer.items.empty());
  EXPECT_TRUE(answer.keyboards.empty());
  EXPECT_EQ(answer.synced_count, 0u);
  EXPECT_EQ(answer.removed_count, 3u);
  EXPECT_TRUE(market_skins().empty());
  EXPECT_TRUE(market_keyboards().empty());
  EXPECT_EQ(market_keyboards("u2").size(), 1u);
  EXPECT_EQ(recorder_.tray_refreshes(), 1);
  EXPECT_EQ(to_json(answer).dump(),
            R"({"items":[],"pinnedCount":0,"pinLimit":0,"keyboards":[],"keyboardPinnedCount":0,"keyboardPinLimit":0,)"
            R"("syncedCount":0,"removedCount":3})");
}

TEST_F(LibrarySyncTest, TheUsersOwnKeyboardOutlivesTheMarketCopyOfItsId) {
  const std::string own = testing::package_file("keyboard", "shared-id", 2, {{"name", "My own keyboard"}});
  ASSERT_TRUE(std::holds_alternative<nlohmann::ordered_json>(store_custom_keyboard(*keyboards_, own)));
  route("GET /v1/market/library?limit=200", 200, library_json({}, {item_json("k-shared", 1, true)}));
  route("GET /v1/market/skins/k-shared/package", 200, package_reply(market_keyboard("shared-id", "k-shared", 1)));
  EXPECT_EQ(run_ok().synced_count, 1u);
  const auto names = [this] {
    std::map<std::string, std::string> out;
    for (const auto& info : snapshot_custom_keyboards(*keyboards_)) out[info["id"]] = info["name"];
    return out;
  };
  EXPECT_EQ(names().at("custom_kb:shared-id"), "My own keyboard");
  EXPECT_EQ(names().size(), 2u);
  route("GET /v1/market/library?limit=200", 200, library_json({}, {item_json("k-shared", 1, false)}));
  EXPECT_EQ(run_ok().removed_count, 1u);
  EXPECT_EQ(names(), (std::map<std::string, std::string>{{"custom_kb:shared-id", "My own keyboard"}}));
  EXPECT_EQ(read_file(dir_.path() / "keyboards" / "shared-id.pavokb", kMaxKeyboardFileBytes), own);
}

TEST_F(LibrarySyncTest, ABadPackageCostsOnlyItsItem) {
  const std::string unsigned_kb = testing::package_file("keyboard", "plain-kb", 2, {{"marketplaceId", "k-plain"}});
  route("GET /v1/market/library?limit=200", 200,
        library_json({item_json("m-refused", 1, true), item_json("m-wrong", 2, true), item_json("m-ok", 1, true)},
                     {item_json("k-plain", 1, true), item_json("k-old", 3, true), item_json("k-down", 1, true),
                      item_json("k-empty", 1, true), item_json("k-ok", 1, true)}));
  route("GET /v1/market/skins/m-refused/package", 403, R"({"ok":false,"message":"not yours"})");
  route("GET /v1/market/skins/m-wrong/package", 200, package_reply(market_skin("wrong-cat", "m-other", 2), "skin"));
  route("GET /v1/market/skins/m-ok/package", 200, package_reply(market_skin("ok-cat", "m-ok", 1), "skin"));
  route("GET /v1/market/skins/k-plain/package", 200, package_reply(unsigned_kb));
  route("GET /v1/market/skins/k-old/package", 200, package_reply(market_keyboard("old-kb", "k-old", 2)));
  route("GET /v1/market/skins/k-down/package", 200, R"({"ok":true,"envelope":)");
  route("GET /v1/market/skins/k-empty/package", 200, R"({"ok":true,"envelope":null})");
  route("GET /v1/market/skins/k-ok/package", 200, package_reply(market_keyboard("ok-kb", "k-ok", 1)));

  const CloudLibraryReply answer = run_ok();
  EXPECT_EQ(answer.synced_count, 2u);
  EXPECT_EQ(market_skins(), (std::map<std::string, uint32_t>{{"m-ok", 1}})) << "nothing kept under a wrong id";
  EXPECT_EQ(market_keyboards(), (std::map<std::string, uint32_t>{{"k-ok", 1}}));
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "[tovalynx] sync_cloud_skins: install failed for m-wrong: " + std::string(kPackageMismatchText) + "\n",
                         "[tovalynx] sync_cloud_skins: kb install failed for k-plain: 云端同步的广场键盘必须是官方签名的广场键盘包（v3）\n",
                         "[tovalynx] sync_cloud_skins: kb install failed for k-old: " + std::string(kPackageMismatchText) + "\n",
                         "[tovalynx] sync_cloud_skins: kb download failed for k-down\n",
                     }));
  EXPECT_EQ(event_names(), (std::vector<std::string>{"custom-skins-updated", "custom-keyboards-changed"}));
}

TEST_F(LibrarySyncTest, ASessionChangeStopsTheRunAtTheNextAnswer) {
  keep_skin("gone-cat", "m-gone", 1);
  route("GET /v1/market/library?limit=200", 200, library_json({item_json("m-1", 1, true)}, {item_json("k-1", 1, true)}));
  route("GET /v1/market/skins/m-1/package", 200, package_reply(market_skin("one-cat", "m-1", 1), "skin"));
  route("GET /v1/market/skins/k-1/package", 200, package_reply(market_keyboard("one-kb", "k-1", 1)));

  on("GET /v1/market/library?limit=200", [this](const auto&) { sign_in_as("u1-again"); });
  EXPECT_EQ(run_error(), "登录会话已变更，已取消本次云端皮肤同步");
  EXPECT_EQ(market_skins(), (std::map<std::string, uint32_t>{{"m-gone", 1}})) << "nothing local touched";
  EXPECT_TRUE(recorder_.sent().empty());

  sign_in_as("u1");
  off("GET /v1/market/library?limit=200");
  on("GET /v1/market/skins/m-1/package", [this](const auto&) { ASSERT_FALSE(manager_.save_account_session(std::nullopt)); });
  EXPECT_EQ(run_error(), "登录会话已变更，已中止本次云端皮肤同步");
  EXPECT_TRUE(market_skins().empty()) << "the removal made before the download stays";
  EXPECT_TRUE(recorder_.sent().empty()) << "no event for an aborted phase";
  EXPECT_EQ(recorder_.tray_refreshes(), 0);

  sign_in_as("u1");
  off("GET /v1/market/skins/m-1/package");
  on("GET /v1/market/skins/k-1/package", [this](const auto&) { sign_in_as("u3"); });
  EXPECT_EQ(run_error(), "登录会话已变更，已中止本次云端作品同步");
  EXPECT_EQ(market_skins(), (std::map<std::string, uint32_t>{{"m-1", 1}}));
  EXPECT_TRUE(market_keyboards().empty());
  EXPECT_EQ(event_names(), (std::vector<std::string>{"custom-skins-updated"})) << "the skin phase finished";
}

TEST_F(LibrarySyncTest, ConcurrentRunsTakeTurns) {
  route("GET /v1/market/library?limit=200", 200, library_json({}, {item_json("k-1", 1, true)}));
  route("GET /v1/market/skins/k-1/package",
        {[] {
          auto slow = reply(200, package_reply(market_keyboard("one-kb", "k-1", 1)));
          slow.delay_before = 300ms;
          return slow;
        }()});
  auto first = std::async(std::launch::async, [this] { return sync_cloud_skins_task(context()); });
  ASSERT_TRUE(testing::eventually([this] { return !seen().empty(); })) << "the first run asked";
  auto second = std::async(std::launch::async, [this] { return sync_cloud_skins_task(context()); });
  const auto a = std::get<CloudLibraryReply>(first.get());
  const auto b = std::get<CloudLibraryReply>(second.get());
  EXPECT_EQ(seen(), (std::vector<std::string>{"GET /v1/market/library?limit=200", "GET /v1/market/skins/k-1/package",
                                              "GET /v1/market/library?limit=200"}))
      << "the second run starts after the first ends";
  EXPECT_EQ(a.synced_count + b.synced_count, 1u);
  EXPECT_EQ(b.synced_count, 0u);
}

// --- pins

TEST_F(LibrarySyncTest, PinIdsAreCheckedBeforeTheLock) {
  std::unique_lock held(manager_.library_lock());
  auto checked = std::async(std::launch::async, [this] {
    std::vector<std::string> errors;
    for (const std::string& id : {std::string(), std::string("   "), kLong, std::string("a.b"), std::string("a/b")})
      errors.push_back(std::get<std::string>(toggle_cloud_skin_pin(context(), id, true)));
    return errors;
  });
  if (checked.wait_for(5s) != std::future_status::ready) {
    held.unlock();
    FAIL() << "waited for the library lock";
  }
  EXPECT_EQ(checked.get(), std::vector<std::string>(5, "皮肤 ID 无效"));
  EXPECT_TRUE(requests().empty());
}

TEST_F(LibrarySyncTest, PinChangeThenAFullSync) {
  route("PATCH /v1/market/library/k-1", 200, R"({"ok":true})");
  route("GET /v1/market/library?limit=200", 200, library_json({}, {item_json("k-1", 1, true)}));
  route("GET /v1/market/skins/k-1/package", 200, package_reply(market_keyboard("one-kb", "k-1", 1)));
  auto result = toggle_cloud_skin_pin(context(), " \tk-1\n", true);
  ASSERT_TRUE(std::holds_alternative<CloudLibraryReply>(result)) << std::get<std::string>(result);
  EXPECT_EQ(std::get<CloudLibraryReply>(result).synced_count, 1u);
  EXPECT_EQ(seen(), (std::vector<std::string>{"PATCH /v1/market/library/k-1", "GET /v1/market/library?limit=200",
                                              "GET /v1/market/skins/k-1/package"}));
  EXPECT_EQ(nlohmann::json::parse(requests()[0].body), (nlohmann::json{{"pinned_desktop", true}}));

  // Already pinned: sent anyway, nothing to download.
  auto again = toggle_cloud_skin_pin(context(), "k-1", true);
  EXPECT_EQ(std::get<CloudLibraryReply>(again).synced_count, 0u);
  EXPECT_EQ(seen().size(), 5u);
}

TEST_F(LibrarySyncTest, PinRefusalsAndFailures) {
  const testing::ReplyCase cases[] = {
      {"slots full", 409, R"({"ok":false,"message":"桌面槽位已满，请先移出一把后再装到桌面"})", "桌面槽位已满，请先移出一把后再装到桌面"},
      {"refused without a message", 200, R"({"ok":false})", "切换桌面皮肤槽位失败"},
      {"unreadable", 200, R"({"ok":"yes"})", "服务器返回了非预期响应，请稍后重试"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    route("PATCH /v1/market/library/k-1", row.status, row.body);
    EXPECT_EQ(std::get<std::string>(toggle_cloud_skin_pin(context(), "k-1", false)), row.error);
  }
  for (const auto& path : seen()) EXPECT_EQ(path, "PATCH /v1/market/library/k-1") << "no sync after a refusal";

  route("PATCH /v1/market/library/k-1", 200, R"({"ok":true})");
  route("GET /v1/market/library?limit=200", 200, "{broken");
  EXPECT_EQ(std::get<std::string>(toggle_cloud_skin_pin(context(), "k-1", false)), "服务器返回了非预期响应，请稍后重试")
      << "the pin stands on the server; the sync's failure is the answer";

  ASSERT_FALSE(manager_.save_account_session(std::nullopt));
  const size_t before = requests().size();
  EXPECT_EQ(std::get<std::string>(toggle_cloud_skin_pin(context(), "k-1", true)), "请先登录帕维账号");
  EXPECT_EQ(requests().size(), before);
}

}  // namespace
}  // namespace pawvella
