// The system's start-at-login entries: the per-user entry that starts the program with normal rights,
// and (where the system has one) an elevated logon task.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pawvella {

// What a change of the elevated task left behind.
struct TaskChange {
  std::optional<std::string> error;
  std::optional<bool> present;  // the task's state when the change knows it
  bool start_probe = false;     // the state is unknown; a background query should learn it
};

class AutostartPlatform {
 public:
  virtual ~AutostartPlatform() = default;
  // The running program's path (trimmed, without surrounding quotes), or the error text.
  virtual std::optional<std::string> executable_path(std::string& error) = 0;
  // The per-user entry's command while the entry is on (non-blank); none when it is off or unreadable.
  virtual std::optional<std::string> read_login_entry() = 0;
  // Writes the entry for the running program, or removes it; the failure text, or nothing.
  virtual std::optional<std::string> write_login_entry(bool enabled) = 0;
  // The command the entry would hold for this path.
  virtual std::string login_entry_command(const std::string& path) = 0;
  // Whether a stored command is the one for this path (each system compares paths its own way).
  virtual bool same_login_command(std::string_view stored, std::string_view expected) = 0;

  virtual bool has_elevated_task() = 0;
  virtual bool query_elevated_task() = 0;
  virtual TaskChange create_elevated_task(const std::string& path) = 0;
  virtual TaskChange remove_elevated_task() = 0;
};

}  // namespace pawvella
