// The app handle: shared states, the main-thread queue, windows, events, timers, pools and the run loop.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "manifest/context.h"
#include "shell/invocation.h"
#include "shell/shell_event.h"
#include "shell/shell_window.h"
#include "shell/state_registry.h"
#include "util/paths.h"

class QWebEngineProfile;

namespace pawvella {

enum class RunEventKind {
  kExitRequested,  // the loop would end; `code` is set when the app itself asked, and prevent() refuses
  kExit,           // the loop is ending
};

struct RunEvent {
  RunEventKind kind;
  std::optional<int> code;
  mutable bool prevented = false;
  void prevent() const { prevented = true; }
};

class AppHandle;
using RunEventCallback = std::function<void(const AppHandle& app, const RunEvent& event)>;
// A shell extension's operations as a page calls them ("check" for "plugin:updater|check"): the JSON
// arguments and the reply, which may be settled from any thread.
using ExtensionHandler = std::function<void(const std::string& operation, const nlohmann::json& args, InvokeReply reply)>;
using EventListener = std::function<void(const ShellEvent& event)>;

// Copyable and thread-safe unless a member says "main thread".
class AppHandle {
 public:
  AppHandle() = default;
  static AppHandle create(ManifestContext context, Environment environment);
  explicit operator bool() const { return core_ != nullptr; }

  template <class T>
  void manage(std::shared_ptr<T> state) const {
    registry().manage(std::move(state));
  }
  template <class T>
  std::shared_ptr<T> try_state() const {
    return registry().template try_state<T>();
  }

  const ManifestContext& context() const;
  const Environment& environment() const;
  std::filesystem::path data_dir() const;

  // Queues the closure to the main thread and never waits. False when the loop is not running
  // (before start_gui or after the end): the caller drops the work.
  bool run_on_main(std::function<void()> closure) const;
  bool is_main_thread() const;

  // Events to every window (and native listeners), or to the one window with that label.
  // Payload keys reach the pages in the order the payload holds them.
  void emit(std::string event, nlohmann::ordered_json payload, std::string source_label = {}) const;
  void emit_to(std::string label, std::string event, nlohmann::ordered_json payload, std::string source_label = {}) const;
  // Native listeners run on the main thread; "*" hears every event.
  uint64_t listen(std::string event, EventListener listener) const;
  void unlisten(uint64_t id) const;

  // Main thread: the live window with this exact label, or null.
  ShellWindow* window(std::string_view label) const;
  bool has_window(std::string_view label) const;
  // Any thread: the native (X11) id of the live window with this label, 0 when there is none.
  uint32_t native_window_id(std::string_view label) const;
  std::vector<std::string> window_labels() const;
  // Main thread: builds a window from its definition; the answer is an error text when it cannot.
  std::variant<ShellWindow*, std::string> build_window(const WindowDefinition& definition,
                                                       const WebviewOptions& options) const;
  // Runs `op` on the main thread with the window, when it still exists then.
  bool queue_window_op(std::string label, std::function<void(ShellWindow&)> op) const;

  // Ends the app with this exit code through the exit-request path.
  void request_exit(int code) const;
  // Ends the app like request_exit(0) and starts the same program again in its place.
  void restart() const;
  bool restart_requested() const;

  [[nodiscard]] bool spawn_async(std::function<void()> task) const;
  [[nodiscard]] bool spawn_blocking(std::function<void()> task) const;
  // Stops both pools, waiting a little for running tasks; later spawns answer false. Run at exit.
  void stop_task_pools() const;
  // The same within `limit` for both together; true when every queued and running task ended.
  bool stop_task_pools(std::chrono::milliseconds limit) const;

  // A timer owned by the app: the closure runs on the main thread after the delay unless cancelled;
  // every timer is cancelled at exit.
  uint64_t run_after(std::chrono::milliseconds delay, std::function<void()> closure) const;
  void cancel_timer(uint64_t id) const;

  void set_invoke_handler(InvokeHandler handler) const;
  // The handler set last, or an empty one; lets a wrapper hand on the names it does not answer.
  InvokeHandler invoke_handler() const;
  // Hands a call to the command handler; a declined name is rejected with "Command {name} not found".
  void invoke(Invocation call) const;
  // The handler of a shell extension's operations ("updater"), or an empty one when none is set.
  void set_extension(std::string module, ExtensionHandler handler) const;
  ExtensionHandler extension(std::string_view module) const;

  // Main thread: creates the QApplication, the web profile and the main-thread queue.
  void start_gui(int& argc, char** argv) const;
  QWebEngineProfile* profile() const;
  // Main thread: runs the event loop until an exit proceeds; returns the exit code.
  int run(RunEventCallback callback) const;

  struct Core;

 private:
  explicit AppHandle(std::shared_ptr<Core> core) : core_(std::move(core)) {}
  StateRegistry& registry() const;
  void request_exit_without_code() const;
  void handle_exit_request(std::optional<int> code) const;
  std::shared_ptr<Core> core_;
};

}  // namespace pawvella
