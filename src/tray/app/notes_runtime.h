// The notes window in the running app: its commands, the tray's toggle, the position file and the
// "notes-move-persist" thread.
#pragma once

#include <optional>
#include <string>

#include "commands/command_registry.h"
#include "shell/app_handle.h"
#include "tray/core/notes_window.h"

namespace pawvella {

// Builds the notes window's runtime over the tray's windows and registers the tray hook.
void setup_notes_window(const AppHandle& app);
// The registered notes window; throws std::logic_error when it is missing.
NotesWindow& notes_window(const AppHandle& app);

void bind_notes_window_commands(CommandRegistry& registry);

}  // namespace pawvella
