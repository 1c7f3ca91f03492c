#include "platform/linux/xdg_autostart.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/atomic_file.h"

namespace pawvella {
namespace {

constexpr size_t kMaxEntryBytes = 32 * 1024;

std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string with_code(const char* text, int code) { return std::string(text) + std::to_string(code) + "）"; }

}  // namespace

std::string desktop_exec_value(std::string_view path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  // String-level escapes come on top of the quoting, then field codes.
  std::string value;
  for (char c : quoted) {
    switch (c) {
      case '\\': value += "\\\\"; break;
      case '\n': value += "\\n"; break;
      case '\t': value += "\\t"; break;
      case '\r': value += "\\r"; break;
      case '%': value += "%%"; break;
      default: value += c;
    }
  }
  return value + " --autostart";
}

std::string desktop_entry_text(std::string_view exec_value) {
  return "[Desktop Entry]\nType=Application\nName=Pawvella\nExec=" + std::string(exec_value) +
         "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
}

std::optional<std::string> enabled_desktop_exec(std::string_view text) {
  bool in_entry = false;
  std::optional<std::string> exec;
  bool off = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      in_entry = line == "[Desktop Entry]";
      continue;
    }
    const size_t equals = line.find('=');
    if (!in_entry || equals == std::string_view::npos) continue;
    const std::string_view key = trim(line.substr(0, equals));
    const std::string_view value = trim(line.substr(equals + 1));
    if (key == "Exec") exec = std::string(value);
    if (key == "Hidden" && value == "true") off = true;
    if (key == "X-GNOME-Autostart-enabled" && value == "false") off = true;
  }
  if (off || !exec || exec->empty()) return std::nullopt;
  return exec;
}

XdgAutostart::XdgAutostart(std::filesystem::path autostart_dir, std::string executable)
    : dir_(std::move(autostart_dir)), executable_(std::move(executable)) {}

std::optional<std::string> XdgAutostart::executable_path(std::string& error) {
  std::string_view path = trim(executable_);
  while (!path.empty() && path.front() == '"') path.remove_prefix(1);
  while (!path.empty() && path.back() == '"') path.remove_suffix(1);
  if (path.empty()) {
    error = "the program's path is unknown";
    return std::nullopt;
  }
  return std::string(path);
}

std::optional<std::string> XdgAutostart::read_login_entry() {
  // A link is not followed: the entry is ours or it is not there.
  const int fd = ::open(entry_path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= off_t(kMaxEntryBytes);
  ::close(fd);
  if (!regular) return std::nullopt;
  auto text = read_file(entry_path(), kMaxEntryBytes);
  return text ? enabled_desktop_exec(*text) : std::nullopt;
}

std::optional<std::string> XdgAutostart::write_login_entry(bool enabled) {
  if (!enabled) {
    if (::unlink(entry_path().c_str()) != 0 && errno != ENOENT) return with_code("移除开机自启失败（错误码 ", errno);
    return std::nullopt;
  }
  std::string error;
  auto path = executable_path(error);
  if (!path) return "无法获取当前程序路径：" + error;
  std::error_code made;
  if (!std::filesystem::is_directory(dir_, made)) {
    std::filesystem::create_directories(dir_, made);
    if (made) return with_code("无法访问自启动目录（错误码 ", made.value());
  }
  AtomicWriteOptions options;
  options.mode = 0644;
  options.create_parent = false;
  if (write_file_atomically(entry_path(), desktop_entry_text(desktop_exec_value(*path)), options))
    return with_code("写入开机自启失败（错误码 ", errno);
  return std::nullopt;
}

bool XdgAutostart::same_login_command(std::string_view stored, std::string_view expected) {
  return trim(stored) == trim(expected);
}

TaskChange XdgAutostart::create_elevated_task(const std::string&) {
  return {std::string("当前平台不支持管理员自启计划任务"), false, false};
}

}  // namespace pawvella
