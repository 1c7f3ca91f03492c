/*
 * Runs an update from check to hand-over, reaching the app through hooks and keeping results in a
 * shared UpdaterState. A check stores what it found; a later download uses the pending release or
 * checks again, fetches it over HTTPS, verifies the signature and only then unpacks the program.
 * Installing either follows at once or picks up the program an earlier download left in the state.
 * The entry points that download or install share one atomic flag, so one of them runs at a time.
 * For these, a returned text is a failure and an empty optional means success.
 */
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
  // A failed check returns before store_update_info, the tray refresh and the event; the caller
  // gets the text and nothing else happens.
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
  // Built before the next line moves the pending update into the state.
  UpdateInfo info = update_info_for(*update, settings.fallback_url);
  store_update_info(state, std::move(update), info);
  call(hooks.refresh_tray);
  emit(hooks, kUpdateAvailableEvent, info.to_json());
  return info;
}

namespace {

// Where the download ends: verified, and either announced as being installed or kept quietly.
enum class AfterDownload { kAnnounceInstall, kKeep };

// The release to fetch: the pending one, else a fresh check's.
std::variant<PendingUpdate, std::string> release_to_fetch(const UpdaterSettings& settings, UpdaterState& state,
                                                          const UpdaterHooks& hooks) {
  // With a pending release, both the build check and a new release check are skipped; its address
  // and signature are used as found.
  if (std::optional<PendingUpdate> update = take_pending_update(state)) return std::move(*update);
  if (auto error = updater_build_error(settings)) return kUpdaterInitFailedPrefix + *error;
  auto checked = hooks.check(settings);
  if (auto* error = std::get_if<std::string>(&checked)) return kUpdateFetchFailedPrefix + *error;
  auto& update = std::get<std::optional<PendingUpdate>>(checked);
  if (!update) return std::string(kAlreadyLatestText);
  return std::move(*update);
}

// Reports a failure twice, as an "error" progress event and as the returned text. The optional is
// always filled, so callers may return it as it is or dereference it.
std::optional<std::string> failed(const UpdaterHooks& hooks, const std::string& error) {
  const std::string text = kUpdateInstallFailedPrefix + error;
  emit_progress(hooks, {"error", 0, std::nullopt, std::nullopt, text});
  return text;
}

void announce_install(const UpdaterHooks& hooks) {
  emit_progress(hooks, {"installing", 0, std::nullopt, 100u, "下载完成，正在校验签名并安装…"});
  if (hooks.sleep) hooks.sleep(kAfterDownloadPause);
}

// Downloads and verifies the release; the program it holds, or the failure text.
std::variant<DownloadedUpdate, std::string> fetch_release(const UpdaterSettings& settings, UpdaterState& state,
                                                          const UpdaterHooks& hooks, AfterDownload after) {
  auto release = release_to_fetch(settings, state, hooks);
  // Errors up to here carry their own prefix and send no progress event; once "downloading" is
  // announced, errors go through fail, which sends "error".
  if (auto* error = std::get_if<std::string>(&release)) return std::move(*error);
  const PendingUpdate& update = std::get<PendingUpdate>(release);
  emit_progress(hooks, {"downloading", 0, std::nullopt, 0u, "正在连接更新服务器…"});

  const auto fail = [&](const std::string& error) { return *failed(hooks, error); };
  ProgressRule rule;
  UpdateHttpGet request;
  request.url = update.url;
  request.accept = "application/octet-stream";
  request.stall_guard = true;
  request.max_bytes = settings.max_download_bytes;
  // Runs inside update_http_get, which returns only after the transfer has ended, so the captured
  // references to rule and hooks stay valid.
  request.on_chunk = [&](uint64_t length, std::optional<uint64_t> total) {
    if (auto progress = rule.on_chunk(length, total)) emit_progress(hooks, *progress);
  };
  if (update.url.rfind("https://", 0) != 0) return fail("the update address " + update.url + " is not https");
  auto downloaded = update_http_get(settings, request);
  if (auto* error = std::get_if<std::string>(&downloaded)) return fail(*error);
  auto& answer = std::get<UpdateHttpAnswer>(downloaded);
  // A 404, for example, is no transport error: it arrives as an answer with an empty body and has
  // to be stopped before verification.
  if (answer.status < 200 || answer.status > 299)
    return fail("Download request failed with status: " + answer.status_text);

  if (after == AfterDownload::kAnnounceInstall) announce_install(hooks);
  // Must come before unpacking, so that the ZIP reader only gets bytes whose signature was
  // accepted.
  if (auto error = verify_minisign(answer.body, settings.pubkey, update.signature, update.semver)) return fail(*error);
  auto unpacked = unpack_update(answer.body, settings.max_unpacked_bytes);
  // Swapping with a temporary gives the buffer back, while clear() could keep its capacity.
  std::string().swap(answer.body);  // the archive is no longer needed; keep only the binary
  if (auto* error = std::get_if<UnpackError>(&unpacked)) return fail(error->text);
  return DownloadedUpdate{update.version, std::move(std::get<std::string>(unpacked))};
}

// Puts the program in place and hands over to it; the failure text, else nothing (the process is ending).
std::optional<std::string> install_program(UpdaterState& state, const UpdaterHooks& hooks, InstallingFlag& flag,
                                           const std::string& program) {
  // Returns before the guard is released and with keep still false, so this process goes on and
  // the busy flag is cleared for another try.
  if (auto error = install_executable(hooks.install_target, program)) return failed(hooks, *error);
  // The new program is in place: only now may another instance start.
  call(hooks.restore_cursors);
  call(hooks.release_guard);
  // Emptied before the tray refresh, so a hook that reads the state finds no update left.
  store_update_info(state, std::nullopt, std::nullopt);
  call(hooks.refresh_tray);
  emit_progress(hooks, {"restarting", 0, std::nullopt, 100u, "安装完成，正在重启帕维…"});
  if (hooks.sleep) hooks.sleep(kBeforeRestartPause);
  flag.keep = true;  // the process is ending; no second installation may start meanwhile
  call(hooks.restart);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> install_app_update(const UpdaterSettings& settings, UpdaterState& state,
                                              const UpdaterHooks& hooks) {
  // Tests and sets in one step: of two callers arriving together, only one sees false and goes on.
  if (state.installing.exchange(true)) return std::string(kUpdateBusyText);
  // Created only after the flag was won; any earlier, a caller turned away as busy would clear the
  // flag of the one still running.
  InstallingFlag flag{state};
  auto fetched = fetch_release(settings, state, hooks, AfterDownload::kAnnounceInstall);
  if (auto* error = std::get_if<std::string>(&fetched)) return std::move(*error);
  return install_program(state, hooks, flag, std::get<DownloadedUpdate>(fetched).program);
}

std::optional<std::string> download_app_update(const UpdaterSettings& settings, UpdaterState& state,
                                               const UpdaterHooks& hooks) {
  if (state.installing.exchange(true)) return std::string(kUpdateBusyText);
  InstallingFlag flag{state};
  auto fetched = fetch_release(settings, state, hooks, AfterDownload::kKeep);
  if (auto* error = std::get_if<std::string>(&fetched)) return std::move(*error);
  // Locked only now, so the mutex is not held during the download. A program kept earlier is
  // replaced.
  std::lock_guard lock(state.downloaded_mutex);
  state.downloaded = std::move(std::get<DownloadedUpdate>(fetched));
  return std::nullopt;
}

std::optional<std::string> install_downloaded_update(UpdaterState& state, const UpdaterHooks& hooks) {
  if (state.installing.exchange(true)) return std::string(kUpdateBusyText);
  InstallingFlag flag{state};
  std::optional<DownloadedUpdate> downloaded;
  {
    std::lock_guard lock(state.downloaded_mutex);
    // Takes the program and empties the slot under one lock, which ends before the pauses and
    // hooks of the installation.
    downloaded = std::exchange(state.downloaded, std::nullopt);
  }
  if (!downloaded) return std::string(kUpdateInstallFailedPrefix) + kNothingDownloadedText;
  announce_install(hooks);
  auto outcome = install_program(state, hooks, flag, downloaded->program);
  if (outcome) {
    // A failed installation keeps the verified program for another try.
    std::lock_guard lock(state.downloaded_mutex);
    // The program is still whole here, because install_program takes it by const reference. Only
    // an empty slot is filled.
    if (!state.downloaded) state.downloaded = std::move(downloaded);
  }
  return outcome;
}

}  // namespace pawvella
