// The HTTPS listener: every route under /v1 and under the route prefix, JSON replies only.
#pragma once

#include <memory>
#include <string>

#include "http/call.h"

namespace httplib {
class SSLServer;
}

namespace pawvella::server {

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
  void add_routes();

  ServerContext& ctx_;
  std::unique_ptr<httplib::SSLServer> server_;
  int port_ = 0;
};

}  // namespace pawvella::server
