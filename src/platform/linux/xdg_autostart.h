// Start at login on Linux: the XDG autostart entry "pawvella.desktop" of the user's config folder.
// The system has no elevated logon task.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/autostart_platform.h"

namespace pawvella {

// The Exec value for the program: the path quoted with `"`, `` ` ``, `$` and `\` escaped inside the
// quotes, string escapes applied, `%` written as "%%", then " --autostart".
std::string desktop_exec_value(std::string_view path);
// The whole entry file for an Exec value.
std::string desktop_entry_text(std::string_view exec_value);
// The Exec value while the entry is on: a non-blank Exec, no Hidden=true, no
// X-GNOME-Autostart-enabled=false.
std::optional<std::string> enabled_desktop_exec(std::string_view entry_text);

class XdgAutostart final : public AutostartPlatform {
 public:
  // `autostart_dir` is $XDG_CONFIG_HOME/autostart (or ~/.config/autostart); `executable` the
  // program's path as resolved when the process started.
  XdgAutostart(std::filesystem::path autostart_dir, std::string executable);

  std::filesystem::path entry_path() const { return dir_ / "pawvella.desktop"; }

  std::optional<std::string> executable_path(std::string& error) override;
  std::optional<std::string> read_login_entry() override;
  std::optional<std::string> write_login_entry(bool enabled) override;
  std::string login_entry_command(const std::string& path) override { return desktop_exec_value(path); }
  // Byte for byte after trimming: two paths that differ only in case are two files here.
  bool same_login_command(std::string_view stored, std::string_view expected) override;

  bool has_elevated_task() override { return false; }
  bool query_elevated_task() override { return false; }
  TaskChange create_elevated_task(const std::string&) override;
  TaskChange remove_elevated_task() override { return {std::nullopt, false, false}; }

 private:
  std::filesystem::path dir_;
  std::string executable_;
};

}  // namespace pawvella
