#include "app/switches.h"

namespace pawvella {

bool has_switch(std::span<const char* const> args, std::string_view wanted) {
  for (const char* arg : args)
    if (arg && std::string_view(arg) == wanted) return true;
  return false;
}

bool has_relaunch_elevated_switch(std::span<const char* const> args) { return has_switch(args, kRelaunchElevatedSwitch); }

bool has_enable_admin_persist_switch(std::span<const char* const> args) {
  return has_switch(args, kEnableAdminPersistSwitch);
}

}  // namespace pawvella
