// Start-at-login entries kept in memory: a login entry and an elevated task, with scripted failures,
// a case-insensitive path comparison like the Windows one, and a gate that holds task queries.
#pragma once

#include <condition_variable>
#include <mutex>

#include "platform/autostart_platform.h"

namespace pawvella {

class FakeAutostartPlatform final : public AutostartPlatform {
 public:
  std::optional<std::string> executable_path(std::string& error) override;
  std::optional<std::string> read_login_entry() override;
  std::optional<std::string> write_login_entry(bool enabled) override;
  std::string login_entry_command(const std::string& path) override { return "\"" + path + "\" --autostart"; }
  bool same_login_command(std::string_view stored, std::string_view expected) override;
  bool has_elevated_task() override { return true; }
  bool query_elevated_task() override;
  TaskChange create_elevated_task(const std::string& path) override;
  TaskChange remove_elevated_task() override;

  // Set-up and inspection; every member locks.
  void set_path(std::optional<std::string> path);
  void set_login_entry(std::optional<std::string> command);  // the stored value, blank or not
  std::optional<std::string> login_entry() const;
  void set_task(std::optional<std::string> command);
  std::optional<std::string> task() const;
  void fail_login_write(std::optional<std::string> error);
  void fail_task_create(std::optional<std::string> error);
  void fail_task_remove(std::optional<std::string> error);  // the task stays
  void hold_queries(bool held);  // while held, task queries wait
  int login_writes() const;
  int task_queries() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::optional<std::string> path_ = "/opt/pawvella/pawvella";
  std::optional<std::string> login_;
  std::optional<std::string> task_;
  std::optional<std::string> login_error_, create_error_, remove_error_;
  bool held_ = false;
  int login_writes_ = 0;
  int task_queries_ = 0;
};

}  // namespace pawvella
