// Test support for the X11 shell suites: a started shell in a private home, and bounded event pumping.
#pragma once

#include <QApplication>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

#include "shell/app_handle.h"
#include "shell/engine_environment.h"
#include "shell/page_scheme.h"

namespace pawvella::testing_support {

// Pumps the Qt event loop until `pred` holds or `limit` passes; answers `pred` then. The limit only ends
// a wait for a state that never comes: web engine pages load slowly on a loaded machine.
template <class Pred>
bool pump_until(Pred pred, std::chrono::milliseconds limit = std::chrono::milliseconds(30000)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return pred();
}

// An app handle with the GUI started, its data and cache in a fresh folder named after `name`.
inline AppHandle* start_test_app(const char* name) {
  const std::string home = std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()));
  std::filesystem::create_directories(home);
  Environment env = Environment::from_process();
  env.home = home;
  env.xdg_data_home = home + "/data";
  env.xdg_cache_home = home + "/cache";
  auto context = build_manifest_context(app_identity().version);
  auto* app = new AppHandle(AppHandle::create(std::get<ManifestContext>(context), env));
  prepare_engine_environment(env);
  register_page_scheme();
  static int argc = 1;
  static std::string program;
  program = name;
  static char* argv[] = {program.data(), nullptr};
  app->start_gui(argc, argv);
  return app;
}

// Ends an app of start_test_app the way its run loop ends (timers, windows with their pages before the
// profile, pools, then Qt) and frees it: a process that leaves with pages still open may crash in the web
// engine's own exit handlers.
inline void end_test_app(AppHandle*& app) {
  if (!app) return;
  app->request_exit(0);
  app->run([](const AppHandle&, const RunEvent&) {});
  delete app;
  app = nullptr;
}

}  // namespace pawvella::testing_support
