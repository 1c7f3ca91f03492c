// The real pawvella-server started on a loopback port with a temporary database, a test certificate and
// an outbox folder, and a small HTTPS client that trusts that certificate only.
#pragma once

#include <sys/types.h>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/temp_dir.h"

namespace pawvella::testing {

using Json = nlohmann::json;

// The server's rate counts start again at each window's start (whole multiples of the window since the
// epoch); with this window the next start is years away, so no test straddles one however slow it runs.
inline constexpr const char* kWindowPastTheTest = "1000000000";

struct HttpReply {
  int status = 0;  // 0 when no reply came
  std::string error;  // why no reply came
  std::string raw;
  Json body;  // the parsed reply; null when it is not JSON
  std::multimap<std::string, std::string> headers;  // names as sent
};

class ServerProcess {
 public:
  // Starts the server with its files in `dir` (kept across restarts) and the extra options given; on
  // `database` when one is given.
  explicit ServerProcess(const std::filesystem::path& dir, std::vector<std::string> extra_args = {},
                         std::string database = {});
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Stops the process (SIGTERM) and starts it again on the same files.
  void restart();
  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] std::string base() const { return "https://127.0.0.1:" + std::to_string(port_); }
  [[nodiscard]] const std::filesystem::path& ca_file() const { return cert_; }
  // The --database setting: a SQLite file in the folder, or with PAWVELLA_TEST_STORE=postgres a new
  // database of the process's private PostgreSQL cluster.
  [[nodiscard]] const std::string& database() const { return database_; }
  [[nodiscard]] const std::filesystem::path& dir() const { return dir_; }
  [[nodiscard]] pid_t pid() const { return pid_; }
  // What the server wrote to its log so far.
  [[nodiscard]] std::string log_text() const;
  // Resident memory now and at its peak, in KiB (-1 when unreadable); reset_peak starts the peak anew.
  [[nodiscard]] long rss_kib() const;
  [[nodiscard]] long peak_kib() const;
  void reset_peak() const;

  // One request; `body` is sent as it is (application/json) unless empty.
  HttpReply send(const std::string& method, const std::string& path, const std::string& body = {},
                 const std::string& token = {}) const;
  HttpReply send_json(const std::string& method, const std::string& path, const Json& body,
                      const std::string& token = {}) const;
  // The same from a given loopback address (safe from many threads at once).
  HttpReply send_from(const std::string& address, const std::string& method, const std::string& path,
                      const std::string& body = {}, const std::string& token = {}) const;

  // Later requests leave from this loopback address (127.0.0.2, …) so the server sees another client;
  // empty: the system's choice.
  void set_client_address(std::string address) { client_address_ = std::move(address); }

  // The code of the newest sign-in mail to the address in the outbox (empty when none); the mails read are
  // removed.
  std::string take_mailed_code(const std::string& email) const;
  [[nodiscard]] size_t mails_to(const std::string& email) const;

 private:
  void start();
  void stop();

  std::filesystem::path dir_;
  std::filesystem::path cert_;
  std::filesystem::path key_;
  std::string database_;
  std::vector<std::string> extra_args_;
  std::string client_address_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// Every test server gets at most this much address space, so a server that grows without bound fails its
// test instead of taking the machine's memory.
inline constexpr unsigned long long kServerAddressSpace = 6ull << 30;

// Runs the server binary with the arguments and waits for it to end; its exit status and stderr text.
struct ExitResult {
  int status = -1;
  std::string error_text;
};
ExitResult run_server_to_exit(const std::vector<std::string>& args);

// The path of the built server binary.
std::filesystem::path server_binary();

}  // namespace pawvella::testing
