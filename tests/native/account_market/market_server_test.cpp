// The market commands against the real server binary: published works, a feed read signed out and in,
// acquisitions, pins and the library step of a full sync, with real stores in a temporary folder.
#include <gtest/gtest.h>

#include "account/account_cmds.h"
#include "account/market/keyboard_plaza.h"
#include "account/market/library_pins.h"
#include "account/market/library_sync.h"
#include "account/sync/sync_context.h"
#include "market_helpers.h"
#include "platform/fake/fake_secret_store.h"
#include "skins/keyboard_store.h"
#include "skins/skin_store.h"
#include "skins/skin_sync_ops.h"
#include "state_store/state_store.h"
#include "store_fixture.h"
#include "util/atomic_file.h"

namespace pawvella {
namespace {

using namespace testing;

class Silent final : public AccountPublisher {
 public:
  void emit_to_all(const std::string&, const nlohmann::ordered_json&) override {}
  void emit_custom_skins_updated() override {}
  void refresh_tray() override {}
};

ApiConfig config_for(const ServerProcess& server) {
  ApiConfig config;
  config.primary_base = server.base();
  config.secondary_base = server.base();
  config.extra_ca_file = server.ca_file().string();
  return config;
}

class MarketServerTest : public ::testing::Test {
 protected:
  MarketServerTest()
      : server_(dir_.path(), {"--code-cooldown", "0", "--skin-public-key", test_public_key_hex()}),
        client_(config_for(server_)),
        manager_(dir_.path() / "session.json", std::make_shared<FakeSecretStore>(), std::nullopt),
        skins_(load_skin_store(test_public_key_hex(), dir_.path() / "skins", std::nullopt)),
        keyboards_(std::make_shared<CustomKeyboardStore>(dir_.path() / "keyboards", test_public_key_hex())) {}

  void sign_in(const std::string& email) {
    AccountCommandContext account{client_, manager_, silent_, std::string(64, 'c'),
                                  [this] {
                                    SyncRunResult result;
                                    result.status = manager_.account_get_status();
                                    return SyncRunOutcome(result);
                                  }};
    ASSERT_TRUE(account_send_otp(account, email).is_ok());
    const auto verified = account_verify_otp(account, email, server_.take_mailed_code(email));
    ASSERT_TRUE(verified.is_ok()) << verified.error_text();
  }
  void publish_work(const std::string& kind, const std::string& id, uint32_t version, std::vector<std::string> extra = {}) {
    const auto done = publish(server_, kind, id, market_package(kind, id, version), std::move(extra));
    ASSERT_EQ(done.status, 0) << done.error_text;
  }
  MarketContext context() { return MarketContext{client_, manager_, skins_.get(), keyboards_.get(), recorder_.events(), {}}; }
  std::set<std::string> keyboard_ids() {
    std::set<std::string> out;
    for (const auto& [id, entry] : installed_keyboard_ids(*keyboards_, user_id())) out.insert(id);
    return out;
  }
  std::string user_id() {
    auto session = manager_.current_session_token("");
    return std::holds_alternative<PersistedAccountSession>(session) ? std::get<PersistedAccountSession>(session).user.id
                                                                    : std::string();
  }

