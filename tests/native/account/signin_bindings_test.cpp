// The nine account commands through the real dispatcher and command table: bound, their arguments
// read by the table (missing and null alike for the optional ones), and their texts reaching the page.
#include <gtest/gtest.h>

#include <future>

#include "account/account_cmd_bindings.h"
#include "account/account_manager.h"
#include "commands/dispatcher.h"
#include "platform/fake/fake_secret_store.h"
#include "shell/app_handle.h"
#include "state_store/device_identity.h"
#include "support/temp_dir.h"

namespace pawvella {
namespace {

// Binds the account commands in a fresh registry and calls them by name with JSON text, so that
// argument reading, the command itself and the answer's text are tested together. The registry is
// filled first, then the invoke handler is made from it, and the app is given an account manager
// in a temporary folder and a device identity. The calls run while nobody is signed in, and each
// waits for its reply through a promise.
TEST(AccountSignInBindings, EveryCommandIsBoundAndAnswersThroughTheDispatcher) {
  testing::TempDir dir("pawvella-signin-bind");
  auto registry = std::make_shared<CommandRegistry>();
  bind_account_signin_commands(*registry);
  const auto unbound = registry->unbound();
  for (const char* name : {"account_send_otp", "account_verify_otp", "account_login_password", "account_set_password",
                           "account_update_profile", "account_list_sessions", "account_revoke_session",
                           "account_logout"})
    EXPECT_EQ(std::count(unbound.begin(), unbound.end(), name), 0) << name;

  // If the manifest context could not be built, std::get throws on the next line and the test ends
  // there.
  auto context = build_manifest_context(app_identity().version);
  AppHandle app = AppHandle::create(std::get<ManifestContext>(context), Environment::from_process());
  app.set_invoke_handler(make_invoke_handler(app, registry));
  app.manage(init_account_manager(dir.path(), std::make_shared<FakeSecretStore>()));
  app.manage(std::make_shared<DeviceIdentity>(DeviceIdentity{std::string(64, 'e')}));
  const auto call = [&](std::string name, std::string args) {
    // Shared with the reply callback, because a reply may arrive after the wait below has given
    // up; the promise must still exist then.
    auto promise = std::make_shared<std::promise<std::pair<bool, std::string>>>();
    auto answer = promise->get_future();
    app.invoke(Invocation{std::move(name), std::move(args), false, "settings",
                          InvokeReply([promise](bool ok, std::string payload) {
                            promise->set_value({ok, std::move(payload)});
                          })});
    // A command that does not reply within ten seconds becomes a failed row and does not hang the
    // test run.
    if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return std::pair<bool, std::string>{false, "unsettled"};
    return answer.get();
  };
  // None of these reaches the network: each is refused, or signed out, before any request.
  struct Row {
    const char* command;
    const char* args;
    bool ok;
    std::string answer_start;
  };
  // Optional arguments appear once as null and once left out, and both must give the same answer.
  // In the last row the code is a number: it is refused while the arguments are read, so the text
  // differs from the one for a code of the wrong length. Logging out succeeds even when nobody is
  // signed in.
  const Row rows[] = {
      {"account_send_otp", R"({"email":"abc"})", false, "请输入有效的邮箱地址"},
      {"account_verify_otp", R"({"email":"a@b.cd","code":"12345"})", false, "请输入 6 位数字验证码"},
      {"account_login_password", R"({"email":" ","password":"x"})", false, "请输入邮箱和密码"},
      {"account_set_password", R"({"newPassword":"newpass1","currentPassword":null})", false, "请先登录帕维账号"},
      {"account_set_password", R"({"newPassword":"newpass1"})", false, "请先登录帕维账号"},
      {"account_update_profile", R"({"displayName":null,"avatarColor":null})", false, "请先登录帕维账号"},
      {"account_update_profile", R"({})", false, "请先登录帕维账号"},
      {"account_list_sessions", R"({})", false, "请先登录帕维账号"},
      {"account_revoke_session", R"({"sessionId":null,"revokeOthers":null})", false, "请先登录帕维账号"},
      {"account_logout", R"({})", true, R"({"authenticated":false,"user":null,"lastSyncAt":0,)"},
      {"account_verify_otp", R"({"email":"a@b.cd","code":123456})", false, "invalid args `code` for command"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.command) + " " + row.args);
    const auto [ok, payload] = call(row.command, row.args);
    EXPECT_EQ(ok, row.ok) << payload;
    // With a start position of 0, rfind can match only at the beginning, so this is a prefix test.
    // The rows give just the start because the logout answer goes on with further fields.
    EXPECT_EQ(payload.rfind(row.answer_start, 0), 0u) << payload;
  }
}

}  // namespace
}  // namespace pawvella
