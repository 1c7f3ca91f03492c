#include "tray/app/tray_runtime.h"

#include "file_shelf/shelf_store.h"
#include "tray/app/shelf_drag_drop.h"

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <stdexcept>

#include "account/account_manager.h"
#include "skins/skin_store.h"
#include "skins/skin_store_ops.h"
#include "system/system_bindings.h"
#include "system/system_context.h"
#include "system/system_hooks.h"
#include "input_hook/input_hook_state.h"
#include "tray/app/app_windows_host.h"
#include "tray/app/notes_runtime.h"
#include "tray/app/qt_menu.h"
#include "tray/core/menu_actions.h"
#include "tray/core/tray_menu_store.h"
#include "updater/updater_settings.h"
#include "util/log.h"
#include "util/thread.h"
#include "util/utf8_text.h"
#include "webview_cache/lifecycle.h"
#include "window_ctl/drag_dock/dock.h"
#include "window_ctl/hooks.h"
#include "window_ctl/rescue.h"
#include "window_ctl/window_ctl_setup.h"

namespace pawvella {
namespace {

using Json = nlohmann::ordered_json;
constexpr const char* kTrayIconResource = ":/tray/pawvella-tray.png";

std::optional<std::vector<CustomSkinEntry>> custom_skins_of(const AppHandle& app) {
  auto store = app.try_state<CustomSkinStore>();
  if (!store) return std::nullopt;
  std::vector<CustomSkinEntry> entries;
  // The menus wear a custom skin as "custom:<id>", the skin value pages know.
  for (const CustomSkinMenuItem& item : list_custom_skins_for_menu(*store)) entries.push_back({item.menu_id, item.name});
  return entries;
}

bool spawn_window_task(const AppHandle& app, std::function<void(SecondaryWindows&)> task) {
  return app.spawn_blocking([app, task = std::move(task)] { task(*tray_runtime(app).windows); });
}

class AppMenuActions final : public MenuActionHost {
 public:
  explicit AppMenuActions(AppHandle app) : app_(std::move(app)) {}

  void emit(const std::string& event, Json payload) override { app_.emit(event, std::move(payload)); }
  void show_settings(std::optional<std::string> sheet) override {
    spawn([sheet](SecondaryWindows& w) { w.show_settings_window(sheet); });
  }
  void show_shop() override { spawn([](SecondaryWindows& w) { w.show_shop_window(); }); }
  void show_recap() override { spawn([](SecondaryWindows& w) { w.show_recap_window(); }); }
  void toggle_recap() override { spawn([](SecondaryWindows& w) { (void)w.toggle_recap_visibility(); }); }
  void show_aquarium() override { spawn([](SecondaryWindows& w) { w.show_aquarium_window(std::nullopt); }); }
  void toggle_minigame(MinigameKind kind) override {
    spawn([kind](SecondaryWindows& w) { (void)w.toggle_minigame_visibility(kind); });
  }
  void toggle_notes() override {
    if (const auto& hook = tray_hooks().toggle_notes) hook(app_);
    else log_missing_hook("toggle_notes", "the notes window is not opened");
  }
  std::optional<bool> shelf_enabled() override {
    auto ctl = app_.try_state<WindowCtlState>();
    return ctl ? std::optional<bool>(ctl->shelf_enabled.load()) : std::nullopt;
  }
  void open_shelf(bool toggle) override {
    spawn([toggle](SecondaryWindows& w) {
      if (toggle) (void)w.toggle_shelf_window();
      else w.open_shelf_window();
    });
  }
  void open_trash() override {
    (void)app_.spawn_blocking([app = app_] {
      auto context = app.try_state<SystemContext>();
      if (!context) return;
      const Environment& env = app.environment();
      const std::filesystem::path trash = env.xdg_data_home.empty()
                                              ? std::filesystem::path(env.home) / ".local/share/Trash/files"
                                              : std::filesystem::path(env.xdg_data_home) / "Trash/files";
      if (auto error = context->folders->open_folder(trash)) log_line("opening the trash failed: " + *error);
    });
  }
  void open_link(const std::string& url) override {
    (void)app_.spawn_blocking([app = app_, url] {
      if (auto context = app.try_state<SystemContext>()) (void)open_system_link(url, context->link_openers());
    });
  }
  bool find_pet() override { return with_ctl([](const WindowCtl& ctl) { schedule_find_pet(ctl); }); }
  bool reset_pet_position() override { return with_ctl([](const WindowCtl& ctl) { pawvella::reset_pet_position(ctl); }); }
  std::optional<std::string> find_custom_skin(std::string_view rest) override {
    auto store = app_.try_state<CustomSkinStore>();
    if (!store || !find_custom_skin_for_menu(*store, rest)) return std::nullopt;
    std::string_view id = trim_unicode(rest);
    if (id.starts_with("custom:")) id.remove_prefix(7);
    return "custom:" + std::string(id);
  }
  void toggle_autostart() override {
    auto context = app_.try_state<SystemContext>();
    if (!context || !app_.try_state<InputHookState>()) return;
    try {
      const AutostartStatus status = context->autostart->read_autostart_status();
      (void)apply_autostart_setting(app_, !status.enabled);
    } catch (const std::exception& error) {
      log_line(std::string("switching autostart failed: ") + error.what());
    }
  }
  void relaunch_elevated() override {
    if (!app_.try_state<SystemContext>() || !app_.try_state<InputHookState>()) return;
    // A refusal leaves the app running.
    (void)relaunch_elevated_and_exit(app_);
  }
  void quit() override;