  TempDir dir_{"pawvella-market-server"};
  ServerProcess server_;
  ApiClient client_;
  AccountManager manager_;
  Silent silent_;
  EventRecorder recorder_;
  std::shared_ptr<CustomSkinStore> skins_;
  std::shared_ptr<CustomKeyboardStore> keyboards_;
};

TEST_F(MarketServerTest, FeedAcquireAndPinsKeepTheContract) {
  publish_work("keyboard", "kb-free", 1, {"--cover", "/covers/free.png"});
  publish_work("keyboard", "kb-paid", 2, {"--price", "20"});
  publish_work("skin", "sk-free", 3);

  auto signed_out = list_market_keyboards(context(), std::nullopt, std::nullopt, std::nullopt);
  ASSERT_TRUE(std::holds_alternative<MarketKeyboardPage>(signed_out)) << std::get<std::string>(signed_out);
  const auto& page = std::get<MarketKeyboardPage>(signed_out);
  EXPECT_FALSE(page.authenticated);
  ASSERT_EQ(page.items.size(), 2u);
  for (const auto& item : page.items) {
    EXPECT_FALSE(item.viewer) << item.id;
    if (item.id == "kb-free") {
      EXPECT_EQ(item.cover_url, server_.base() + "/covers/free.png");
    } else {
      EXPECT_EQ(item.price_stars, 20u);
    }
  }

  sign_in("mia@example.com");
  auto acquired = acquire_market_keyboard(context(), "kb-free");
  ASSERT_TRUE(std::holds_alternative<MarketAcquireReply>(acquired)) << std::get<std::string>(acquired);
  EXPECT_EQ(std::get<MarketAcquireReply>(acquired).message, "已免费装到本地创意键盘！");
  EXPECT_TRUE(std::get<MarketAcquireReply>(acquired).pinned_desktop);
  EXPECT_EQ(keyboard_ids(), (std::set<std::string>{"kb-free"}));
  // Sent again at once (as a retry would be), the server gives its first answer; nothing doubles.
  auto again = acquire_market_keyboard(context(), "kb-free");
  ASSERT_TRUE(std::holds_alternative<MarketAcquireReply>(again)) << std::get<std::string>(again);
  EXPECT_FALSE(std::get<MarketAcquireReply>(again).already_owned);
  EXPECT_EQ(std::get<MarketAcquireReply>(again).message, "已免费装到本地创意键盘！");
  EXPECT_EQ(keyboard_ids(), (std::set<std::string>{"kb-free"}));
  EXPECT_EQ(std::get<std::string>(acquire_market_keyboard(context(), "kb-paid")), "星星不足，还差 20 ✦");

  auto signed_in = list_market_keyboards(context(), "FREE", std::nullopt, 1u);
  ASSERT_TRUE(std::holds_alternative<MarketKeyboardPage>(signed_in));
  ASSERT_EQ(std::get<MarketKeyboardPage>(signed_in).items.size(), 1u);
  const auto& mine = std::get<MarketKeyboardPage>(signed_in).items[0];
  ASSERT_TRUE(mine.viewer);
  EXPECT_TRUE(mine.viewer->owned);
  EXPECT_TRUE(mine.viewer->pinned_desktop);

  // A skin enters the library by its own acquire; the pin installs it.
  ASSERT_EQ(server_.send_json("POST", "/v1/market/skins/sk-free/acquire", nlohmann::json::object(),
                              std::get<PersistedAccountSession>(manager_.current_session_token("")).session_token).status,
            200);
  auto pinned = toggle_cloud_skin_pin(context(), "sk-free", true);
  ASSERT_TRUE(std::holds_alternative<CloudLibraryReply>(pinned)) << std::get<std::string>(pinned);
  EXPECT_EQ(list_market_skin_entries(*skins_, user_id()).count("sk-free"), 1u);
  const auto& library = std::get<CloudLibraryReply>(pinned);
  ASSERT_EQ(library.keyboards.size(), 1u);
  EXPECT_EQ(library.keyboards[0].id, "kb-free");
  EXPECT_GT(library.keyboard_pin_limit, 0u);

  // Unpinned on the server: the full sync's library step removes the local copy, under both locks in order.
  auto unpinned = toggle_cloud_skin_pin(context(), "kb-free", false);
  ASSERT_TRUE(std::holds_alternative<CloudLibraryReply>(unpinned)) << std::get<std::string>(unpinned);
  EXPECT_EQ(std::get<CloudLibraryReply>(unpinned).removed_count, 1u);
  EXPECT_TRUE(keyboard_ids().empty());
  ASSERT_EQ(server_.send_json("PATCH", "/v1/market/library/kb-free", {{"pinned_desktop", true}},
                              std::get<PersistedAccountSession>(manager_.current_session_token("")).session_token).status,
            200);
  StoreFolders folders;
  folders.app_data = dir_.path() / "data";
  StateStore store(folders);
  SyncContext sync{client_, manager_, silent_, &store, skins_.get(), std::string(64, 'c'), {}, {}};
  sync.library_sync = [this] { (void)sync_cloud_skins_task(context()); };
  auto outcome = run_account_sync(sync);
  ASSERT_TRUE(std::holds_alternative<SyncRunResult>(outcome)) << std::get<std::string>(outcome);
  EXPECT_EQ(keyboard_ids(), (std::set<std::string>{"kb-free"})) << "the full sync installed the pinned keyboard";
}

}  // namespace
}  // namespace pawvella
