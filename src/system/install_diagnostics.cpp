#include "system/install_diagnostics.h"

#include <filesystem>

#include "platform/environment_probe.h"

namespace pawvella {

nlohmann::ordered_json InstallDiagnostics::to_json() const {
  nlohmann::ordered_json json;
  json["channel"] = channel;
  json["dualChannelConflict"] = dual_channel_conflict;
  json["conflictMessage"] = conflict_message ? nlohmann::ordered_json(*conflict_message) : nlohmann::ordered_json(nullptr);
  json["canOpenAppsSettings"] = can_open_apps_settings;
  return json;
}

bool is_store_edition_folder(std::string_view name) {
  std::string lower(name);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  const bool product = lower.find("pawvella_") != std::string::npos || lower.find("tovalynx_") != std::string::npos;
  return product && (lower.find("brindlex") != std::string::npos || lower.rfind("pawvella_", 0) == 0);
}

InstallDiagnostics detect_dual_install(EnvironmentProbe& environment, const std::string& channel,
                                       bool can_open_apps_settings) {
  InstallDiagnostics diagnostics{channel, false, std::nullopt, can_open_apps_settings};
  const auto root = environment.variable("LOCALAPPDATA");
  if (!root) return diagnostics;
  const auto names = environment.list_folder((std::filesystem::path(*root) / "Packages").string());
  if (!names) return diagnostics;
  for (const std::string& name : *names) {
    if (!is_store_edition_folder(name)) continue;
    diagnostics.dual_channel_conflict = true;
    diagnostics.conflict_message = kDualInstallText;
    break;
  }
  return diagnostics;
}

InstallDiagnostics install_diagnostics_worker_failure(bool can_open_apps_settings) {
  return InstallDiagnostics{"other", false, std::nullopt, can_open_apps_settings};
}

}  // namespace pawvella
