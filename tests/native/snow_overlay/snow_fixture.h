// Test support: the snow overlay over the recording window-control host, with a scripted builder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fake_host.h"
#include "snow_overlay/snow_overlay.h"

namespace pawvella::testing_support {

inline constexpr NativeWindow kOverlayWindow = 50;
inline constexpr NativeWindow kQuickMenuWindow = 60;

struct SnowWorld : PetWorld {
  std::shared_ptr<SnowOverlayState> snow = std::make_shared<SnowOverlayState>();
  std::vector<std::string> builder;  // "open" and "close" in call order
  std::optional<std::string> build_error;
  std::vector<std::function<void()>> destroyed;  // one listener per built window
  std::shared_ptr<SnowOverlay> overlay;

  SnowWorld() {
    SnowOverlayWindows builder_steps;
    builder_steps.open = [this]() -> std::variant<bool, std::string> {
      builder.push_back("open");
      if (build_error) return *build_error;
      if (host->native_window(kSnowOverlayLabel) != kNoWindow) return false;
      FakeWindow window;
      window.id = kOverlayWindow;
      window.facts.pid = 1000;
      window.facts.rect = ScreenRect{0, 0, 1920, 1079};
      world->add(window);
      host->add_shell_window(kSnowOverlayLabel, kOverlayWindow);
      return true;
    };
    builder_steps.close = [this] { builder.push_back("close"); };
    builder_steps.on_destroyed = [this](std::function<void()> handler) { destroyed.push_back(std::move(handler)); };
    overlay = std::make_shared<SnowOverlay>(host, state, snow, std::move(builder_steps));
  }

  // The overlay window goes away, as the shell reports it.
  void destroy_overlay() {
    host->remove_shell_window(kSnowOverlayLabel);
    world->remove(kOverlayWindow);
    if (!destroyed.empty()) destroyed.back()();
  }
  std::vector<std::string> window_calls() {
    auto calls = world->calls();
    world->clear_calls();
    return calls;
  }
};

}  // namespace pawvella::testing_support
