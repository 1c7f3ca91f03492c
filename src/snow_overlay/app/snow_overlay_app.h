// The snow overlay in the running app: one instance, registered at setup.
#pragma once

#include <memory>

#include "commands/command_registry.h"
#include "shell/app_handle.h"
#include "snow_overlay/snow_overlay.h"
#include "window_ctl/window_ctl.h"

namespace pawvella {

struct SnowOverlayRuntime {
  std::shared_ptr<SnowOverlay> overlay;
};

// Main thread, after the tray and window control: builds and registers the overlay.
void setup_snow_overlay(const AppHandle& app, const WindowCtl& ctl);
// Before the tray is set up: its quit action stops the collector.
void install_snow_overlay_tray_hook();

// The five snow commands; "pet" alone switches, configures or clears the snow.
void bind_snow_overlay_commands(CommandRegistry& registry);

// Configurations larger than this are refused.
inline constexpr size_t kMaxSnowConfigBytes = 64 * 1024;

}  // namespace pawvella
