// Spawns the server binary, waits for the port file it writes once listening, and talks HTTPS to it.
#include "server_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <httplib.h>

#include "loopback_https_server.h"
#include "pg_cluster.h"

// Runs the server binary as a child process and gives tests the means to drive it: start and stop,
// HTTPS requests, memory figures and the mails it writes. The constructor prepares the certificate
// and the database setting once, and start can then run again on the same files, which is what
// restart relies on. Readiness is signalled by the port file, whose content also becomes the port
// for requests and for later starts. Mails are read from the outbox folder as plain files. The
// child's pid is the shared state: -1 means no process is running.
extern char** environ;

namespace pawvella::testing {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Starts the binary with stderr sent to `log`; the child's pid.
pid_t spawn(const std::vector<std::string>& args, const fs::path& log) {
  std::vector<std::string> argv_text{server_binary().string()};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  // The pointers refer into argv_text, so they are taken only once it is complete; adding a string
  // later could move the others and leave them dangling.
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Appending keeps the output of earlier runs, so after a restart the log holds both.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number directly instead of setting errno.
  if (rc != 0) throw std::runtime_error("cannot start " + argv_text[0]);
  // Lower still when the tests themselves run under a smaller limit.
  rlimit own{};
  getrlimit(RLIMIT_AS, &own);
  // With no hard limit of its own the test process gets the 6 GiB cap; under a hard limit of 4 GiB
  // the child gets 4 GiB, since the smaller value wins.
  const rlim_t cap = std::min<rlim_t>(kServerAddressSpace, own.rlim_max);
  const rlimit space{cap, cap};
  // Set on the child by pid, so the limit of the test process itself stays as it was.
  prlimit(pid, RLIMIT_AS, &space, nullptr);
  return pid;
}

}  // namespace

fs::path server_binary() {
  const char* dir = std::getenv("PAWVELLA_BINARY_DIR");
  return fs::path(dir ? dir : "build") / "pawvella-server";
}

// A database given by the caller wins, then a new PostgreSQL database when the tests use that
// store, then a file in the folder. The choice is stored, so a restart opens the same data and
// creates no second database.
ServerProcess::ServerProcess(const fs::path& dir, std::vector<std::string> extra_args, std::string database)
    : dir_(dir),
      database_(!database.empty()      ? std::move(database)
                : tests_use_postgres() ? PgCluster::shared().setting(PgCluster::shared().create_database())
                                       : (dir / "server.db").string()),
      extra_args_(std::move(extra_args)) {
  // A client still writing a body the server has refused must see a failed write, not end the test.
  signal(SIGPIPE, SIG_IGN);
  const TestCertificate certificate = make_test_certificate(dir_);
  cert_ = certificate.cert_file;
  key_ = certificate.key_file;
  start();
}

ServerProcess::~ServerProcess() { stop(); }

void ServerProcess::start() {
  const fs::path port_file = dir_ / "port";
  // A port file left by the previous run would be taken for the new process being ready, so it
  // goes before the spawn.
  fs::remove(port_file);
  // The port is 0 on the first start, which leaves the choice to the system. Later starts pass the
  // number read from the port file, so a restarted server keeps its address.
  std::vector<std::string> args{"--listen-host", "127.0.0.1",
                                "--listen-port", std::to_string(port_),
                                "--tls-cert",    cert_.string(),
                                "--tls-key",     key_.string(),
                                "--database",    database_,
                                "--outbox-dir",  (dir_ / "outbox").string(),
                                "--port-file",   port_file.string(),
                                "--threads",     "16"};
  args.insert(args.end(), extra_args_.begin(), extra_args_.end());
  pid_ = spawn(args, dir_ / "server.log");
  // A loaded machine may take long to start it (a PostgreSQL store first sets up its tables).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // Polls without blocking: a child that has already ended is reported at once with its log, not
    // after the full deadline.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child has been reaped and its pid may be reused, so stop must not signal it.
      pid_ = -1;
      throw std::runtime_error("the server exited at start: " + read_text(dir_ / "server.log"));
    }
    if (fs::exists(port_file)) {
      port_ = std::stoi(read_text(port_file));
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  throw std::runtime_error("the server did not start listening");
}

