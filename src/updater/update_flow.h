// The check and the installation as the app runs them: caching, the tray, the events, the hand-over.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "updater/release_check.h"
#include "updater/updater_settings.h"
#include "updater/updater_state.h"

namespace pawvella {

inline constexpr const char* kUpdateAvailableEvent = "app-update-available";
inline constexpr const char* kUpdateProgressEvent = "app-update-progress";
inline constexpr const char* kUpdaterInitFailedPrefix = "初始化更新模块失败：";
inline constexpr const char* kUpdateCheckFailedPrefix = "检查更新失败：";
inline constexpr const char* kUpdateFetchFailedPrefix = "获取更新包失败：";
inline constexpr const char* kUpdateInstallFailedPrefix = "更新安装失败：";
inline constexpr const char* kUpdateBusyText = "更新正在下载安装中，请稍候";
inline constexpr const char* kAlreadyLatestText = "当前已是最新版本，无需更新";
inline constexpr auto kBackgroundCheckDelay = std::chrono::seconds(5);
inline constexpr auto kAfterDownloadPause = std::chrono::milliseconds(150);
inline constexpr auto kBeforeRestartPause = std::chrono::milliseconds(220);

// What the flows need from the app; tests record them.
struct UpdaterHooks {
  std::function<void(const std::string& event, const nlohmann::ordered_json& payload)> emit;
  std::function<void()> refresh_tray;
  std::function<void()> restore_cursors;
  std::function<void()> release_guard;
  std::function<void()> restart;  // a normal quit, then the new program in this process's place
  std::function<void(std::chrono::milliseconds)> sleep;
  std::filesystem::path install_target;  // the executable, resolved when the process started
  // The release check; the servers' by default (tests may script it).
  std::function<ReleaseCheck(const UpdaterSettings&)> check = run_release_check;
};

// Runs one check, stores its outcome, refreshes the tray and announces a newer release.
std::variant<UpdateInfo, std::string> check_for_update(const UpdaterSettings& settings, UpdaterState& state,
                                                       const UpdaterHooks& hooks);

// Downloads, verifies and installs the pending (or re-checked) release, then restarts. The answer is
// the failure text; on success nothing is answered because the process is being replaced.
std::optional<std::string> install_app_update(const UpdaterSettings& settings, UpdaterState& state,
                                              const UpdaterHooks& hooks);

// The same in two steps, as the pages' updater extension offers them: the download verifies the release
// and keeps its program; the installation puts the kept program in place and restarts.
inline constexpr const char* kNothingDownloadedText = "no update has been downloaded";
std::optional<std::string> download_app_update(const UpdaterSettings& settings, UpdaterState& state,
                                               const UpdaterHooks& hooks);
std::optional<std::string> install_downloaded_update(UpdaterState& state, const UpdaterHooks& hooks);

}  // namespace pawvella