 private:
  void spawn(std::function<void(SecondaryWindows&)> task) {
    if (!spawn_window_task(app_, std::move(task))) log_line("a menu action could not start its window task");
  }
  template <class Fn>
  bool with_ctl(Fn fn) {
    auto state = app_.try_state<WindowCtlState>();
    if (!state) return false;
    fn(window_ctl_for(app_, *state));
    return true;
  }
  AppHandle app_;
};

void AppMenuActions::quit() {
  const AppHandle app = app_;
  QuitSteps steps;
  // The worker asks the pet page to save (flush_before_quit): here, on the thread of a menu or a command,
  // the page could not answer.
  steps.mark_app_quitting = [] { mark_app_quitting(pet_lifecycle_flags()); };
  if (tray_hooks().stop_snow_collector) steps.stop_snow_collector = [app] { tray_hooks().stop_snow_collector(app); };
  steps.close_window = [app](const std::string& label) {
    app.queue_window_op(label, [](ShellWindow& window) { window.request_close(); });
  };
  steps.mark_sticky_closing = [](int slot) {
    if (const auto& hook = tray_hooks().mark_sticky_closing) hook(slot);
  };
  steps.emit_will_quit = [app] { app.emit("app-will-quit", Json::object()); };
  steps.signed_in = [app] {
    auto account = app.try_state<AccountManager>();
    return account && account->signed_in();
  };
  steps.start_worker = [](std::function<void()> body) {
    try {
      spawn_named("quit-worker", std::move(body)).detach();
      return true;
    } catch (const std::system_error&) {
      return false;
    }
  };
  quit_from_menu(quit_requested(), steps, [app](bool signed_in) {
    QuitWorkerSteps worker;
    worker.sleep = [](std::chrono::milliseconds pause) { SystemClock::instance().sleep_for(pause); };
    worker.wait_for_saves = [app] {
      if (const auto& flush = system_hooks().flush_before_quit) flush(app);
    };
    if (const auto& sync = tray_hooks().final_sync)
      worker.final_sync = [app, sync](std::chrono::milliseconds limit) { sync(app, limit); };
    worker.exit = [app](int code) { app.request_exit(code); };
    quit_worker(worker, signed_in);
  });
}

void start_deadline_worker(const AppHandle& app, const char* name, DeadlineSlot& slot,
                           std::function<void(SecondaryWindows&, uint64_t)> fire) {
  try {
    spawn_named(name, [app, &slot, fire = std::move(fire)] {
      for (;;) {
        const uint64_t generation = slot.wait_due();
        fire(*tray_runtime(app).windows, generation);
      }
    }).detach();
  } catch (const std::system_error& error) {
    log_line(std::string("the thread ") + name + " could not start: " + error.what());
  }
}

}  // namespace

TrayHooks& tray_hooks() {
  static TrayHooks hooks;
  return hooks;
}

std::shared_ptr<TrayRuntime> install_tray_runtime(const AppHandle& app) {
  auto runtime = std::make_shared<TrayRuntime>();
  runtime->app = app;
  runtime->host = make_app_windows_host(app, [app](const std::string& id) { handle_app_menu_action(app, id); });
  QuickMenuFeeds feeds;
  feeds.stored_snapshot = [app] { return snapshot_tray_menu_state(app.try_state<TrayMenuState>().get()); };
  feeds.edge_docked = [app] {
    auto ctl = app.try_state<WindowCtlState>();
    return ctl && pet_edge_dock_active(*ctl);
  };
  feeds.custom_skins = [app] { return custom_skins_of(app); };
  feeds.stored_shelf_state = [app]() -> std::optional<std::string> {
    auto store = app.try_state<StateStore>();
    return store ? load_shelf_state(*store) : std::nullopt;
  };
  feeds.register_shelf_drop_targets = [app](uint64_t generation) {
    app.run_on_main([app, generation] { register_shelf_drop_targets(app, generation); });
  };
  feeds.shelf_count = [app]() -> uint64_t {
    const auto& hook = tray_hooks().shelf_count;
    return hook ? hook(app) : 0;
  };
  runtime->windows = std::make_unique<SecondaryWindows>(*runtime->host, app.try_state<WindowCtlState>(), std::move(feeds));
  app.manage(runtime);
  return runtime;
}

TrayRuntime& tray_runtime(const AppHandle& app) {
  auto runtime = app.try_state<TrayRuntime>();
  if (!runtime) throw std::logic_error("the tray runtime is not registered");
  return *runtime;
}

TrayInputs gather_tray_inputs(const AppHandle& app) {
  TrayInputs in;
  in.snapshot = snapshot_tray_menu_state(app.try_state<TrayMenuState>().get());
  in.update_label = update_tray_item_label(app);
  if (auto ctl = app.try_state<WindowCtlState>()) {
    in.docked = pet_edge_dock_active(*ctl);
    in.always_on_top = ctl->always_on_top.load();
    in.lock_click_through = ctl->lock_click_through.load();
    in.game_safe = ctl->game_safe_mode.load();
    in.stream_capture = ctl->stream_capture_mode.load();
  }
  if (auto input = app.try_state<InputHookState>()) {
    in.input_registered = true;
    in.privacy = tray_hooks().privacy_mode && tray_hooks().privacy_mode(app);
    in.elevated_window_detected = input->detected_elevated_window.load();
  }
  if (auto context = app.try_state<SystemContext>()) {
    in.elevated = context->privileges->is_elevated();
    try {
      const AutostartStatus status = context->autostart->read_autostart_status();
      in.autostart_enabled = status.enabled;
      in.autostart_supported = status.supported;
    } catch (const std::exception& error) {
      log_line(std::string("reading the autostart status failed: ") + error.what());
    }
  }
  return in;
}

namespace {

QMenu* make_tray_menu(const AppHandle& app, const TrayInputs& in) {
  auto* menu = new QMenu();
  fill_qmenu(*menu, build_tray_menu(in), [app](const std::string& id) { handle_app_menu_action(app, id); });
  return menu;
}

QString tooltip_text(const TrayRuntime& runtime, const TrayInputs& in) {
  std::string text = tray_tooltip(in.elevated, in.input_registered, in.elevated_window_detected);
  if (!runtime.title.empty()) text += "\n" + runtime.title;
  return QString::fromStdString(text);
}

void keep_autostart_probe_fresh(const AppHandle& app) {
  if (app.try_state<SystemContext>()) (void)elevated_autostart_active(app);
}

}  // namespace

std::optional<std::string> create_tray_icon(const AppHandle& app) {
  TrayRuntime& runtime = tray_runtime(app);
  const TrayInputs in = gather_tray_inputs(app);
  QImage image(QString::fromLatin1(kTrayIconResource));
  if (image.isNull()) return std::string("the tray icon image could not be decoded");
  auto* icon = new QSystemTrayIcon(QIcon(QPixmap::fromImage(image)));
  icon->setObjectName(QString::fromLatin1(kTrayIconId));
  icon->setContextMenu(make_tray_menu(app, in));
  keep_autostart_probe_fresh(app);
  icon->setToolTip(tooltip_text(runtime, in));
  // The left button opens the menu too.
  QObject::connect(icon, &QSystemTrayIcon::activated, icon, [icon](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger && icon->contextMenu()) icon->contextMenu()->popup(QCursor::pos());
  });
  icon->show();
  runtime.icon = icon;
  // Gone before the application object: a tray icon deleted among its children crashes in Qt 6.4.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, icon, [&runtime, icon] {
    runtime.icon = nullptr;
    if (QMenu* menu = icon->contextMenu()) menu->deleteLater();
    icon->hide();
    icon->deleteLater();
  });
  if (!QSystemTrayIcon::isSystemTrayAvailable())
    log_line("no system tray is running; the tray icon shows once one starts");
  return std::nullopt;
}

