#include "app/owner_hooks.h"

#include "app/bring_forward.h"
#include "app/exit_rule.h"
#include "system/system_hooks.h"
#include "tray/app/tray_runtime.h"
#include "util/log.h"

namespace pawvella {

std::vector<std::string> missing_owner_hooks() {
  const ForwardActionHooks& forward = forward_action_hooks();
  const ExitFlushHooks& flush = exit_flush_hooks();
  const TrayHooks& tray = tray_hooks();
  const SystemHooks& system = system_hooks();
  struct Hook {
    bool registered;
    const char* text;
  };
  // clang-format off
  const Hook hooks[] = {
      {static_cast<bool>(forward.rescue_pet_window),
       "forward_action_hooks.rescue_pet_window (pet window control): a second launch only shows the pet window"},
      {static_cast<bool>(forward.schedule_surface_recovery),
       "forward_action_hooks.schedule_surface_recovery (web-view recovery): a second launch recovers no surface"},
      {static_cast<bool>(forward.show_settings_window),
       "forward_action_hooks.show_settings_window (settings window): a second launch opens no settings"},
      {static_cast<bool>(flush.persist_pet_position),
       "exit_flush_hooks.persist_pet_position (pet window control): the pet position is not saved at exit"},
      {static_cast<bool>(flush.persist_notes_position),
       "exit_flush_hooks.persist_notes_position (notes window): the notes position is not saved at exit"},
      {static_cast<bool>(tray.stop_snow_collector),
       "tray_hooks.stop_snow_collector (snow overlay): quitting leaves the snow collector running"},
      {static_cast<bool>(tray.mark_sticky_closing),
       "tray_hooks.mark_sticky_closing (sticky notes): quitting closes the sticky notes unmarked"},
      {static_cast<bool>(tray.toggle_notes), "tray_hooks.toggle_notes (notes window): the menus open no notes"},
      {static_cast<bool>(tray.final_sync), "tray_hooks.final_sync (cloud sync): quitting runs no final sync"},
      {static_cast<bool>(tray.privacy_mode), "tray_hooks.privacy_mode (global input): the menus show privacy off"},
      {static_cast<bool>(tray.shelf_count), "tray_hooks.shelf_count (file shelf): the quick menu counts no shelf items"},
      {static_cast<bool>(system.flush_before_quit),
       "system_hooks.flush_before_quit (pet page): a quit or restart does not wait for the pages to save"},
      {static_cast<bool>(system.refresh_tray), "system_hooks.refresh_tray (tray): system changes leave the menus stale"},
      {static_cast<bool>(system.release_guard),
       "system_hooks.release_guard (single instance): a restart keeps the instance lock"},
  };
  // clang-format on
  std::vector<std::string> missing;
  for (const Hook& hook : hooks)
    if (!hook.registered) missing.emplace_back(hook.text);
  return missing;
}

void log_missing_owner_hooks() {
  for (const std::string& hook : missing_owner_hooks()) log_line("owner hook not registered: " + hook);
}

}  // namespace pawvella
