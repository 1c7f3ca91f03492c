#include "account/skin_cloud_account.h"

#include <chrono>

#include "account/api_client.h"
#include "platform/linux/folder_opener_linux.h"
#include "skins/app_store_events.h"
#include "skins/keyboard_cmds.h"
#include "skins/skin_cmds.h"
#include "util/log.h"

namespace pawvella {
namespace {

using namespace std::chrono_literals;

constexpr auto kSkinUploadTimeout = 25s;
constexpr auto kSkinDeleteTimeout = 7s;
constexpr auto kLibraryUnpinTimeout = 7s;

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

AccountSkinCloudGateway gateway_for(const CommandInput& in) {
  return AccountSkinCloudGateway(in.app(), in.app().try_state<AccountManager>());
}

StoreEvents events_for(const CommandInput& in) { return app_store_events(in.app(), nullptr); }

}  // namespace

bool is_cloud_item_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

AccountSkinCloudGateway::AccountSkinCloudGateway(AppHandle app, std::shared_ptr<AccountManager> manager)
    : app_(std::move(app)), manager_(std::move(manager)) {}

std::optional<std::string> AccountSkinCloudGateway::signed_in_user_id() const {
  if (!manager_) return std::nullopt;
  auto session = manager_->current_session_token(kSignedOutText);
  if (auto* signed_in = std::get_if<PersistedAccountSession>(&session)) {
    if (!signed_in->user.id.empty()) return signed_in->user.id;
  }
  return std::nullopt;
}

void AccountSkinCloudGateway::start(ApiRequest request) {
  if (!manager_ || !manager_->signed_in()) return;
  // Fire and forget: the local change stands whatever the cloud answers.
  const bool started = app_.spawn_async([manager = manager_, request = std::move(request)] {
    (void)account_authed_request(shared_api_client(), *manager, request, kSignedOutText);
  });
  if (!started) log_line("cloud skin request not started: the task pool is closed");
}

void AccountSkinCloudGateway::start_skin_upload(const std::string& skin_id, const std::string& package_b64) {
  if (!is_cloud_item_id(skin_id)) return;
  ApiRequest request;
  request.method = HttpMethod::kPut;
  request.path = "/v1/sync/skins/" + skin_id;
  request.body = nlohmann::json{{"package_b64", package_b64}};
  request.timeout = kSkinUploadTimeout;
  start(std::move(request));
}

void AccountSkinCloudGateway::start_skin_delete(const std::string& skin_id) {
  if (!is_cloud_item_id(skin_id)) return;
  ApiRequest request;
  request.method = HttpMethod::kDelete;
  request.path = "/v1/sync/skins/" + skin_id;
  request.timeout = kSkinDeleteTimeout;
  start(std::move(request));
}

void AccountSkinCloudGateway::start_library_unpin(const std::string& item_id) {
  const std::string_view id = trim(item_id);
  if (!is_cloud_item_id(id)) return;
  ApiRequest request;
  request.method = HttpMethod::kPatch;
  request.path = "/v1/market/library/" + std::string(id);
  request.body = nlohmann::json{{"pinned_desktop", false}};
  request.timeout = kLibraryUnpinTimeout;
  start(std::move(request));
}

void bind_skin_commands(CommandRegistry& registry) {
  registry.bind<CustomSkinStore>("list_custom_skins",
                                 [](const CommandInput&, CustomSkinStore& store) { return list_custom_skins_cmd(store); });
  registry.bind<CustomSkinStore>("inspect_custom_skin", [](const CommandInput& in, CustomSkinStore& store) {
    return inspect_custom_skin_cmd(store, in.get<std::string>("fileB64"));
  });
  registry.bind<CustomSkinStore, AccountManager>("import_custom_skin",
                                                 [](const CommandInput& in, CustomSkinStore& store, AccountManager&) {
                                                   AccountSkinCloudGateway gateway = gateway_for(in);
                                                   return import_custom_skin_cmd(store, events_for(in), gateway,
                                                                                 in.get<std::string>("fileB64"));
                                                 });
  registry.bind<CustomSkinStore, AccountManager>("delete_custom_skin",
                                                 [](const CommandInput& in, CustomSkinStore& store, AccountManager&) {
                                                   AccountSkinCloudGateway gateway = gateway_for(in);
                                                   return delete_custom_skin_cmd(store, events_for(in), gateway,
                                                                                 in.get<std::string>("skinId"));
                                                 });
  registry.bind<CustomSkinStore>("open_custom_skins_dir", [](const CommandInput&, CustomSkinStore& store) {
    LinuxFolderOpener opener;
    return open_custom_skins_dir_cmd(store, opener);
  });
  registry.bind<CustomKeyboardStore>("list_custom_keyboards", [](const CommandInput&, CustomKeyboardStore& store) {
    return list_custom_keyboards_cmd(store);
  });
  registry.bind<CustomKeyboardStore>("import_custom_keyboard", [](const CommandInput& in, CustomKeyboardStore& store) {
    return import_custom_keyboard_cmd(store, events_for(in), in.get<std::string>("fileB64"));
  });
  registry.bind<CustomKeyboardStore, AccountManager>(
      "delete_custom_keyboard", [](const CommandInput& in, CustomKeyboardStore& store, AccountManager&) {
        AccountSkinCloudGateway gateway = gateway_for(in);
        return delete_custom_keyboard_cmd(store, events_for(in), gateway, in.get<std::string>("keyboardId"));
      });
}

}  // namespace pawvella
