#include "app/system_wiring.h"

#include <climits>
#include <cstdlib>

#include "manifest/security_policy.h"
#include "platform/linux/environment_probe_linux.h"
#include "platform/linux/folder_opener_linux.h"
#include "platform/linux/process_launcher_linux.h"
#include "platform/linux/process_privileges_linux.h"
#include "platform/linux/xdg_autostart.h"
#include "system/system_context.h"
#include "util/clock.h"

namespace pawvella {

std::filesystem::path resolve_executable_path() {
  char resolved[PATH_MAX];
  if (::realpath("/proc/self/exe", resolved)) return resolved;
  return "/proc/self/exe";
}

std::shared_ptr<SystemContext> make_linux_system_context(const Environment& environment,
                                                         const std::filesystem::path& executable,
                                                         const UpdaterConfig& updater, const std::string& version) {
  auto context = std::make_shared<SystemContext>();
  const std::filesystem::path config_home = !environment.xdg_config_home.empty()
                                                ? std::filesystem::path(environment.xdg_config_home)
                                                : std::filesystem::path(environment.home) / ".config";
  context->autostart_dir = config_home / "autostart";
  context->executable = executable;
  context->launcher = std::make_shared<LinuxProcessLauncher>();
  context->folders = std::make_shared<LinuxFolderOpener>();
  context->privileges = std::make_shared<LinuxProcessPrivileges>();
  context->environment = std::make_shared<LinuxEnvironmentProbe>();
  context->autostart = std::make_unique<AutostartControl>(
      std::make_shared<XdgAutostart>(context->autostart_dir, executable.string()), SystemClock::instance());
  context->updater = UpdaterSettings::from(updater, version);
  context->install_channel = "linux-" + context->updater.bundle;
  context->can_open_apps_settings = false;
  return context;
}

}  // namespace pawvella
