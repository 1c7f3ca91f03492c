#include "updater/update_flow.h"

#include <utility>

#include "updater/minisign.h"
#include "updater/self_install.h"
#include "updater/update_archive.h"
#include "updater/update_http.h"

namespace pawvella {
namespace {

void emit(const UpdaterHooks& hooks, const char* event, const nlohmann::ordered_json& payload) {
  if (hooks.emit) hooks.emit(event, payload);
}

void emit_progress(const UpdaterHooks& hooks, const UpdateProgress& progress) {
  emit(hooks, kUpdateProgressEvent, progress.to_json());
}

void call(const std::function<void()>& hook) {
  if (hook) hook();
}

// Clears the busy flag on every way out but the hand-over.
struct InstallingFlag {
  UpdaterState& state;
  bool keep = false;
  ~InstallingFlag() {
    if (!keep) state.installing.store(false);
  }
};

}  // namespace

std::variant<UpdateInfo, std::string> check_for_update(const UpdaterSettings& settings, UpdaterState& state,
                                                       const UpdaterHooks& hooks) {
  if (auto error = updater_build_error(settings)) return kUpdaterInitFailedPrefix + *error;
  auto checked = hooks.check(settings);
  if (auto* error = std::get_if<std::string>(&checked)) return kUpdateCheckFailedPrefix + *error;
  auto& update = std::get<std::optional<PendingUpdate>>(checked);
  if (!update) {
    UpdateInfo info = no_update_info(settings.current_version, settings.fallback_url);
    store_update_info(state, std::nullopt, info);
    call(hooks.refresh_tray);
    return info;
  }
  UpdateInfo info = update_info_for(*update, settings.fallback_url);
  store_update_info(state, std::move(update), info);
  call(hooks.refresh_tray);
  emit(hooks, kUpdateAvailableEvent, info.to_json());
  return info;
}

std::optional<std::string> install_app_update(const UpdaterSettings& settings, UpdaterState& state,
                                              const UpdaterHooks& hooks) {
  if (state.installing.exchange(true)) return std::string(kUpdateBusyText);
  InstallingFlag flag{state};
  std::optional<PendingUpdate> update = take_pending_update(state);
  if (!update) {
    if (auto error = updater_build_error(settings)) return kUpdaterInitFailedPrefix + *error;
    auto checked = hooks.check(settings);
    if (auto* error = std::get_if<std::string>(&checked)) return kUpdateFetchFailedPrefix + *error;
    update = std::get<std::optional<PendingUpdate>>(std::move(checked));
    if (!update) return std::string(kAlreadyLatestText);
  }
  emit_progress(hooks, {"downloading", 0, std::nullopt, 0u, "正在连接更新服务器…"});

  const auto fail = [&](const std::string& error) {
    const std::string text = kUpdateInstallFailedPrefix + error;
    emit_progress(hooks, {"error", 0, std::nullopt, std::nullopt, text});
    return std::optional<std::string>(text);
  };
  ProgressRule rule;
  UpdateHttpGet request;
  request.url = update->url;
  request.accept = "application/octet-stream";
  request.stall_guard = true;
  request.max_bytes = settings.max_download_bytes;
  request.on_chunk = [&](uint64_t length, std::optional<uint64_t> total) {
    if (auto progress = rule.on_chunk(length, total)) emit_progress(hooks, *progress);
  };
  if (update->url.rfind("https://", 0) != 0) return fail("the update address " + update->url + " is not https");
  auto downloaded = update_http_get(settings, request);
  if (auto* error = std::get_if<std::string>(&downloaded)) return fail(*error);
  auto& answer = std::get<UpdateHttpAnswer>(downloaded);
  if (answer.status < 200 || answer.status > 299)
    return fail("Download request failed with status: " + answer.status_text);

  emit_progress(hooks, {"installing", 0, std::nullopt, 100u, "下载完成，正在校验签名并安装…"});
  if (hooks.sleep) hooks.sleep(kAfterDownloadPause);
  if (auto error = verify_minisign(answer.body, settings.pubkey, update->signature, update->semver))
    return fail(*error);
  auto unpacked = unpack_update(answer.body, settings.max_unpacked_bytes);
  std::string().swap(answer.body);  // the archive is no longer needed; keep only the binary
  if (auto* error = std::get_if<UnpackError>(&unpacked)) return fail(error->text);
  if (auto error = install_executable(hooks.install_target, std::get<std::string>(unpacked))) return fail(*error);

  // The new program is in place: only now may another instance start.
  call(hooks.restore_cursors);
  call(hooks.release_guard);
  store_update_info(state, std::nullopt, std::nullopt);
  call(hooks.refresh_tray);
  emit_progress(hooks, {"restarting", 0, std::nullopt, 100u, "安装完成，正在重启帕维…"});
  if (hooks.sleep) hooks.sleep(kBeforeRestartPause);
  flag.keep = true;  // the process is ending; no second installation may start meanwhile
  call(hooks.restart);
  return std::nullopt;
}

}  // namespace pawvella
