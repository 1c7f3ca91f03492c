#include "app/exit_rule.h"

#include "cursor_skin/cursor_restore.h"
#include "shell/app_handle.h"
#include "webview_cache/lifecycle.h"

namespace pawvella {

ExitDecision decide_exit(std::optional<int> code, bool quitting, bool rebuild_running, int pending_destroys) {
  if (code || quitting) return {true, true};
  if (rebuild_running || pending_destroys > 0) return {false, false};
  return {true, true};
}

ExitFlushHooks& exit_flush_hooks() {
  static ExitFlushHooks hooks;
  return hooks;
}

void flush_window_positions(const AppHandle& app) {
  mark_app_quitting();
  if (auto cursors = app.try_state<CursorSkinState>()) restore_cursors_if_active(*cursors);
  const ExitFlushHooks& hooks = exit_flush_hooks();
  if (hooks.persist_notes_position && app.window("notes")) hooks.persist_notes_position(app);
  if (hooks.persist_pet_position && app.window("pet")) hooks.persist_pet_position(app);
}

void on_run_event(const AppHandle& app, const RunEvent& event) {
  if (event.kind == RunEventKind::kExit) {
    flush_window_positions(app);
    return;
  }
  const PetLifecycleFlags& flags = pet_lifecycle_flags();
  const ExitDecision decision =
      decide_exit(event.code, flags.quitting.load(), flags.rebuild_running.load(), flags.pending_destroys.load());
  if (!decision.proceed) {
    event.prevent();
    return;
  }
  if (decision.flush) flush_window_positions(app);
}

}  // namespace pawvella
