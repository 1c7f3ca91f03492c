// account_get_status through the real dispatcher and command table.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "account/account_manager.h"
#include "account/status_cmds.h"
#include "commands/dispatcher.h"
#include "platform/fake/fake_secret_store.h"
#include "shell/app_handle.h"

namespace pawvella {
namespace {

TEST(AccountCommand, StatusIsBoundAndAnswersSignedOutOnAFreshFolder) {
  const auto dir = std::filesystem::temp_directory_path() / ("pawvella-account-cmd-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  auto context = build_manifest_context(app_identity().version);
  AppHandle app = AppHandle::create(std::get<ManifestContext>(context), Environment::from_process());
  auto registry = std::make_shared<CommandRegistry>();
  bind_account_commands(*registry);
  const auto unbound = registry->unbound();
  EXPECT_EQ(std::count(unbound.begin(), unbound.end(), "account_get_status"), 0);
  app.set_invoke_handler(make_invoke_handler(app, registry));

  const auto call = [&](std::string name) {
    std::pair<bool, std::string> answer{false, "unsettled"};
    app.invoke(Invocation{std::move(name), "{}", false, "settings",
                          InvokeReply([&](bool ok, std::string payload) { answer = {ok, std::move(payload)}; })});
    return answer;
  };
  EXPECT_EQ(call("account_get_status"),
            std::make_pair(false, std::string("shared state `AccountManager` of command `account_get_status` is not "
                                              "registered; it must be registered before the command is used")));

  app.manage(init_account_manager(dir, std::make_shared<FakeSecretStore>()));
  const auto [ok, payload] = call("account_get_status");
  ASSERT_TRUE(ok) << payload;
  const auto status = nlohmann::ordered_json::parse(payload);
  EXPECT_EQ(status.at("authenticated"), false);
  EXPECT_EQ(payload.rfind("{\"authenticated\":false", 0), 0u) << "keys keep the record's order: " << payload;
  EXPECT_FALSE(std::filesystem::exists(dir / "account_session.json"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pawvella
