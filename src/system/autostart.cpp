#include "system/autostart.h"

#include "util/log.h"
#include "util/thread.h"

namespace pawvella {

nlohmann::ordered_json AutostartStatus::to_json() const {
  nlohmann::ordered_json json;
  json["enabled"] = enabled;
  json["supported"] = supported;
  json["mode"] = mode;
  json["detail"] = detail ? nlohmann::ordered_json(*detail) : nlohmann::ordered_json(nullptr);
  return json;
}

AutostartStatus autostart_worker_failure_status() {
  return AutostartStatus{false, false, "unsupported", std::string("查询自启动状态任务中断")};
}

AutostartControl::AutostartControl(std::shared_ptr<AutostartPlatform> platform, Clock& clock)
    : shared_(std::make_shared<Shared>()) {
  shared_->platform = std::move(platform);
  shared_->clock = &clock;
}

void AutostartControl::learn(bool active) {
  std::lock_guard lock(shared_->mutex);
  shared_->generation.fetch_add(1);
  shared_->cached = std::pair{active, shared_->clock->now()};
}

void AutostartControl::apply(const TaskChange& change) {
  if (change.present) learn(*change.present);
  if (change.start_probe) start_autostart_task_probe();
}

bool AutostartControl::elevated_autostart_active() {
  if (!shared_->platform->has_elevated_task()) return false;
  bool answer = false;
  bool probe = true;
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->cached) {
      answer = shared_->cached->first;
      probe = shared_->clock->now() - shared_->cached->second >= kTaskProbeFreshness;
    }
  }
  if (probe) start_autostart_task_probe();
  return answer;
}

bool AutostartControl::elevated_autostart_active_fresh() {
  if (!shared_->platform->has_elevated_task()) return false;
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->cached && shared_->clock->now() - shared_->cached->second < kTaskProbeFreshness)
      return shared_->cached->first;
  }
  const bool present = shared_->platform->query_elevated_task();
  learn(present);
  return present;
}

void AutostartControl::start_autostart_task_probe() {
  if (!shared_->platform->has_elevated_task() || shared_->probe_running.exchange(true)) return;
  try {
    spawn_named("autostart-task-probe", [shared = shared_] { run_probe(shared); }).detach();
  } catch (const std::exception& error) {
    shared_->probe_running.store(false);
    log_line(std::string("the autostart task probe could not start: ") + error.what());
  }
}

void AutostartControl::run_probe(const std::shared_ptr<Shared>& shared) {
  const uint64_t started = shared->generation.load();
  const bool present = shared->platform->query_elevated_task();
  {
    std::lock_guard lock(shared->mutex);
    // A create, remove or direct query meanwhile knew better.
    if (shared->generation.load() == started) shared->cached = std::pair{present, shared->clock->now()};
  }
  shared->probe_running.store(false);
}

bool AutostartControl::probe_running() const { return shared_->probe_running.load(); }

AutostartStatus AutostartControl::read_autostart_status() {
  if (elevated_autostart_active()) return AutostartStatus{true, true, "scheduled_task_elevated", kTaskModeDetail};
  return AutostartStatus{shared_->platform->read_login_entry().has_value(), true, "registry_run", std::nullopt};
}

AutostartResult AutostartControl::set_autostart(bool enabled, bool prefer_elevated, bool elevated) {
  AutostartPlatform& platform = *shared_->platform;
  if (!enabled) {
    const std::optional<std::string> login_error = platform.write_login_entry(false);
    if (platform.has_elevated_task()) {
      if (platform.query_elevated_task()) {
        const TaskChange removed = platform.remove_elevated_task();
        apply(removed);
        if (removed.error) return *removed.error;
      } else {
        learn(false);
      }
    }
    if (login_error) return *login_error;
  } else if (!prefer_elevated) {
    if (auto error = platform.write_login_entry(true)) return *error;
    if (elevated && elevated_autostart_active_fresh()) apply(platform.remove_elevated_task());
  } else if (elevated) {
    std::string error;
    const auto path = platform.executable_path(error);
    if (!path) return "无法获取当前程序路径：" + error;
    const TaskChange created = platform.create_elevated_task(*path);
    apply(created);
    if (created.error) return *created.error;
    (void)platform.write_login_entry(false);
  } else {
    // An unelevated process cannot touch the task; the login entry starts the program instead.
    if (auto error = platform.write_login_entry(true)) return *error;
  }
  return read_autostart_status();
}

AutostartResult AutostartControl::reconcile_autostart(bool prefer_elevated, bool elevated) {
  if (elevated_autostart_active_fresh() || shared_->platform->read_login_entry())
    return set_autostart(true, prefer_elevated, elevated);
  return read_autostart_status();
}

void AutostartControl::refresh_autostart_entry(bool elevated) {
  AutostartPlatform& platform = *shared_->platform;
  std::string error;
  const auto path = platform.executable_path(error);
  if (!path) return;
  if (const auto stored = platform.read_login_entry();
      stored && !platform.same_login_command(*stored, platform.login_entry_command(*path))) {
    if (auto failed = platform.write_login_entry(true)) log_line("the autostart entry could not be moved: " + *failed);
  }
  if (elevated && elevated_autostart_active_fresh()) apply(platform.create_elevated_task(*path));
}

}  // namespace pawvella
