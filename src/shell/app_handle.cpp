#include "shell/app_handle.h"

#include <QApplication>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QWebEngineProfile>
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <unistd.h>

#include "shell/page_interface.h"
#include "shell/web_profile.h"
#include "util/log.h"
#include "util/task_pool.h"

namespace pawvella {
namespace {

constexpr auto kPoolShutdownLimit = std::chrono::milliseconds(2000);
constexpr size_t kMaxAsyncWorkers = 64;

size_t async_pool_size() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp<size_t>(cores, 2, 8);
}

}  // namespace

struct AppHandle::Core {
  Core(ManifestContext c, Environment e)
      : context(std::move(c)),
        environment(std::move(e)),
        // Async bodies wait on the network or the user (sign-in, leaderboards, weather, colour pick, update):
        // the pool keeps a core-sized set of workers and grows past it, so waiting calls never queue the rest.
        async_pool({"pavo-async", async_pool_size(), kMaxAsyncWorkers, std::chrono::milliseconds(60'000)}),
        blocking_pool({"pavo-blocking", 0, 64, std::chrono::milliseconds(10'000)}) {}

  ManifestContext context;
  Environment environment;
  StateRegistry registry;
  TaskPool async_pool;
  TaskPool blocking_pool;

  // Main-thread queue: the context object lives on the main thread; the mutex keeps it alive while
  // another thread posts to it.
  std::mutex main_mutex;
  QObject* main_context = nullptr;
  Qt::HANDLE main_thread = nullptr;

  std::unique_ptr<QApplication> qt_app;
  QWebEngineProfile* profile = nullptr;

  // Windows: owned by Qt; the map is touched on the main thread only, the label set from any thread.
  std::map<std::string, QPointer<ShellWindow>, std::less<>> windows;
  mutable std::mutex labels_mutex;
  std::set<std::string, std::less<>> labels;
  std::map<std::string, uint32_t, std::less<>> native_ids;  // guarded by labels_mutex

  std::mutex listeners_mutex;
  std::map<uint64_t, std::pair<std::string, EventListener>> listeners;
  std::atomic<uint64_t> next_listener{1};
  std::atomic<uint64_t> next_event{1};

  std::map<uint64_t, QPointer<QTimer>> timers;  // main thread
  std::atomic<uint64_t> next_timer{1};

  std::mutex handler_mutex;
  InvokeHandler invoke_handler;
  std::map<std::string, ExtensionHandler, std::less<>> extensions;  // guarded by handler_mutex

  RunEventCallback run_callback;
  bool exiting = false;  // main thread
  std::atomic<bool> restart{false};
};

AppHandle AppHandle::create(ManifestContext context, Environment environment) {
  return AppHandle(std::make_shared<Core>(std::move(context), std::move(environment)));
}

StateRegistry& AppHandle::registry() const { return core_->registry; }
const ManifestContext& AppHandle::context() const { return core_->context; }
const Environment& AppHandle::environment() const { return core_->environment; }
std::filesystem::path AppHandle::data_dir() const { return app_data_dir(core_->environment); }

bool AppHandle::run_on_main(std::function<void()> closure) const {
  std::lock_guard lock(core_->main_mutex);
  if (!core_->main_context) return false;
  return QMetaObject::invokeMethod(core_->main_context, std::move(closure), Qt::QueuedConnection);
}

bool AppHandle::is_main_thread() const {
  return core_->main_thread != nullptr && QThread::currentThreadId() == core_->main_thread;
}

void AppHandle::emit(std::string event, nlohmann::ordered_json payload, std::string source_label) const {
  emit_to({}, std::move(event), std::move(payload), std::move(source_label));
}

void AppHandle::emit_to(std::string label, std::string event, nlohmann::ordered_json payload, std::string source_label) const {
  ShellEvent shell_event{std::move(event), std::move(payload), std::move(label), std::move(source_label),
                         core_->next_event.fetch_add(1)};
  auto core = core_;
  run_on_main([core, shell_event = std::move(shell_event)] {
    std::vector<EventListener> matching;
    {
      std::lock_guard lock(core->listeners_mutex);
      for (const auto& [id, entry] : core->listeners)
        if (entry.first == shell_event.name || entry.first == "*") matching.push_back(entry.second);
    }
    for (const auto& listener : matching) listener(shell_event);
    if (shell_event.target.empty()) {
      for (const auto& [window_label, window] : core->windows)
        if (window) window->deliver_page_event(shell_event);
    } else if (auto it = core->windows.find(shell_event.target); it != core->windows.end() && it->second) {
      it->second->deliver_page_event(shell_event);
    }
  });
}

uint64_t AppHandle::listen(std::string event, EventListener listener) const {
  const uint64_t id = core_->next_listener.fetch_add(1);
  std::lock_guard lock(core_->listeners_mutex);
  core_->listeners.emplace(id, std::make_pair(std::move(event), std::move(listener)));
  return id;
}

void AppHandle::unlisten(uint64_t id) const {
  std::lock_guard lock(core_->listeners_mutex);
  core_->listeners.erase(id);
}

ShellWindow* AppHandle::window(std::string_view label) const {
  const auto it = core_->windows.find(label);
  return it == core_->windows.end() ? nullptr : it->second.data();
}

bool AppHandle::has_window(std::string_view label) const {
  std::lock_guard lock(core_->labels_mutex);
  return core_->labels.find(label) != core_->labels.end();
}

uint32_t AppHandle::native_window_id(std::string_view label) const {
  std::lock_guard lock(core_->labels_mutex);
  auto it = core_->native_ids.find(label);
  return it == core_->native_ids.end() ? 0 : it->second;
}

std::vector<std::string> AppHandle::window_labels() const {
  std::lock_guard lock(core_->labels_mutex);
  return {core_->labels.begin(), core_->labels.end()};
}

std::variant<ShellWindow*, std::string> AppHandle::build_window(const WindowDefinition& definition,
                                                                const WebviewOptions& options) const {
  if (!core_->profile) return std::string("the window shell is not running");
  if (window(definition.label)) return "a window with the label " + definition.label + " already exists";
  auto* built = new ShellWindow(definition, options.profile ? options.profile : core_->profile);
  core_->windows[definition.label] = built;
  {
    std::lock_guard lock(core_->labels_mutex);
    core_->labels.insert(definition.label);
    core_->native_ids[definition.label] = built->native_id();
  }
  auto ids = core_;
  built->on_native_id_changed = [ids, built](const std::string& label, uint32_t id) {
    std::lock_guard lock(ids->labels_mutex);
    if (auto it = ids->windows.find(label); it != ids->windows.end() && it->second == built) ids->native_ids[label] = id;
  };
  const PermissionTable& permissions =
      core_->context.permissions ? *core_->context.permissions : page_permissions();
  attach_page_interface(*this, *built, permissions);
  if (!options.url.empty()) built->load_page(options.url);
  auto core = core_;
  built->on_destroyed = [core, built](const std::string& label) {
    if (auto it = core->windows.find(label); it != core->windows.end() && it->second == built) {
      core->windows.erase(it);
      std::lock_guard lock(core->labels_mutex);
      core->labels.erase(label);
      core->native_ids.erase(label);
    }
    if (core->windows.empty() && !core->exiting) {
      // The last window closed: the loop would end unless the callback refuses.
      QMetaObject::invokeMethod(
          core->main_context, [core] { AppHandle(core).request_exit_without_code(); }, Qt::QueuedConnection);
    }
  };
  return built;
}

bool AppHandle::queue_window_op(std::string label, std::function<void(ShellWindow&)> op) const {
  auto core = core_;
  return run_on_main([core, label = std::move(label), op = std::move(op)] {
    if (ShellWindow* target = AppHandle(core).window(label)) op(*target);
  });
}

void AppHandle::request_exit(int code) const {
  auto core = core_;
  if (!run_on_main([core, code] { AppHandle(core).handle_exit_request(code); })) {
    log_line("exit requested while the event loop is not running; ending now");
    ::_exit(code);
  }
}

void AppHandle::restart() const {
  core_->restart.store(true);
  request_exit(0);
}

bool AppHandle::restart_requested() const { return core_->restart.load(); }

bool AppHandle::spawn_async(std::function<void()> task) const { return core_->async_pool.submit(std::move(task)); }
bool AppHandle::spawn_blocking(std::function<void()> task) const { return core_->blocking_pool.submit(std::move(task)); }

void AppHandle::stop_task_pools() const {
  core_->async_pool.shutdown(kPoolShutdownLimit);
  core_->blocking_pool.shutdown(kPoolShutdownLimit);
}

bool AppHandle::stop_task_pools(std::chrono::milliseconds limit) const {
  const auto until = std::chrono::steady_clock::now() + limit;
  const bool async_ended = core_->async_pool.shutdown(limit);
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
  const bool blocking_ended = core_->blocking_pool.shutdown(std::max(left, std::chrono::milliseconds::zero()));
  return async_ended && blocking_ended;
}

uint64_t AppHandle::run_after(std::chrono::milliseconds delay, std::function<void()> closure) const {
  const uint64_t id = core_->next_timer.fetch_add(1);
  auto core = core_;
  run_on_main([core, id, delay, closure = std::move(closure)]() mutable {
    if (core->exiting) return;
    auto* timer = new QTimer(core->main_context);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [core, id, timer, closure = std::move(closure)] {
      core->timers.erase(id);
      timer->deleteLater();
      closure();
    });
    core->timers[id] = timer;
    timer->start(delay);
  });
  return id;
}

void AppHandle::cancel_timer(uint64_t id) const {
  auto core = core_;
  run_on_main([core, id] {
    if (auto it = core->timers.find(id); it != core->timers.end()) {
      if (it->second) it->second->deleteLater();
      core->timers.erase(it);
    }
  });
}

void AppHandle::set_invoke_handler(InvokeHandler handler) const {
  std::lock_guard lock(core_->handler_mutex);
  core_->invoke_handler = std::move(handler);
}

InvokeHandler AppHandle::invoke_handler() const {
  std::lock_guard lock(core_->handler_mutex);
  return core_->invoke_handler;
}

void AppHandle::set_extension(std::string module, ExtensionHandler handler) const {
  std::lock_guard lock(core_->handler_mutex);
  core_->extensions[std::move(module)] = std::move(handler);
}

ExtensionHandler AppHandle::extension(std::string_view module) const {
  std::lock_guard lock(core_->handler_mutex);
  const auto it = core_->extensions.find(module);
  return it == core_->extensions.end() ? ExtensionHandler() : it->second;
}

void AppHandle::invoke(Invocation call) const {
  InvokeHandler handler;
  {
    std::lock_guard lock(core_->handler_mutex);
    handler = core_->invoke_handler;
  }
  if (!handler || !handler(call)) call.reply.reject(command_not_found_text(call.command));
}

void AppHandle::start_gui(int& argc, char** argv) const {
  core_->qt_app = std::make_unique<QApplication>(argc, argv);
  core_->qt_app->setQuitOnLastWindowClosed(false);
  core_->qt_app->setApplicationName(QString::fromUtf8(core_->context.identity.product_name.data(),
                                                      static_cast<int>(core_->context.identity.product_name.size())));
  core_->qt_app->setApplicationVersion(QString::fromStdString(core_->context.package.version.to_string()));
  core_->main_thread = QThread::currentThreadId();
  {
    std::lock_guard lock(core_->main_mutex);
    core_->main_context = new QObject();
  }
  core_->profile = create_web_profile(app_data_dir(core_->environment), app_cache_dir(core_->environment),
                                      core_->qt_app.get());
}

QWebEngineProfile* AppHandle::profile() const { return core_->profile; }

void AppHandle::request_exit_without_code() const { handle_exit_request(std::nullopt); }

void AppHandle::handle_exit_request(std::optional<int> code) const {
  if (core_->exiting) return;
  RunEvent requested{RunEventKind::kExitRequested, code};
  if (core_->run_callback) core_->run_callback(*this, requested);
  if (requested.prevented) return;
  core_->exiting = true;
  if (core_->run_callback) core_->run_callback(*this, RunEvent{RunEventKind::kExit, code});
  QCoreApplication::exit(code.value_or(0));
}

int AppHandle::run(RunEventCallback callback) const {
  core_->run_callback = std::move(callback);
  const int code = core_->qt_app->exec();
  core_->exiting = true;
  // Tear down in order: timers, windows (their pages before the profile), pools, then Qt.
  for (auto& [id, timer] : core_->timers)
    if (timer) timer->stop();
  core_->timers.clear();
  const auto windows = core_->windows;
  for (const auto& [label, window] : windows)
    if (window) window->destroy_window();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  {
    std::lock_guard lock(core_->main_mutex);
    delete core_->main_context;
    core_->main_context = nullptr;
  }
  stop_task_pools();
  delete core_->profile;
  core_->profile = nullptr;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  core_->qt_app.reset();
  return code;
}

}  // namespace pawvella
