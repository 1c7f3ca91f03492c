// The account manager on a real data folder: loading, saving, guarded changes, notices and the status.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "account/account_manager.h"
#include "account/session_file.h"
#include "account/status_cmds.h"
#include "platform/fake/fake_secret_store.h"
#include "util/atomic_file.h"
#include "util/paths.h"

namespace pawvella {
namespace {

class RecordingPublisher final : public AccountPublisher {
 public:
  void emit_to_all(const std::string& event, const nlohmann::ordered_json& payload) override {
    calls.push_back(event + " " + payload.dump());
  }
  void emit_custom_skins_updated() override { calls.push_back("skins"); }
  void refresh_tray() override { calls.push_back("tray"); }
  std::vector<std::string> calls;
};

PersistedAccountSession make_session(std::string token, std::string id = "u1") {
  PersistedAccountSession session;
  session.session_token = std::move(token);
  session.user = {std::move(id), "S1", "a@b.c", "Nick", "#c97b3e", false, 0};
  return session;
}

class AccountManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("pawvella-account-" + std::to_string(getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    store_ = std::make_shared<FakeSecretStore>();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path file() const { return dir_ / kSessionFileName; }
  std::string file_text() const { return read_file(file(), 1 << 20).value_or("<none>"); }
  void write(const std::string& text) const { ASSERT_FALSE(write_file_atomically(file(), text)); }
  std::shared_ptr<AccountManager> load() const { return init_account_manager(dir_, store_); }

  std::filesystem::path dir_;
  std::shared_ptr<FakeSecretStore> store_;
};

TEST_F(AccountManagerTest, FreshFolderIsSignedOutAndCreatesNoFile) {
  auto manager = load();
  EXPECT_FALSE(manager->signed_in());
  EXPECT_FALSE(std::filesystem::exists(file()));
  auto outcome = account_get_status(*manager);
  ASSERT_TRUE(outcome.is_ok());
  EXPECT_EQ(outcome.value()["authenticated"], false);
  EXPECT_TRUE(outcome.value()["user"].is_null());
  EXPECT_EQ(outcome.value()["lastSyncAt"], 0);
  EXPECT_TRUE(outcome.value()["lastNotice"].is_null());
  EXPECT_EQ(outcome.value().size(), 15u);
}

TEST_F(AccountManagerTest, ClearTokenIsSavedAgainProtected) {
  write(
      R"({"sessionToken":"clear-token-value","user":{"id":"u1","shortUid":"S1","email":"a@b.c","displayName":"N"},"old":1})");
  auto manager = load();
  ASSERT_TRUE(manager->signed_in());
  EXPECT_TRUE(manager->is_session_current("clear-token-value"));
  const std::string text = file_text();
  EXPECT_EQ(text.find("clear-token-value"), std::string::npos);
  EXPECT_EQ(text.find("\"sessionToken\""), std::string::npos);
  EXPECT_EQ(text.find("\"old\""), std::string::npos);
  EXPECT_NE(text.find("\"sessionTokenProtected\""), std::string::npos);
  struct stat info {};
  ASSERT_EQ(stat(file().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(load()->is_session_current("clear-token-value"));
}

TEST_F(AccountManagerTest, UnreadableFilesStayUntouched) {
  for (const std::string& text : {std::string("{}"), std::string("{\"sessionToken\":\"t\"}"), std::string("not json"),
                                  std::string("{\"sessionTokenProtected\":\"AAAA\",\"user\":{}}")}) {
    SCOPED_TRACE(text);
    write(text);
    EXPECT_FALSE(load()->signed_in());
    EXPECT_EQ(file_text(), text);
  }
}

TEST_F(AccountManagerTest, TokenThatDoesNotOpenMeansSignedOut) {
  auto manager = load();
  ASSERT_FALSE(manager->save_account_session(make_session("tok")));
  const std::string saved = file_text();
  store_->forget_keys();  // as when the file is copied to another user
  EXPECT_FALSE(load()->signed_in());
  EXPECT_EQ(file_text(), saved);
}

TEST_F(AccountManagerTest, SaveFailuresKeepTheStoredSession) {
  auto manager = load();
  ASSERT_FALSE(manager->save_account_session(make_session("first")));
  const std::string saved = file_text();

  store_->set_sealing_scheme(std::nullopt);
  auto error = manager->save_account_session(make_session("second"));
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, "序列化账号会话失败：no secret store is available");
  EXPECT_TRUE(manager->is_session_current("first"));
  EXPECT_EQ(file_text(), saved);

  store_->set_sealing_scheme(SecretKeyScheme::kKeyFile);
  std::filesystem::remove(file());
  std::filesystem::create_directory(file());  // a folder where the file belongs
  // The state store's writer and its texts, with no absolute path in them.
  EXPECT_EQ(manager->save_account_session(make_session("third")),
            "failed to commit file atomically: rename failed (Is a directory (os error 21)); direct write failed "
            "(Is a directory (os error 21))");
  EXPECT_TRUE(manager->is_session_current("first"));
}

TEST_F(AccountManagerTest, WithoutAUsableHomeTheSessionLivesInThePrivateRuntimeFolder) {
  Environment env;
  env.home = "/tmp";
  env.xdg_runtime_dir = (dir_ / "run").string();
  const auto folder = private_app_data_dir(env);
  ASSERT_EQ(folder, dir_ / "run" / kAppIdentifier);
  auto manager = init_account_manager(folder, store_);
  ASSERT_FALSE(manager->save_account_session(make_session("tok")));
  EXPECT_TRUE(std::filesystem::is_regular_file(*folder / kSessionFileName));
  EXPECT_EQ(std::filesystem::status(*folder).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

TEST_F(AccountManagerTest, SignOutDeletesTheFileEvenWhenGone) {
  auto manager = load();
  ASSERT_FALSE(manager->save_account_session(make_session("tok")));
  ASSERT_TRUE(std::filesystem::exists(file()));
  EXPECT_FALSE(manager->save_account_session(std::nullopt));
  EXPECT_FALSE(std::filesystem::exists(file()));
  EXPECT_FALSE(manager->signed_in());
  EXPECT_FALSE(manager->save_account_session(std::nullopt));
}

TEST_F(AccountManagerTest, WithoutFolderSessionsLiveInMemory) {
  auto manager = init_account_manager(std::nullopt, store_);
  ASSERT_FALSE(manager->save_account_session(make_session("tok")));
  EXPECT_TRUE(manager->signed_in());
  EXPECT_EQ(store_->sealing_calls(), 0);
}

TEST_F(AccountManagerTest, SessionCurrencyComparesWholeTokens) {
  auto manager = load();
  EXPECT_FALSE(manager->is_session_current(""));
  ASSERT_FALSE(manager->save_account_session(make_session("abcdef")));
  EXPECT_TRUE(manager->is_session_current("abcdef"));
  EXPECT_FALSE(manager->is_session_current("abc"));
  EXPECT_FALSE(manager->is_session_current("abcdefg"));
  auto copy = manager->current_session_token("");
  ASSERT_TRUE(std::holds_alternative<PersistedAccountSession>(copy));
  ASSERT_FALSE(manager->save_account_session(std::nullopt));
  auto signed_out = manager->current_session_token("");
  ASSERT_TRUE(std::holds_alternative<std::string>(signed_out));
  EXPECT_EQ(std::get<std::string>(signed_out), "");
}

TEST_F(AccountManagerTest, ChangesForAReplacedSessionAreDropped) {
  auto manager = load();
  ASSERT_FALSE(manager->save_account_session(make_session("old")));
  ASSERT_FALSE(manager->save_account_session(make_session("new", "u2")));
  const std::string saved = file_text();
  auto update =
      manager->update_session_if_current("old", [](PersistedAccountSession& s) { s.user.display_name = "X"; });
  EXPECT_EQ(update.kind, SessionUpdateKind::kSessionChanged);
  EXPECT_EQ(file_text(), saved);

  ASSERT_FALSE(manager->save_account_session(std::nullopt));
  update = manager->update_session_if_current("new", [](PersistedAccountSession& s) { s.user.display_name = "X"; });
  EXPECT_EQ(update.kind, SessionUpdateKind::kSessionChanged);
  EXPECT_FALSE(manager->signed_in());
  EXPECT_FALSE(std::filesystem::exists(file()));

  ASSERT_FALSE(manager->save_account_session(make_session("now")));
  update = manager->update_session_if_current("now", [](PersistedAccountSession& s) { s.user.display_name = "Y"; });
  EXPECT_EQ(update.kind, SessionUpdateKind::kStored);
  EXPECT_EQ(load()->account_get_status().user->display_name, "Y");

  RecordingPublisher publisher;
  EXPECT_FALSE(manager->invalidate_session_if_current("stale", publisher));
  EXPECT_TRUE(manager->signed_in());
  EXPECT_TRUE(publisher.calls.empty());
  EXPECT_EQ(manager->invalidate_session_if_current("now", publisher), kSessionExpiredText);
  EXPECT_FALSE(manager->signed_in());
  EXPECT_EQ(publisher.calls.size(), 3u);
}

TEST_F(AccountManagerTest, ConcurrentSavesLeaveFileAndMemoryAlike) {
  auto manager = load();
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i)
        (void)manager->save_account_session(make_session("token-" + std::to_string(t) + "-" + std::to_string(i)));
    });
  }
  for (auto& writer : writers) writer.join();
  auto reloaded = load();
  auto copy = std::get<PersistedAccountSession>(reloaded->current_session_token(""));
  EXPECT_TRUE(manager->is_session_current(copy.session_token));
}

TEST_F(AccountManagerTest, AnnouncesTheStatusThenSkinsThenTray) {
  auto manager = load();
  manager->set_last_notice("登录成功");
  RecordingPublisher publisher;
  manager->emit_account_updated(publisher);
  ASSERT_EQ(publisher.calls.size(), 3u);
  EXPECT_EQ(publisher.calls[0],
            std::string("account-updated ") + account_status_to_json(manager->account_get_status()));
  EXPECT_EQ(publisher.calls[1], "skins");
  EXPECT_EQ(publisher.calls[2], "tray");

  publisher.calls.clear();
  EXPECT_EQ(manager->invalidate_session(publisher), "登录状态已过期或已被其他设备下线，请重新登录");
  ASSERT_EQ(publisher.calls.size(), 3u);
  EXPECT_NE(publisher.calls[0].find("\"authenticated\":false"), std::string::npos);
  EXPECT_NE(publisher.calls[0].find("\"lastNotice\":\"登录成功\""), std::string::npos);
}

}  // namespace
}  // namespace pawvella
