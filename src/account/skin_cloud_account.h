// The skin and keyboard stores' view of the account: who is signed in, and the cloud requests that
// follow a local change, sent in the background with the session's token.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "account/account_manager.h"
#include "account/api_client.h"
#include "commands/command_registry.h"
#include "shell/app_handle.h"
#include "skins/skin_cloud_gateway.h"

namespace pawvella {

class AccountSkinCloudGateway final : public SkinCloudGateway {
 public:
  // `manager` may be null (no account manager registered): nobody is signed in and nothing is sent.
  AccountSkinCloudGateway(AppHandle app, std::shared_ptr<AccountManager> manager);

  std::optional<std::string> signed_in_user_id() const override;
  void start_skin_upload(const std::string& skin_id, const std::string& package_b64) override;
  void start_skin_delete(const std::string& skin_id) override;
  void start_library_unpin(const std::string& item_id) override;

 private:
  void start(ApiRequest request);
  AppHandle app_;
  std::shared_ptr<AccountManager> manager_;
};

// Ids a cloud path may carry: 1 to 64 ASCII letters, digits, "-" and "_".
bool is_cloud_item_id(std::string_view id);

// Binds the skin and keyboard store commands.
void bind_skin_commands(CommandRegistry& registry);

}  // namespace pawvella