void rebuild_tray(const AppHandle& app) {
  TrayRuntime& runtime = tray_runtime(app);
  if (!runtime.icon) return;
  const TrayInputs in = gather_tray_inputs(app);
  QMenu* old = runtime.icon->contextMenu();
  runtime.icon->setContextMenu(make_tray_menu(app, in));
  if (old) old->deleteLater();
  keep_autostart_probe_fresh(app);
  runtime.icon->setToolTip(tooltip_text(runtime, in));
}

void refresh_tray_menu(const AppHandle& app) {
  auto runtime = app.try_state<TrayRuntime>();
  if (!runtime || runtime->refresh_queued.exchange(true)) return;
  // One step on the main thread samples the state when it runs, so no older build can win.
  if (!app.run_on_main([app, runtime] {
        runtime->refresh_queued.store(false);
        rebuild_tray(app);
      }))
    runtime->refresh_queued.store(false);
}

void update_tray_title(const AppHandle& app, std::optional<std::string> title) {
  TrayRuntime& runtime = tray_runtime(app);
  if (!runtime.icon) return;
  runtime.title = title.value_or("");
  runtime.icon->setToolTip(tooltip_text(runtime, gather_tray_inputs(app)));
}

void handle_app_menu_action(const AppHandle& app, const std::string& id) {
  AppMenuActions host(app);
  handle_menu_action(host, id, kProductSite);
}

