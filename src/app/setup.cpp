#include "app/setup.h"

#include <QApplication>
#include <QIcon>
#include <cstdlib>

#include "account/account_manager.h"
#include "app/bring_forward.h"
#include "app/single_instance.h"
#include "shell/app_handle.h"
#include "shell/page_scheme.h"
#include "tray/minigame_flags.h"
#include "util/clock.h"
#include "platform/secret_store.h"
#include "util/log.h"

namespace pawvella {
namespace {

constexpr const char* kWindowIconResource = ":/icons/pawvella-256.png";

void set_window_icon() {
  const QIcon icon(QString::fromLatin1(kWindowIconResource));
  if (icon.isNull()) {
    log_line("the window icon could not be loaded; windows keep the system's default icon");
    return;
  }
  QApplication::setWindowIcon(icon);
}

// Where the pages come from in this build; none leaves the windows empty.
std::optional<PageSource> page_source() {
#ifdef PAWVELLA_TEST_HOOKS
  if (const char* dir = std::getenv("PAWVELLA_TEST_PAGES_DIR"); dir && *dir) return directory_page_source(dir);
#endif
  return std::nullopt;
}

}  // namespace

std::optional<std::string> setup_app(const AppHandle& app, SetupEnvironment environment) {
  InstanceHandlers& handlers = InstanceHandlers::process();
  handlers.set_installer_quit_handler([app] { force_exit_app(app, SystemClock::instance()); });
  std::shared_ptr<InstanceWindowSlot> slot = environment.guard->window_slot();
  start_single_instance_window(slot, *environment.instance_platform, handlers, [app] {
    const MinigameOpenFlags& open = minigame_open_flags();
    bring_app_forward(app_forward_actions(app), open.fishing.load(), open.restaurant.load(), open.rhythm.load());
  });
  auto guard_state = std::make_shared<SingleInstanceGuardState>();
  guard_state->guard = std::move(environment.guard);
  app.manage(guard_state);

  // The account manager never fails: a missing or unreadable session means starting signed out.
  const std::filesystem::path data_dir = app.data_dir();
  LinuxSecretStoreOptions secrets;
  secrets.data_dir = data_dir;
  secrets.use_secret_service = std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr;
  app.manage(init_account_manager(data_dir, make_linux_secret_store(std::move(secrets))));

  set_window_icon();

  const WindowDefinition* pet = find_window_definition("pet");
  if (!pet) return std::string("the window definition pet is missing");
  WebviewOptions options;
  if (auto source = page_source()) {
    install_page_scheme(app.profile(), std::move(*source));
    options.url = page_url(pet->url);
  }
  auto built = app.build_window(*pet, options);
  if (auto* error = std::get_if<std::string>(&built)) return "failed to build the start-up windows: " + *error;
  return std::nullopt;
}

}  // namespace pawvella
