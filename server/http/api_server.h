// The HTTPS listener: every route under /v1 and under the route prefix, JSON replies only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "http/call.h"
#include "http/event_server.h"
#include "http/tls_context.h"
#include "http/work_lane.h"

namespace pawvella::server {

// Every route the server answers, in the order they are listed.
[[nodiscard]] std::vector<Route> all_routes();
// "Routes (also under the route prefix):" and one line per route ("  POST /v1/auth/send-code").
[[nodiscard]] std::string routes_help_text();

class ApiServer {
 public:
  explicit ApiServer(ServerContext& ctx);
  ~ApiServer();
  ApiServer(const ApiServer&) = delete;
  ApiServer& operator=(const ApiServer&) = delete;

  // Loads the certificate and binds the listener; empty on success, else why not.
  [[nodiscard]] std::string bind();
  [[nodiscard]] int port() const { return port_; }
  // Serves until stop(); false when the listener failed.
  bool run();
  void stop();

 private:
  [[nodiscard]] Admission admit(const RequestHead& head, const std::string& remote) const;

  ServerContext& ctx_;
  std::vector<Route> routes_;
  TlsContext tls_;
  std::unique_ptr<WorkLane> general_;
  std::unique_ptr<WorkLane> passwords_;
  std::unique_ptr<WorkLane> records_;
  std::unique_ptr<WorkLane> weather_;
  std::unique_ptr<WorkLane> market_;
  std::unique_ptr<EventServer> events_;
  int port_ = 0;
};

// The limits of the front as the configuration sets them.
[[nodiscard]] ServeLimits serve_limits(const ServerConfig& config);

}  // namespace pawvella::server
