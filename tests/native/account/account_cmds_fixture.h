// A scripted HTTPS server on loopback, an account manager on a temporary folder and a recording
// publisher: the parts the account command bodies run with in their tests.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <mutex>

#include "account/account_cmds.h"
#include "loopback_https_server.h"
#include "platform/fake/fake_secret_store.h"
#include "support/temp_dir.h"
#include "util/atomic_file.h"

namespace pawvella::testing {

class RecordingPublisher final : public AccountPublisher {
 public:
  void emit_to_all(const std::string& event, const nlohmann::ordered_json& payload) override {
    std::lock_guard lock(mutex_);
    events_.push_back(event + " " + payload.dump());
  }
  void emit_custom_skins_updated() override {
    std::lock_guard lock(mutex_);
    events_.push_back("skins");
  }
  void refresh_tray() override {
    std::lock_guard lock(mutex_);
    events_.push_back("tray");
  }
  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
};

inline const std::string kDeviceHash(64, 'd');

// A scripted answer and the error text it must give.
struct ReplyCase {
  const char* name;
  int status;
  std::string body;
  std::string error;
};

inline std::string user_json(const std::string& id, const std::string& name = "Mia", bool has_password = false) {
  return R"({"id":")" + id + R"(","short_uid":"PV)" + id + R"(","email":"mia@example.com","display_name":")" + name +
         R"(","avatar_color":"cat:#55769c","has_password":)" + (has_password ? "true" : "false") +
         R"(,"created_at":1700000000})";
}

class AccountCmdsTest : public ::testing::Test {
 protected:
  AccountCmdsTest()
      : certificate_(make_test_certificate(dir_.path())),
        server_(certificate_),
        client_(config()),
        manager_(dir_.path() / "account_session.json", std::make_shared<FakeSecretStore>(), std::nullopt) {
    server_.set_script([this](const SeenRequest& request) {
      std::lock_guard lock(mutex_);
      if (on_request_) on_request_(request);
      ScriptedReply reply = replies_.empty() ? ScriptedReply{} : replies_.front();
      if (replies_.size() > 1) replies_.pop_front();
      return reply;
    });
  }

  ApiConfig config() const {
    ApiConfig out;
    out.primary_base = server_.base() + "/one";
    out.secondary_base = server_.base() + "/two";
    out.extra_ca_file = certificate_.cert_file.string();
    return out;
  }

  // The next answers, in order; the last one repeats.
  void answer(std::vector<ScriptedReply> replies) {
    std::lock_guard lock(mutex_);
    replies_.assign(replies.begin(), replies.end());
  }
  void answer(int status, std::string body) {
    ScriptedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    answer(std::vector<ScriptedReply>{reply});
  }

  AccountCommandContext context() {
    return AccountCommandContext{client_, manager_, publisher_, kDeviceHash, [this]() -> SyncRunOutcome {
                                   ++syncs_;
                                   if (sync_) return sync_();
                                   SyncRunResult result;
                                   result.status = manager_.account_get_status();
                                   return result;
                                 }};
  }

  // Stores a signed-in session for `id` with the token "tok-<id>".
  void sign_in_as(const std::string& id, SyncCursor cursor = {}) {
    PersistedAccountSession session;
    session.session_token = "tok-" + id;
    session.user.id = id;
    session.user.email = "mia@example.com";
    session.user.display_name = "Old";
    session.sync_cursor = cursor;
    session.last_sync_at = 1700000100;
    session.cloud.stars = 42;
    ASSERT_FALSE(manager_.save_account_session(session));
  }

  std::vector<SeenRequest> requests() const { return server_.requests(); }
  std::string error_of(const CommandOutcome& outcome) const {
    return outcome.is_ok() ? "(ok) " + outcome.to_json_text() : outcome.error_text();
  }

  TempDir dir_{"pawvella-account-cmds"};
  TestCertificate certificate_;
  LoopbackHttpsServer server_;
  ApiClient client_;
  AccountManager manager_;
  RecordingPublisher publisher_;
  std::mutex mutex_;
  std::deque<ScriptedReply> replies_;
  std::function<void(const SeenRequest&)> on_request_;
  std::function<SyncRunOutcome()> sync_;
  int syncs_ = 0;
};

}  // namespace pawvella::testing
