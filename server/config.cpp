// Options by table: each has a file key, a command-line flag derived from it and a help line.
#include "config.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <optional>

#include "account/merge/progress_json.h"
#include "store/open_store.h"
#include "util/atomic_file.h"
#include "util/json_strict.h"

namespace pawvella::server {

namespace {

// Selects both the accepted form of a value and the type behind an option's untyped pointer:
// std::string for text, uint64_t for numbers, bool for flags.
enum class Kind { kText, kNumber, kFlag };

// One row of the table that drives the file, the command line and the help. The kind must agree
// with the type of the member the field function points to, since the setters cast the pointer
// without a check; a number row on a narrower member would write past it.
struct Option {
  const char* key;
  Kind kind;
  const char* help;
  // Takes the configuration as an argument and returns the address inside it, so one shared table
  // serves whichever object is being filled.
  std::function<void*(ServerConfig&)> field;
};

// Accepts a member of any type and erases that type, so the compiler cannot notice a row whose
// kind does not fit.
template <typename T>
std::function<void*(ServerConfig&)> member(T ServerConfig::*m) {
  return [m](ServerConfig& c) -> void* { return &(c.*m); };
}
// A rate limit holds two numbers and takes two rows in the table: false gives the address of the
// count, true that of the window.
std::function<void*(ServerConfig&)> limit_of(RateLimit ServerConfig::*m, bool window) {
  return [m, window](ServerConfig& c) -> void* { return window ? &(c.*m).window : &(c.*m).limit; };
}

// clang-format off
const std::vector<Option>& options() {
  // Built on the first call and kept for the rest of the run, so pointers to its rows stay valid.
  // The order of the rows is the order of the help text. The defaults named in the help strings
  // are plain text and do not set anything, so a changed default must be changed there too.
  static const std::vector<Option> table = {
    {"listen_host", Kind::kText, "address to listen on (default 127.0.0.1)", member(&ServerConfig::listen_host)},
    {"listen_port", Kind::kNumber, "TCP port; 0 picks a free one (default 8443)", member(&ServerConfig::listen_port)},
    {"tls_cert", Kind::kText, "PEM certificate chain (required)", member(&ServerConfig::tls_cert)},
    {"tls_key", Kind::kText, "PEM private key (required)", member(&ServerConfig::tls_key)},
    {"database", Kind::kText, "SQLite database file (default pawvella-server.db), or postgres:CONNINFO with the "
                              "password in a passfile", member(&ServerConfig::database)},
    {"database_pool", Kind::kNumber, "PostgreSQL connections at most, or SQLite reading connections (default 16)",
     member(&ServerConfig::database_pool)},
    {"route_prefix", Kind::kText, "second prefix every route is served under (default /api; empty for none)",
     member(&ServerConfig::route_prefix)},
    {"dev_mode", Kind::kFlag, "development mode: replies carry dev_code; loopback listeners only",
     member(&ServerConfig::dev_mode)},
    {"port_file", Kind::kText, "file that receives the bound port once listening", member(&ServerConfig::port_file)},
    {"outbox_dir", Kind::kText, "folder that receives sign-in mails as files instead of SMTP",
     member(&ServerConfig::outbox_dir)},
    {"smtp_url", Kind::kText, "SMTP server, e.g. smtps://mail.example.com:465", member(&ServerConfig::smtp_url)},
    {"smtp_user", Kind::kText, "SMTP user name", member(&ServerConfig::smtp_user)},
    {"smtp_password_file", Kind::kText, "file holding the SMTP password", member(&ServerConfig::smtp_password_file)},
    {"smtp_from", Kind::kText, "sender address of sign-in mails", member(&ServerConfig::smtp_from)},
    {"otp_pepper_file", Kind::kText, "file holding the secret that keys stored code hashes (random per run if unset)",
     member(&ServerConfig::otp_pepper_file)},
    {"desktop_limit", Kind::kNumber, "signed-in desktop sessions per account (default 3)",
     member(&ServerConfig::desktop_limit)},
    {"body_limit", Kind::kNumber, "largest request body in bytes (default 8388608)", member(&ServerConfig::body_limit)},
    {"sync_values", Kind::kNumber, "JSON values in one sync push (default 100000)",
     member(&ServerConfig::sync_values)},
    {"record_limit", Kind::kNumber, "bytes of one stored progress or preference record (default and at most 4194304)",
     member(&ServerConfig::record_limit)},
    {"threads", Kind::kNumber, "worker threads (default 64)", member(&ServerConfig::threads)},
    {"sync_threads", Kind::kNumber, "worker threads for sync pushes and pulls (default 16)",
     member(&ServerConfig::sync_threads)},
    {"market_threads", Kind::kNumber, "worker threads for market feed and board reads (default 2)",
     member(&ServerConfig::market_threads)},
    {"io_threads", Kind::kNumber, "threads that run connections and TLS (default 4)",
     member(&ServerConfig::io_threads)},
    {"login_queue", Kind::kNumber, "password sign-ins that may wait for a hashing thread (default 16)",
     member(&ServerConfig::login_queue)},
    {"max_connections", Kind::kNumber, "open connections at most (default 512)",
     member(&ServerConfig::max_connections)},
    {"connections_per_address", Kind::kNumber, "open connections from one client address (default 64)",
     member(&ServerConfig::connections_per_address)},
    {"new_connections_per_address", Kind::kNumber,
     "new connections per second from one client address, in bursts of 2 seconds' worth (default 50)",
     member(&ServerConfig::new_connections_per_address)},
    {"head_timeout", Kind::kNumber, "seconds for a request's head, TLS included (default 10)",
     member(&ServerConfig::head_timeout)},
    {"request_timeout", Kind::kNumber, "seconds for a whole request, head and body (default 30)",
     member(&ServerConfig::request_timeout)},
    {"idle_timeout", Kind::kNumber, "seconds a kept-alive connection may stay idle (default 15; 1 when busy)",
     member(&ServerConfig::idle_timeout)},
    {"large_body_memory", Kind::kNumber,
     "bytes for bodies over 64 KiB at once, each counted as 4 times its length (default 33554432)",
     member(&ServerConfig::large_body_memory)},
    {"work_memory", Kind::kNumber,
     "bytes for reading large stored records and holding their replies at once (default 33554432)",
     member(&ServerConfig::work_memory)},
    {"stars_per_day", Kind::kNumber, "stars an account's devices together may add per day (default 32630)",
     member(&ServerConfig::stars_per_day)},
    {"keystrokes_per_day", Kind::kNumber, "keystrokes an account's devices together may add per day (default 2592000)",
     member(&ServerConfig::keystrokes_per_day)},
    {"push_credit_days", Kind::kNumber, "days of earnings an account may bring in one push (default 30)",
     member(&ServerConfig::push_credit_days)},
    {"tombstone_days", Kind::kNumber, "days a deleted skin backup is still reported as deleted (default 180)",
     member(&ServerConfig::tombstone_days)},
    {"prune_interval", Kind::kNumber, "seconds between clean-ups of expired rows (default 600)",
     member(&ServerConfig::prune_interval)},
    {"code_ttl", Kind::kNumber, "seconds a sign-in code stays valid (default 600)", member(&ServerConfig::code_ttl)},
    {"code_cooldown", Kind::kNumber, "seconds between two codes to one address (default 60)",
     member(&ServerConfig::code_cooldown)},
    {"codes_per_email", Kind::kNumber, "codes per e-mail address and client address per window (default 10)",
     limit_of(&ServerConfig::codes_per_email, false)},
    {"codes_per_email_window", Kind::kNumber, "window in seconds (default 3600)",
     limit_of(&ServerConfig::codes_per_email, true)},
    {"codes_per_ip", Kind::kNumber, "codes per client address per window (default 30)",
     limit_of(&ServerConfig::codes_per_ip, false)},
    {"codes_per_ip_window", Kind::kNumber, "window in seconds (default 3600)",
     limit_of(&ServerConfig::codes_per_ip, true)},
    {"logins_per_email", Kind::kNumber,
     "password sign-ins per e-mail address and client address per window (default 10)",
     limit_of(&ServerConfig::logins_per_email, false)},
    {"logins_per_email_window", Kind::kNumber, "window in seconds (default 900)",
     limit_of(&ServerConfig::logins_per_email, true)},
    {"logins_per_ip", Kind::kNumber, "password sign-ins per client address per window (default 60)",
     limit_of(&ServerConfig::logins_per_ip, false)},
    {"logins_per_ip_window", Kind::kNumber, "window in seconds (default 900)",
     limit_of(&ServerConfig::logins_per_ip, true)},
    {"verifies_per_ip", Kind::kNumber, "code checks per client address per window (default 60)",
     limit_of(&ServerConfig::verifies_per_ip, false)},
    {"verifies_per_ip_window", Kind::kNumber, "window in seconds (default 600)",
     limit_of(&ServerConfig::verifies_per_ip, true)},
    {"sign_in_addresses", Kind::kNumber,
     "client addresses with their own share of one e-mail address's sign-in limits (default 4)",
     member(&ServerConfig::sign_in_addresses)},
    {"skin_limit", Kind::kNumber, "skin backups per account (default 64)", member(&ServerConfig::skin_limit)},
    {"skin_bytes_limit", Kind::kNumber, "bytes of skin backups per account (default 268435456)",
     member(&ServerConfig::skin_bytes_limit)},
    {"session_idle_days", Kind::kNumber, "days a session may go unseen before it ends (default 90; 0 never)",
     member(&ServerConfig::session_idle_days)},
    {"pin_limit", Kind::kNumber, "desktop slots for market skins (default 5)", member(&ServerConfig::pin_limit)},
    {"keyboard_pin_limit", Kind::kNumber, "desktop slots for market keyboards (default 5)",
     member(&ServerConfig::keyboard_pin_limit)},
    {"weather_fixture", Kind::kText, "JSON file of weather observations by place (instead of an upstream)",
     member(&ServerConfig::weather_fixture)},
    {"weather_upstream", Kind::kText, "https URL of the weather observation service",
     member(&ServerConfig::weather_upstream)},
    {"weather_upstream_ca", Kind::kText, "CA bundle for the weather service (default: the system's)",
     member(&ServerConfig::weather_upstream_ca)},
    {"weather_places", Kind::kText, "JSON file mapping client addresses to places",
     member(&ServerConfig::weather_places)},
    {"weather_default_city", Kind::kText, "place of a client without a mapped address (default 北京)",
     member(&ServerConfig::weather_default_city)},
    {"weather_per_ip", Kind::kNumber, "weather requests per client address per window (default 60)",
     limit_of(&ServerConfig::weather_per_ip, false)},
    {"weather_per_ip_window", Kind::kNumber, "window in seconds (default 600)",
     limit_of(&ServerConfig::weather_per_ip, true)},
    {"submits_per_account", Kind::kNumber, "leaderboard submits per account per window (default 60)",
     limit_of(&ServerConfig::submits_per_account, false)},
    {"submits_per_account_window", Kind::kNumber, "window in seconds (default 60)",
     limit_of(&ServerConfig::submits_per_account, true)},
    {"skin_public_key", Kind::kText, "Ed25519 key (hex) that signs official skins (default: the app's key)",
     member(&ServerConfig::skin_public_key)},
  };
  return table;
}
// clang-format on

std::string flag_of(const char* key) {
  // Turns a file key into its flag: "listen_port" becomes "--listen-port". The table therefore
  // stores a single spelling, and the file accepts the one with underscores.
  std::string flag = std::string("--") + key;
  for (char& c : flag) {
    if (c == '_') c = '-';
  }
  return flag;
}

// Compares the whole key by content, with case. The result points into the static table, or is
// null for an unknown key.
const Option* find_key(std::string_view key) {
  for (const Option& o : options()) {
    if (key == o.key) return &o;
  }
  return nullptr;
}

// Accepts decimal digits alone. A sign or a leading blank is refused by from_chars, and a value
// beyond 64 bits gives an error code. The end check refuses trailing text: "8443x" stops at the x
// and yields nothing rather than 8443.
std::optional<uint64_t> parse_number(std::string_view text) {
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Stores a command-line value in the member of its row. An empty result means success; otherwise
// it is the message to show, and the member keeps its earlier value.
std::string set_from_text(ServerConfig& c, const Option& o, const std::string& value) {
  void* field = o.field(c);
  switch (o.kind) {
    case Kind::kText:
      *static_cast<std::string*>(field) = value;
      return {};
    case Kind::kNumber:
      if (auto n = parse_number(value)) {
        *static_cast<uint64_t*>(field) = *n;
        return {};
      }
      return flag_of(o.key) + " needs a whole number, not \"" + value + "\"";
    case Kind::kFlag:
      // Just these two lower-case words count; "1" or "yes" are refused rather than read as false.
      if (value == "true" || value == "false") {
        *static_cast<bool*>(field) = value == "true";
        return {};
      }
      return flag_of(o.key) + " takes true or false";
  }
  return {};
}

// Applies a JSON file to the configuration and returns an empty string or the first error. Keys
// before the faulty one are already stored by then, which does no harm because parse_args returns
// the message and drops the half-filled object.
std::string load_file(ServerConfig& c, const std::string& path) {
  // Caps the file at 1 MiB; a failed read ends here with a message, not with the defaults.
  const auto text = read_file(path, 1024 * 1024);
  if (!text) return "cannot read the configuration file " + path;
  auto parsed = parse_json_strict(*text);
  // The parser returns either a document or a message, so the text alternative has to be ruled out
  // before the document is taken.
  if (auto* error = std::get_if<std::string>(&parsed)) return "configuration file " + path + ": " + *error;
  const auto& doc = std::get<nlohmann::json>(parsed);
  if (!doc.is_object()) return "configuration file " + path + ": the top level must be an object";
  for (const auto& [key, value] : doc.items()) {
    const Option* o = find_key(key);
    // A misspelt key is an error, since ignoring it would silently leave the default in force.
    if (!o) return "configuration file " + path + ": unknown key \"" + key + "\"";
    void* field = o->field(c);
    // The type must match exactly, and nothing is converted from text as on the command line. For
    // a number, 8443 fits, while -1, 8443.5 and the quoted "8443" do not.
    const bool fits = (o->kind == Kind::kText && value.is_string()) ||
                      (o->kind == Kind::kNumber && value.is_number_unsigned()) ||
                      (o->kind == Kind::kFlag && value.is_boolean());
    if (!fits) return "configuration file " + path + ": \"" + key + "\" has the wrong type";
    // The check above has already tied the JSON type to the kind, so exactly one of the three
    // lines runs and its get cannot throw.
    if (o->kind == Kind::kText) *static_cast<std::string*>(field) = value.get<std::string>();
    if (o->kind == Kind::kNumber) *static_cast<uint64_t*>(field) = value.get<uint64_t>();
    if (o->kind == Kind::kFlag) *static_cast<bool*>(field) = value.get<bool>();
  }
  return {};
}

}  // namespace

bool is_loopback_host(const std::string& host) {
  // Numeric addresses only (and "localhost"): a name such as "127.example.com" may resolve anywhere.
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  // For IPv6 just ::1 is loopback; an IPv4 address mapped into IPv6 is not, even when it is
  // 127.0.0.1.
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return host == "localhost";
}

// Returns the filled configuration or a message for the user. It checks the form of each value but
// not ranges or combinations; those are left to check_config, which has to see the final mix of
// file and command line.
std::variant<ParsedArgs, std::string> parse_args(const std::vector<std::string>& args) {
  ParsedArgs out;
  // The file first, so the command line overrides it wherever it stands.
  for (size_t i = 0; i < args.size(); ++i) {
    // Several files are loaded in the order given, so a later one overrides the keys it shares
    // with an earlier one.
    if (args[i] == "--config") {
      if (i + 1 >= args.size()) return std::string("--config needs a file");
      if (auto error = load_file(out.config, args[i + 1]); !error.empty()) return error;
    }
  }
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      // Parsing goes on after this, so a wrong option elsewhere on the line is still reported as
      // an error.
      out.help = true;
      continue;
    }
    if (arg == "--config") {
      // The file was loaded in the first pass, which also made sure that a name follows. Stepping
      // over it keeps it from being read as an option.
      ++i;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> value;
    // Splits at the first equals sign, so the value may contain others:
    // "--database=postgres:host=db" gives the name "--database" and the value "postgres:host=db".
    if (const auto eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    const Option* option = nullptr;
    // Compares against the derived flag, so the spelling with underscores is unknown here.
    for (const Option& o : options()) {
      if (name == flag_of(o.key)) option = &o;
    }
    if (!option) return "unknown option " + name + " (see --help)";
    if (!value) {
      // A bare flag means true and does not take the next word. Switching it off needs the joined
      // form: "--dev-mode=false" works, while in "--dev-mode false" the second word is refused as
      // an unknown option.
      if (option->kind == Kind::kFlag) {
        value = "true";
      } else if (i + 1 < args.size()) {
        // Takes the following word as the value and moves past it, so the loop continues with the
        // option after it.
        value = args[++i];
      } else {
        return name + " needs a value";
      }
    }
    // Writes straight into the configuration that holds the file's values, so the command line
    // wins, and of a repeated option the last one counts.
    if (auto error = set_from_text(out.config, *option, *value); !error.empty()) return error;
  }
  return out;
}

// Checks the finished configuration without changing it and returns the first problem found, or an
// empty string. It holds the rules that a single value cannot show by itself, so it has to run
// after parse_args has merged all sources.
std::string check_config(const ServerConfig& c) {
  if (c.tls_cert.empty() || c.tls_key.empty()) return "--tls-cert and --tls-key are required";
  // Zero passes, as it asks the system for a free port.
  if (c.listen_port > 65535) return "--listen-port must be at most 65535";
  // In this mode replies carry the sign-in code itself, so anyone who can reach the port could
  // sign in as anybody; hence the limit to loopback.
  if (c.dev_mode && !is_loopback_host(c.listen_host)) {
    return "development mode listens on loopback only, not on " + c.listen_host;
  }
  // One way of delivering mail is enough, and giving both is not an error here.
  if (c.outbox_dir.empty() && c.smtp_url.empty()) return "sign-in mail needs --smtp-url or --outbox-dir";
  if (!c.smtp_url.empty() && c.smtp_from.empty()) return "--smtp-url needs --smtp-from";
  // The empty prefix is let through first, which also makes front() and back() valid. "/api"
  // passes; "/api/" and a lone "/" fail, the latter because its one character is also its last.
  if (!c.route_prefix.empty() && (c.route_prefix.front() != '/' || c.route_prefix.back() == '/')) {
    return "--route-prefix must start with / and not end with it";
  }
  // The numbers are unsigned, so zero and the upper bound are all that needs testing in these
  // thread counts. Zero would leave a pool with nobody to do its work.
  if (c.threads == 0 || c.threads > 1024) return "--threads must be between 1 and 1024";
  if (c.io_threads == 0 || c.io_threads > 64) return "--io-threads must be between 1 and 64";
  if (c.sync_threads == 0 || c.sync_threads > 1024) return "--sync-threads must be between 1 and 1024";
  if (c.market_threads == 0 || c.market_threads > 1024) return "--market-threads must be between 1 and 1024";
  if (c.work_memory < (1u << 20)) return "--work-memory must be at least 1048576";
  if (c.sign_in_addresses == 0 || c.sign_in_addresses > 1024) {
    return "--sign-in-addresses must be between 1 and 1024";
  }
  if (c.body_limit < 1024) return "--body-limit must be at least 1024";
  // The upper bound comes from the merge code's own limit on a progress record, and the message is
  // built from the same constant. The help line for this option repeats the figure as text and
  // does not follow it.
  if (c.record_limit < 1024 || c.record_limit > merge::kProgressMaxBytes) {
    return "--record-limit must be between 1024 and " + std::to_string(merge::kProgressMaxBytes);
  }
  if (c.sync_values < 64) return "--sync-values must be at least 64";
  if (c.max_connections < 8 || c.connections_per_address == 0 || c.new_connections_per_address == 0) {
    return "--max-connections must be at least 8, --connections-per-address and --new-connections-per-address "
           "at least 1";
  }
  // The request timeout covers head and body together, so it may equal the head's but not be
  // shorter. With a head timeout of 10, a request timeout of 10 passes and 5 is refused.
  if (c.head_timeout == 0 || c.request_timeout < c.head_timeout || c.idle_timeout == 0) {
    return "--head-timeout and --idle-timeout must be at least 1 and --request-timeout at least the head's";
  }
  if (c.login_queue == 0 || c.prune_interval == 0) return "--login-queue and --prune-interval must be at least 1";
  // A large body is counted as four times its length, so a smaller budget could never admit a body
  // of the full permitted size. The defaults meet this exactly: 4 times 8388608 is 33554432.
  if (c.large_body_memory < 4 * c.body_limit) return "--large-body-memory must hold at least 4 times --body-limit";
  if (c.push_credit_days == 0) return "--push-credit-days must be at least 1";
  if (c.database_pool == 0 || c.database_pool > 1024) return "--database-pool must be between 1 and 1024";
  // The form of the database setting is judged by the store's own check, and its message is passed
  // on unchanged.
  if (std::string refused = check_database_setting(c.database); !refused.empty()) return refused;
  // Each of the two is a source of observations, so both at once would be ambiguous. Having
  // neither is accepted.
  if (!c.weather_fixture.empty() && !c.weather_upstream.empty()) {
    return "--weather-fixture and --weather-upstream exclude each other";
  }
  if (!c.weather_upstream.empty() && c.weather_upstream.rfind("https://", 0) != 0) {
    return "--weather-upstream must be an https URL";
  }
  // An empty key selects the app's own. Otherwise an Ed25519 public key is 32 bytes, hence 64
  // digits of either case.
  if (!c.skin_public_key.empty() &&
      (c.skin_public_key.size() != 64 ||
       c.skin_public_key.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)) {
    return "--skin-public-key must be 64 hexadecimal digits";
  }
  // Covers the rate limits that have rows in the table; a new one must be added to this list as
  // well, or its window goes unchecked. A count of zero is not refused, just a window of zero.
  for (const RateLimit* limit :
       {&c.codes_per_email, &c.codes_per_ip, &c.logins_per_email, &c.logins_per_ip, &c.verifies_per_ip,
        &c.weather_per_ip, &c.submits_per_account}) {
    if (limit->window == 0) return "rate-limit windows must be at least 1 second";
  }
  return {};
}

// The option lines come from the table, so a new row shows up here by itself. The --config and
// --help lines are written out by hand because parse_args handles those two outside the table.
std::string help_text() {
  std::string out =
      "Usage: pawvella-server [--config FILE] [OPTIONS]\n"
      "The Pawvella account and sync service over HTTPS. Every route is served at /v1/... and under the\n"
      "route prefix. Options may also be given as keys of a JSON object in the configuration file\n"
      "(\"listen_port\": 8443); the command line overrides the file. Nothing secret is built in.\n\n"
      "  --config FILE                 JSON configuration file\n";
  for (const Option& o : options()) {
    // The word after the flag shows what it takes: TEXT, N for a number, or nothing for a switch,
    // which may stand alone.
    std::string flag = flag_of(o.key) + (o.kind == Kind::kFlag ? "" : o.kind == Kind::kText ? " TEXT" : " N");
    // Pads to 30 characters so the help texts line up with the hand-written --config line, but
    // keeps at least one blank after a long flag. "--listen-port N" has 15 characters and grows to
    // 30; "--new-connections-per-address N" has 31 and grows to 32, which pushes its text two
    // columns to the right.
    flag.resize(std::max<size_t>(flag.size() + 1, 30), ' ');
    out += "  " + flag + o.help + "\n";
  }
  out += "  --help                        this text\n\n"
         "Required together: --tls-cert with --tls-key; sign-in mail needs --outbox-dir or --smtp-url, and\n"
         "--smtp-url needs --smtp-from.\n";
  return out;
}

}  // namespace pawvella::server
