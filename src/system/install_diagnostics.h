// Whether a second edition of the product (the store package) is installed beside this one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace pawvella {

class EnvironmentProbe;

inline constexpr const char* kDualInstallText =
    "检测到系统同时安装了「官网版」与「微软商店版」帕维，退出重开可能会误启动旧版本；建议前往「应用和功能」卸载其中一个版本"
    "（个人设置与星星数据均会自动保留）";
inline constexpr const char* kAppsSettingsLink = "ms-settings:appsfeatures";

struct InstallDiagnostics {
  std::string channel;
  bool dual_channel_conflict = false;
  std::optional<std::string> conflict_message;
  bool can_open_apps_settings = false;

  // {channel, dualChannelConflict, conflictMessage, canOpenAppsSettings}
  nlohmann::ordered_json to_json() const;
};

// A package folder name of the store edition.
bool is_store_edition_folder(std::string_view name);

// Looks for the store edition in the user's package folder ("LOCALAPPDATA"/Packages); changes nothing.
InstallDiagnostics detect_dual_install(EnvironmentProbe& environment, const std::string& channel,
                                       bool can_open_apps_settings);
// The answer when the check's worker failed.
InstallDiagnostics install_diagnostics_worker_failure(bool can_open_apps_settings);

}  // namespace pawvella
