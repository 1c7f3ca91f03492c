// The server's configuration: read from a JSON file, then from the command line, then checked.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace pawvella::server {

struct RateLimit {
  uint64_t limit = 0;
  uint64_t window = 0;  // seconds
};

struct ServerConfig {
  std::string listen_host = "127.0.0.1";
  uint64_t listen_port = 8443;
  std::string tls_cert;
  std::string tls_key;
  std::string database = "pawvella-server.db";
  std::string route_prefix = "/api";  // the path of the app's first built-in base
  bool dev_mode = false;
  std::string port_file;

  std::string outbox_dir;
  std::string smtp_url;
  std::string smtp_user;
  std::string smtp_password_file;
  std::string smtp_from;
  std::string otp_pepper_file;

  uint64_t desktop_limit = 3;
  uint64_t body_limit = 8 * 1024 * 1024;
  uint64_t threads = 64;
  uint64_t code_ttl = 600;
  uint64_t code_cooldown = 60;
  RateLimit codes_per_email{10, 3600};
  RateLimit codes_per_ip{30, 3600};
  RateLimit logins_per_email{10, 900};
  RateLimit logins_per_ip{60, 900};
  RateLimit verifies_per_ip{60, 600};
  uint64_t skin_limit = 64;
  uint64_t skin_bytes_limit = 256ull * 1024 * 1024;
  std::string skin_public_key;  // hex; empty means the build's package key
};

struct ParsedArgs {
  ServerConfig config;
  bool help = false;
};

// The configuration of a command line (with the file it names), or the reason it is refused.
[[nodiscard]] std::variant<ParsedArgs, std::string> parse_args(const std::vector<std::string>& args);
// Everything the server needs before it listens; the error text when something is missing or unsafe.
[[nodiscard]] std::string check_config(const ServerConfig& config);
[[nodiscard]] bool is_loopback_host(const std::string& host);
[[nodiscard]] std::string help_text();

}  // namespace pawvella::server
