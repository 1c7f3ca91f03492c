#include "app/system_wiring.h"

#include <climits>
#include <cstdlib>

#include "file_recycle/recycle_context.h"
#include "file_shelf/shelf_context.h"
#include "manifest/security_policy.h"
#include "platform/linux/environment_probe_linux.h"
#include "platform/linux/folder_opener_linux.h"
#include "platform/linux/process_launcher_linux.h"
#include "platform/linux/process_privileges_linux.h"
#include "platform/linux/qt/clipboard_files_qt.h"
#include "platform/linux/qt/file_manager_dbus.h"
#include "platform/linux/qt/file_picker_qt.h"
#include "platform/linux/qt/thumbnailer_qt.h"
#include "platform/linux/trash_linux.h"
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

std::shared_ptr<RecycleContext> make_linux_recycle_context(const Environment& environment,
                                                           const std::filesystem::path& executable,
                                                           const std::optional<std::filesystem::path>& legacy_dir,
                                                           const SystemContext& system) {
  auto context = std::make_shared<RecycleContext>();
  const std::filesystem::path home(environment.home);
  const std::filesystem::path config_home =
      !environment.xdg_config_home.empty() ? std::filesystem::path(environment.xdg_config_home) : home / ".config";
  const std::filesystem::path data_home =
      !environment.xdg_data_home.empty() ? std::filesystem::path(environment.xdg_data_home) : home / ".local/share";
  context->trash = make_linux_trash(data_home);
  context->storage = make_linux_storage_locator();
  context->program_folders = {config_home / kAppIdentifier, app_data_dir(environment), app_data_dir(environment)};
  if (legacy_dir) context->program_folders.push_back(*legacy_dir);
  context->program_folders.push_back(executable.parent_path());
  context->open_trash = [files = data_home / "Trash/files", launcher = system.launcher, folders = system.folders] {
    return open_trash_view(files, *launcher, *folders);
  };
  return context;
}

std::shared_ptr<ShelfContext> make_linux_shelf_context(const Environment& environment) {
  auto context = std::make_shared<ShelfContext>();
  const std::filesystem::path cache_home = !environment.xdg_cache_home.empty()
                                               ? std::filesystem::path(environment.xdg_cache_home)
                                               : std::filesystem::path(environment.home) / ".cache";
  ThumbnailFolders folders{cache_home / "thumbnails", {"/usr/share/icons/Adwaita", "/usr/share/icons/hicolor"}};
  context->clipboard = make_qt_clipboard_files();
  context->picker = make_qt_file_picker();
  context->reveal = make_dbus_file_manager_reveal();
  context->thumbnails = std::make_shared<ThumbnailRequests>(make_qt_thumbnailer(std::move(folders)));
  return context;
}

}  // namespace pawvella
