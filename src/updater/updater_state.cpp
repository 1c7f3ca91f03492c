#include "updater/updater_state.h"

#include <utility>

namespace pawvella {

void store_update_info(UpdaterState& state, std::optional<PendingUpdate> update, std::optional<UpdateInfo> info) {
  {
    std::lock_guard lock(state.pending_mutex);
    state.pending_update = std::move(update);
  }
  std::lock_guard lock(state.cached_mutex);
  state.cached_info = std::move(info);
}

std::optional<PendingUpdate> take_pending_update(UpdaterState& state) {
  std::lock_guard lock(state.pending_mutex);
  return std::exchange(state.pending_update, std::nullopt);
}

std::optional<UpdateInfo> cached_update_info(UpdaterState& state) {
  std::lock_guard lock(state.cached_mutex);
  return state.cached_info;
}

std::optional<std::string> updater_latest_version(UpdaterState& state) {
  std::lock_guard lock(state.cached_mutex);
  if (state.cached_info && state.cached_info->has_update) return state.cached_info->latest_version;
  return std::nullopt;
}

std::string update_tray_label(const std::string& version) { return "发现新版本 v" + version + " · 立即更新…"; }

}  // namespace pawvella
