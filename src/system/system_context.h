// The system facilities the owner-17 commands use, chosen once at start (the real ones in the app,
// fakes in tests), kept as a shared state.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/autostart_platform.h"
#include "platform/environment_probe.h"
#include "platform/folder_opener.h"
#include "platform/process_launcher.h"
#include "platform/process_privileges.h"
#include "system/autostart.h"
#include "system/link_opener.h"
#include "updater/updater_settings.h"

namespace pawvella {

struct SystemContext {
  std::shared_ptr<ProcessLauncher> launcher;
  std::shared_ptr<FolderOpener> folders;
  std::shared_ptr<ProcessPrivileges> privileges;
  std::shared_ptr<EnvironmentProbe> environment;
  std::unique_ptr<AutostartControl> autostart;
  std::filesystem::path autostart_dir;
  std::filesystem::path executable;  // resolved when the process started
  UpdaterSettings updater;
  std::string install_channel;  // "linux-zip"
  bool can_open_apps_settings = false;

  LinkOpeners link_openers() const { return LinkOpeners{*launcher, *folders, autostart_dir}; }
};

}  // namespace pawvella
