// Start at login: the status record, the four ways of switching it, the start-up repair and the
// cached answer whether the elevated logon task exists (never asked for on the calling thread).
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "platform/autostart_platform.h"
#include "util/clock.h"

namespace pawvella {

inline constexpr const char* kAutostartChangedEvent = "autostart-changed";
inline constexpr const char* kTaskModeDetail = "已通过系统计划任务配置免 UAC 弹窗管理员开机自启";
inline constexpr const char* kAutostartLink = "ms-settings:startupapps";
inline constexpr auto kTaskProbeFreshness = std::chrono::seconds(60);

struct AutostartStatus {
  bool enabled = false;
  bool supported = true;
  std::string mode = "registry_run";  // also the per-user login entry here
  std::optional<std::string> detail;

  bool operator==(const AutostartStatus&) const = default;
  // {enabled, supported, mode, detail}
  nlohmann::ordered_json to_json() const;
};

// The status `get_autostart_status` answers when its worker fails.
AutostartStatus autostart_worker_failure_status();

using AutostartResult = std::variant<AutostartStatus, std::string>;

class AutostartControl {
 public:
  AutostartControl(std::shared_ptr<AutostartPlatform> platform, Clock& clock);

  // The cached task answer; a missing or stale one starts a background query.
  bool elevated_autostart_active();
  // The cached answer while fresh, else a query on the calling thread.
  bool elevated_autostart_active_fresh();
  AutostartStatus read_autostart_status();
  AutostartResult set_autostart(bool enabled, bool prefer_elevated, bool elevated);
  // Moves an entry that is on to the mode the preference and the rights allow.
  AutostartResult reconcile_autostart(bool prefer_elevated, bool elevated);
  // At every start: points the entries at the program's current place.
  void refresh_autostart_entry(bool elevated);
  void start_autostart_task_probe();
  bool probe_running() const;

 private:
  struct Shared {
    std::shared_ptr<AutostartPlatform> platform;
    Clock* clock;
    std::mutex mutex;
    std::optional<std::pair<bool, Clock::time_point>> cached;  // guarded by mutex
    std::atomic<uint64_t> generation{0};
    std::atomic<bool> probe_running{false};
  };
  // A write that knows the true state.
  void learn(bool active);
  void apply(const TaskChange& change);
  static void run_probe(const std::shared_ptr<Shared>& shared);

  std::shared_ptr<Shared> shared_;
};

}  // namespace pawvella