void ServerProcess::stop() {
  // This guard matters beyond saving a call: kill with -1 would signal every process the user may
  // signal, and with 0 the whole process group.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  // Blocks until the process is really gone, so that a restart does not compete with the old one
  // for the port and the database.
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

void ServerProcess::restart() {
  stop();
  start();
}

HttpReply ServerProcess::send(const std::string& method, const std::string& path, const std::string& body,
                              const std::string& token) const {
  return send_from(client_address_, method, path, body, token);
}

HttpReply ServerProcess::send_from(const std::string& address, const std::string& method, const std::string& path,
                                   const std::string& body, const std::string& token) const {
  // Each request builds its own client and connection and changes no member, which is what allows
  // calls from several threads.
  httplib::SSLClient client("127.0.0.1", port_);
  client.set_ca_cert_path(cert_.c_str());
  client.enable_server_certificate_verification(true);
  // The server may hold a request up to 25 s for work memory before working on it; a loaded machine adds
  // to both.
  client.set_read_timeout(120);
  // An address rather than an interface name: the client socket is bound to it.
  if (!address.empty()) client.set_interface(address);
  httplib::Headers headers;
  if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
  const char* type = "application/json";
  httplib::Result result = method == "GET"      ? client.Get(path.c_str(), headers)
                           : method == "POST"   ? client.Post(path.c_str(), headers, body, type)
                           : method == "PUT"    ? client.Put(path.c_str(), headers, body, type)
                           : method == "PATCH"  ? client.Patch(path.c_str(), headers, body, type)
                           : method == "DELETE" ? client.Delete(path.c_str(), headers, body, type)
                                                : throw std::invalid_argument("method " + method);
  HttpReply reply;
  // No reply at all leaves status at 0 and body null, with the cause in error; an HTTP refusal is
  // a normal reply and continues below.
  if (!result) {
    reply.error = httplib::to_string(result.error());
    return reply;
  }
  reply.status = result->status;
  reply.raw = result->body;
  for (const auto& [name, value] : result->headers) reply.headers.emplace(name, value);
  reply.body = Json::parse(reply.raw, nullptr, false);
  // Tests can compare or test a null body, whereas a discarded value is a parser marker. An empty
  // reply body ends up here too.
  if (reply.body.is_discarded()) reply.body = nullptr;
  return reply;
}

std::string ServerProcess::log_text() const { return read_text(dir_ / "server.log"); }

namespace {

long status_kib(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    // The line looks like "VmRSS:     5120 kB"; stol skips the blanks and stops before the unit,
    // giving 5120.
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  }
  return -1;
}

}  // namespace

long ServerProcess::rss_kib() const { return status_kib(pid_, "VmRSS"); }
long ServerProcess::peak_kib() const { return status_kib(pid_, "VmHWM"); }
// On Linux, writing 5 to clear_refs resets the peak resident size to the current one.
void ServerProcess::reset_peak() const { std::ofstream("/proc/" + std::to_string(pid_) + "/clear_refs") << "5"; }

HttpReply ServerProcess::send_json(const std::string& method, const std::string& path, const Json& body,
                                   const std::string& token) const {
  return send(method, path, body.dump(), token);
}

std::string ServerProcess::take_mailed_code(const std::string& email) const {
  const fs::path outbox = dir_ / "outbox";
  if (!fs::exists(outbox)) return {};
  std::map<std::string, fs::path> mails;  // by name: the names start with the time of sending
  for (const auto& entry : fs::directory_iterator(outbox)) {
    if (read_text(entry.path()).find("To: " + email + "\r\n") != std::string::npos) {
      mails[entry.path().filename().string()] = entry.path();
    }
  }
  if (mails.empty()) return {};
  // The map sorts by file name, so the last entry is the newest mail.
  const std::string text = read_text(mails.rbegin()->second);
  // Older mails to this address go as well, so a later call cannot return a code that was already
  // superseded.
  for (const auto& [name, path] : mails) fs::remove(path);
  const std::string marker = "Pawvella code: ";
  const auto at = text.find(marker);
  // The code is the six characters after the marker.
  return at == std::string::npos ? std::string() : text.substr(at + marker.size(), 6);
}

size_t ServerProcess::mails_to(const std::string& email) const {
  const fs::path outbox = dir_ / "outbox";
  if (!fs::exists(outbox)) return 0;
  size_t count = 0;
  for (const auto& entry : fs::directory_iterator(outbox)) {
    // The comparison adds 1 or 0. Nothing is removed here, so counting leaves the mails for
    // take_mailed_code.
    count += read_text(entry.path()).find("To: " + email + "\r\n") != std::string::npos;
  }
  return count;
}

ExitResult run_server_to_exit(const std::vector<std::string>& args) {
  TempDir scratch;
  const fs::path log = scratch.path() / "stderr";
  const pid_t pid = spawn(args, log);
  int status = 0;
  waitpid(pid, &status, 0);
  // A server ended by a signal has no exit code and is reported as -1. The log is read before
  // scratch goes out of scope.
  return ExitResult{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(log)};
}

}  // namespace pawvella::testing
