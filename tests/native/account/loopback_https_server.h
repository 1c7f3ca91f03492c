// A real HTTPS server on 127.0.0.1 for client tests: a self-signed certificate made at start, scripted
// answers, and a log of every request it saw.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pawvella::testing {

struct SeenRequest {
  std::string method;
  std::string path;                            // with the query
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
  int remote_port = 0;  // the client's side of the connection, to see reuse
  bool has_header(const std::string& name) const { return headers.count(name) != 0; }
};

struct ScriptedReply {
  int status = 200;
  std::string body = R"({"ok":true})";
  std::string content_type = "application/json";
  std::chrono::milliseconds delay_before{0};   // before the status line
  std::chrono::milliseconds stall_in_body{0};  // after the first half of the body
  std::map<std::string, std::string> headers;
};

// Writes a fresh self-signed certificate for 127.0.0.1 and localhost (PEM) into `dir`.
struct TestCertificate {
  std::filesystem::path cert_file;
  std::filesystem::path key_file;
};
TestCertificate make_test_certificate(const std::filesystem::path& dir);

class LoopbackHttpsServer {
 public:
  using Script = std::function<ScriptedReply(const SeenRequest&)>;
  explicit LoopbackHttpsServer(const TestCertificate& certificate);
  ~LoopbackHttpsServer();

  int port() const { return port_; }
  std::string base() const { return "https://127.0.0.1:" + std::to_string(port_); }
  void set_script(Script script);
  std::vector<SeenRequest> requests() const;
  // Every request seen by any server, in arrival order, as "<port> <METHOD> <path>".
  static std::vector<std::string> arrival_log();
  static void clear_arrival_log();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

// A port on 127.0.0.1 where nothing listens.
int closed_loopback_port();

// A plain CONNECT proxy on 127.0.0.1 that records each tunnel's target ("127.0.0.1:PORT").
class ConnectProxy {
 public:
  ConnectProxy();
  ~ConnectProxy();
  int port() const { return port_; }
  std::vector<std::string> tunnels() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace pawvella::testing
