#include "app/switches.h"

#include <algorithm>
#include <iterator>

namespace pawvella {

bool has_switch(std::span<const char* const> args, std::string_view wanted) {
  for (const char* arg : args)
    if (arg && std::string_view(arg) == wanted) return true;
  return false;
}

namespace {

constexpr std::string_view kHelpText = R"(Usage: pawvella [--autostart]

Pawvella, a desktop companion pet: an animated pet on a little desk in a transparent, always-on-top
window on X11. Started without switches it shows the pet; launched again while it runs, it brings the
running pet forward and exits. `pawvella-ctl show|quit` talks to the running copy.

Switches:
  --help                 print this text and exit
  --version              print the version and exit
  --autostart            started by the session's autostart entry
  --relaunch-elevated, --enable-admin-persist
                         used by the app itself when it relaunches

Files:
  $XDG_DATA_HOME/com.pawvella.desktop (default ~/.local/share/com.pawvella.desktop)
                         settings and states, skins, keyboards, the account session
  ~/.pawvella            the second copy of every state file, and skins
  $XDG_RUNTIME_DIR/com.pawvella.desktop
                         the single-instance lock and socket (and the data above without a home)

Environment:
  PAWVELLA_API_BASE_PRIMARY, PAWVELLA_API_BASE_SECONDARY
                         https base addresses of the account and sync server
  PAWVELLA_API_EXTRA_CA_FILE
                         a PEM file of certificates to trust besides the system's (a private server)
  PAWVELLA_UPDATER_PUBKEY
                         the key that verifies updates
)";

#ifdef PAWVELLA_TEST_HOOKS
constexpr std::string_view kTestHelpText = R"(  PAWVELLA_PACKAGE_PUBKEY
                         (test builds) the key that verifies signed skin and keyboard packages
)";
#else
constexpr std::string_view kTestHelpText;
#endif

}  // namespace

std::optional<EarlyAnswer> early_answer(std::span<const char* const> args, std::string_view version) {
  const std::string_view known[] = {kRelaunchElevatedSwitch, kEnableAdminPersistSwitch, kAutostartSwitch};
  std::string unknown;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i] ? args[i] : "";
    if (arg == kHelpSwitch || arg == "-h") return EarlyAnswer{true, std::string(kHelpText) + std::string(kTestHelpText), {}};
    if (arg == kVersionSwitch) return EarlyAnswer{true, "pawvella " + std::string(version) + "\n", {}};
    // Only switches: plain words are passed on by installers and restarts without meaning anything here.
    if (arg.size() > 1 && arg.starts_with('-') && std::find(std::begin(known), std::end(known), arg) == std::end(known))
      unknown += "pawvella: unknown switch " + std::string(arg) + " ignored (see pawvella --help)\n";
  }
  if (unknown.empty()) return std::nullopt;
  return EarlyAnswer{false, {}, std::move(unknown)};
}

bool has_relaunch_elevated_switch(std::span<const char* const> args) { return has_switch(args, kRelaunchElevatedSwitch); }

bool has_enable_admin_persist_switch(std::span<const char* const> args) {
  return has_switch(args, kEnableAdminPersistSwitch);
}

}  // namespace pawvella
