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

// What one device can earn in a day, from the app's own rules: key repeat all day long (one star per 100
// keys), every minigame at its daily cap, focus runs back to back, every bubble pop, and the one-time bonuses.
inline constexpr uint64_t kDefaultKeystrokesPerDay = 30ull * 86'400;
inline constexpr uint64_t kDefaultStarsPerDay = kDefaultKeystrokesPerDay / 100  // typing
                                                + 100 + 60 + 60                 // fishing, restaurant, rhythm caps
                                                + 5                             // notes
                                                + 86'400 / (75 * 60) * 60       // 75-minute focus runs, 60 each
                                                + 86'400 / 25 / 10              // bubble pops, a tenth of a star
                                                + 5'000;                        // first catches, clears, achievements

struct ServerConfig {
  std::string listen_host = "127.0.0.1";
  uint64_t listen_port = 8443;
  std::string tls_cert;
  std::string tls_key;
  std::string database = "pawvella-server.db";  // or "postgres:" and a libpq connection string
  uint64_t database_pool = 16;                    // PostgreSQL connections at most; SQLite readers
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
  uint64_t body_limit = 8 * 1024 * 1024;  // of a sync push; other routes have their own, smaller ones
  uint64_t sync_values = 100'000;          // JSON values in one sync push
  uint64_t record_limit = 4 * 1024 * 1024;  // of one stored progress or preference record
  uint64_t threads = 64;
  uint64_t sync_threads = 16;  // for pushes and pulls, which may wait for work memory
  uint64_t market_threads = 2;  // for feed and board reads, which anyone may send
  uint64_t io_threads = 4;  // event loops that run the connections and their TLS
  uint64_t login_queue = 16;  // password sign-ins waiting for a hashing thread before 429
  uint64_t max_connections = 512;
  uint64_t connections_per_address = 64;
  uint64_t new_connections_per_address = 50;  // per second, in bursts of two seconds' worth
  uint64_t head_timeout = 10;     // seconds to the end of a request's head (TLS included)
  uint64_t request_timeout = 30;  // seconds to the end of its body
  uint64_t idle_timeout = 15;     // seconds a kept-alive connection may wait for its next request
  // Memory for request bodies over 64 KiB being read or handled, each counted as four times its length.
  uint64_t large_body_memory = 32u << 20;
  // Memory for requests that read large stored records, and for their replies until they are sent.
  uint64_t work_memory = 32u << 20;
  uint64_t stars_per_day = kDefaultStarsPerDay;
  uint64_t keystrokes_per_day = kDefaultKeystrokesPerDay;
  uint64_t push_credit_days = 30;  // days of earnings one push may bring at most
  uint64_t tombstone_days = 180;   // how long a deleted skin backup is reported as deleted
  uint64_t prune_interval = 600;   // seconds between two clean-ups of old rows
  uint64_t code_ttl = 600;
  uint64_t code_cooldown = 60;
  RateLimit codes_per_email{10, 3600};
  RateLimit codes_per_ip{30, 3600};
  RateLimit logins_per_email{10, 900};
  RateLimit logins_per_ip{60, 900};
  RateLimit verifies_per_ip{60, 600};
  // Client addresses each with their own share of one e-mail address's sign-in limits (codes sent, code
  // guesses, passwords tried); past that many shares' worth the address is held for everyone.
  uint64_t sign_in_addresses = 4;
  uint64_t skin_limit = 64;
  uint64_t skin_bytes_limit = 256ull * 1024 * 1024;
  std::string skin_public_key;  // hex; empty means the build's package key
  uint64_t session_idle_days = 90;  // a session unseen this long ends; 0 never
  uint64_t pin_limit = 5;           // desktop slots for market skins
  uint64_t keyboard_pin_limit = 5;  // and for market keyboards
  std::string weather_fixture;      // JSON file of observations by place, instead of an upstream
  std::string weather_upstream;     // https URL of the observation service
  std::string weather_upstream_ca;  // CA bundle that service is checked against (default: the system's)
  std::string weather_places;       // JSON file: client address -> place
  std::string weather_default_city = "北京";
  RateLimit weather_per_ip{60, 600};
  // Leaderboard submits of one account: the game windows send one per catch, run or clear.
  RateLimit submits_per_account{60, 60};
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
