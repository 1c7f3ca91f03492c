#include "app/owner_hooks.h"

#include "app/bring_forward.h"
#include "app/exit_rule.h"
#include "util/log.h"

namespace pawvella {

std::vector<std::string> missing_owner_hooks() {
  const ForwardActionHooks& forward = forward_action_hooks();
  const ExitFlushHooks& flush = exit_flush_hooks();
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
