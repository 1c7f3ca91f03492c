// Shared state of the updater: the pending update and the last check's record, each behind its own
// lock, and the flag that is set while an installation runs.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "updater/update_info.h"

namespace pawvella {

// A release downloaded and verified but not installed yet: the program it holds.
struct DownloadedUpdate {
  std::string version;
  std::string program;
};

struct UpdaterState {
  std::mutex pending_mutex;
  std::optional<PendingUpdate> pending_update;  // guarded by pending_mutex
  std::mutex cached_mutex;
  std::optional<UpdateInfo> cached_info;  // guarded by cached_mutex
  std::mutex downloaded_mutex;
  std::optional<DownloadedUpdate> downloaded;  // guarded by downloaded_mutex
  std::atomic<bool> installing{false};  // a download or an installation is running
};

// Replaces the pending update, then the cached record; the two locks are never held together.
void store_update_info(UpdaterState& state, std::optional<PendingUpdate> update, std::optional<UpdateInfo> info);
std::optional<PendingUpdate> take_pending_update(UpdaterState& state);
std::optional<UpdateInfo> cached_update_info(UpdaterState& state);
// The version the tray offers: the cached record's when it has an update.
std::optional<std::string> updater_latest_version(UpdaterState& state);
// The tray item's label for that version: "发现新版本 v{version} · 立即更新…".
std::string update_tray_label(const std::string& version);
inline constexpr const char* kUpdateTrayItemId = "open_update";

}  // namespace pawvella
