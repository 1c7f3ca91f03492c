#include "system/link_opener.h"

#include <arpa/inet.h>
#include <cstdint>
#include <vector>

#include "platform/folder_opener.h"
#include "platform/process_launcher.h"
#include "util/utf8_text.h"

namespace pawvella {
namespace {

bool refused_byte(unsigned char c) {
  return c < 0x20 || c == 0x7F || c == ' ' || c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\' || c == '`';
}

bool ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

// The lower-cased scheme of an absolute URL.
std::optional<std::string> scheme_of(std::string_view link) {
  if (link.empty() || !ascii_alpha(link.front())) return std::nullopt;
  std::string scheme;
  for (char c : link) {
    if (c == ':') return scheme;
    if (!ascii_alpha(c) && !ascii_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return std::nullopt;
}

// A number of an IPv4 address part: decimal, "0x" hexadecimal or "0" octal.
std::optional<uint64_t> ipv4_number(std::string_view part) {
  int base = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    base = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    base = 8;
    part.remove_prefix(1);
  }
  uint64_t value = 0;
  for (char c : part) {
    int digit = ascii_digit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : 99;
    if (digit >= base) return std::nullopt;
    value = value * base + digit;
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return value;
}

bool ends_in_number(std::string_view host) {
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  const size_t dot = host.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
  if (last.empty()) return false;
  if (last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X') &&
         last.substr(2).find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

bool valid_ipv4(std::string_view host) {
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  std::vector<uint64_t> parts;
  while (true) {
    const size_t dot = host.find('.');
    const auto number = ipv4_number(host.substr(0, dot));
    if (host.substr(0, dot).empty() || !number || parts.size() == 4) return false;
    parts.push_back(*number);
    if (dot == std::string_view::npos) break;
    host.remove_prefix(dot + 1);
  }
  for (size_t i = 0; i + 1 < parts.size(); ++i)
    if (parts[i] > 255) return false;
  return parts.back() < (uint64_t{1} << (8 * (5 - parts.size())));
}

// The host of a special URL (after "scheme:"), as the URL standard reads it: a domain, an IPv4
// address or a bracketed IPv6 address.
bool has_valid_host(std::string_view rest) {
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  if (!host.empty() && host.front() == '[') {
    const size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    const std::string address(host.substr(1, close - 1));
    in6_addr parsed{};
    if (::inet_pton(AF_INET6, address.c_str(), &parsed) != 1) return false;
    const std::string_view after = host.substr(close + 1);
    if (!after.empty() && (after.front() != ':' || after.substr(1).find_first_not_of("0123456789") != std::string_view::npos))
      return false;
    return true;
  }
  if (const size_t colon = host.find(':'); colon != std::string_view::npos) {
    const std::string_view port = host.substr(colon + 1);
    if (port.find_first_not_of("0123456789") != std::string_view::npos) return false;
    if (!port.empty() && (port.size() > 5 || std::stoul(std::string(port)) > 65535)) return false;
    host = host.substr(0, colon);
  }
  if (host.empty()) return false;
  for (unsigned char c : host)
    if (c == '%' || c == '#' || c == '/' || c == '?' || c == '@' || c == '[' || c == ']' || c == '^' || c == '|')
      return false;
  return !ends_in_number(host) || valid_ipv4(host);
}

std::string code_text(const char* prefix, int code) { return prefix + std::to_string(code) + "）"; }

}  // namespace

std::optional<LinkKind> classify_system_link(std::string_view link) {
  if (link.empty()) return std::nullopt;
  for (unsigned char c : link)
    if (refused_byte(c)) return std::nullopt;
  constexpr std::string_view kSettings = "ms-settings:";
  if (link.rfind(kSettings, 0) == 0) {
    const std::string_view page = link.substr(kSettings.size());
    if (page.empty()) return std::nullopt;
    for (char c : page)
      if (!ascii_alpha(c) && !ascii_digit(c) && c != '-' && c != '/' && c != '_') return std::nullopt;
    return LinkKind::kSettings;
  }
  const auto scheme = scheme_of(link);
  if (!scheme) return std::nullopt;
  if (*scheme == "ms-windows-store") return LinkKind::kStore;
  if ((*scheme == "http" || *scheme == "https") && has_valid_host(link.substr(scheme->size() + 1)))
    return LinkKind::kWeb;
  return std::nullopt;
}

std::optional<std::string> open_system_link(std::string_view raw, const LinkOpeners& openers) {
  const std::string link(trim_unicode(raw));
  const auto kind = classify_system_link(link);
  if (!kind) return std::string(kLinkRefusedText);
  if (*kind != LinkKind::kWeb) {
    // The one settings page with a counterpart here is the list of programs started at login.
    if (link == "ms-settings:startupapps") {
      std::error_code ignored;
      std::filesystem::create_directories(openers.autostart_dir, ignored);
      if (!openers.folders.open_folder(openers.autostart_dir)) return std::nullopt;
    }
    return code_text("打开系统链接失败（错误码：", 0);
  }
  const LaunchOutcome opened = openers.launcher.launch("xdg-open", {link}, kOpenerWait);
  if (opened.handed_over()) return std::nullopt;
  if (link.rfind("https://", 0) != 0 && link.rfind("http://", 0) != 0)
    return code_text("打开系统链接失败（错误码：", opened.code);
  if (openers.launcher.launch("x-www-browser", {link}, kOpenerWait).handed_over()) return std::nullopt;
  return code_text("未找到可用浏览器打开链接（错误码：", opened.code);
}

std::string file_url_from_path(const std::filesystem::path& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : std::filesystem::absolute(path).string()) {
    if (ascii_alpha(static_cast<char>(c)) || ascii_digit(static_cast<char>(c)) || c == '-' || c == '.' || c == '_' ||
        c == '~' || c == '/') {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

std::optional<std::string> shell_open(std::string_view file_url, ProcessLauncher& launcher) {
  // Only a file URL: a bare path could start with "-" and be read as an option.
  if (file_url.rfind("file:///", 0) != 0) return code_text("ShellExecuteW 失败（code=", 2);
  const LaunchOutcome opened = launcher.launch("xdg-open", {std::string(file_url)}, kOpenerWait);
  if (opened.handed_over()) return std::nullopt;
  return code_text("ShellExecuteW 失败（code=", opened.code);
}

}  // namespace pawvella