void store_menu_state_snapshot(const AppHandle& app, const MenuStateSnapshot& snapshot) {
  auto state = app.try_state<TrayMenuState>();
  const bool changed = state && tray_fields_changed(*state, snapshot);
  tray_runtime(app).windows->push_quick_menu_state(false);
  if (changed) refresh_tray_menu(app);
}

std::optional<std::string> show_pet_context_menu(const AppHandle& app, const MenuStateSnapshot& snapshot) {
  if (auto state = app.try_state<TrayMenuState>())
    if (tray_fields_changed(*state, snapshot)) refresh_tray_menu(app);
  return tray_runtime(app).windows->show_custom_quick_menu(snapshot);
}

void start_quick_menu_prewarm(const AppHandle& app) {
  try {
    spawn_named("quick-menu-prewarm", [app] {
      if (app.try_state<SystemContext>()) (void)elevated_autostart_active(app);
      SystemClock::instance().sleep_for(kQuickMenuPrewarmDelay);
      tray_runtime(app).windows->prewarm_quick_menu_window(quit_requested().load());
    }).detach();
  } catch (const std::system_error& error) {
    log_line(std::string("the quick-menu pre-build could not start: ") + error.what());
  }
}

std::optional<std::string> setup_tray(const AppHandle& app) {
  std::shared_ptr<TrayRuntime> runtime = install_tray_runtime(app);
  set_refresh_tray_hook([app] { refresh_tray_menu(app); });
  system_hooks().refresh_tray = [](const AppHandle& owner) { refresh_tray_menu(owner); };
  if (auto error = create_tray_icon(app)) return error;
  SecondaryWindows& windows = *runtime->windows;
  start_deadline_worker(app, "settings-idle-reclaim", windows.settings_reclaim_slot(),
                        [](SecondaryWindows& w, uint64_t g) { w.settings_reclaim(g); });
  start_deadline_worker(app, "shop-blur-grace", windows.shop_grace_slot(),
                        [](SecondaryWindows& w, uint64_t g) { w.shop_grace_expired(g); });
  start_deadline_worker(app, "quick-menu-idle-reclaim", windows.quick_menu_reclaim_slot(),
                        [](SecondaryWindows& w, uint64_t g) { w.quick_menu_reclaim(g); });
  setup_notes_window(app);
  return std::nullopt;
}

}  // namespace pawvella
